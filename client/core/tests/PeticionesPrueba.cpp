/*
 * Fills the embedded service with test data by sending it real requests. SetUp creates the account
 * that the clients from NuevoCliente log on with. Pedir runs each request on a fresh client, and
 * HacerCopia chains several of them, carrying the identifiers from one answer into the next
 * request. Failures are recorded as non-fatal, so a helper goes on after a refused request.
 */
#include "PeticionesPrueba.h"

#include "client/core/MainMod.h"
#include "nuvex/catalogo/Registro.h"

#include <QCryptographicHash>

namespace salvix::test {

void PeticionesPrueba::SetUp()
{
    instalacion.CrearCuenta(QString::fromLatin1(kUsuario), QString::fromLatin1(kClave));
    // This client is separate from those Pedir creates, so preparing data leaves no command,
    // parameters or errors in the one under test.
    instalacion.sesion.objCom = NuevoCliente();
}

nuvex::ClientePeticionesPtr PeticionesPrueba::NuevoCliente(const QString &clave) const
{
    auto cliente = std::make_shared<nuvex::ClientePeticiones>();
    cliente->HostPrincipal()->setIP(QStringLiteral("local"));
    cliente->HostPrincipal()->setAppSM(QStringLiteral("salvix"));
    cliente->setUsuario(QString::fromLatin1(kUsuario));
    cliente->setClave(clave);
    cliente->setRepositorioLocal(instalacion.Repositorio());
    return cliente;
}

nuvex::ListaParametrosPtr PeticionesPrueba::Pedir(const QString &comando, const Parametros &parametros)
{
    const nuvex::ClientePeticionesPtr cliente = NuevoCliente();
    cliente->setComando(comando);
    for (const auto &p : parametros)
        cliente->AgregarParametro(p.first, p.second);
    const bool ok = cliente->Ejecutar();
    // The error text is evaluated only when the expectation fails, so a successful run never asks
    // for a last error.
    EXPECT_TRUE(ok) << comando.toStdString() << ": " << cliente->Errores()->UltimoError()->Descripcion().toStdString();
    return cliente->Respuesta();
}

void PeticionesPrueba::GuardarCatalogo(const QString &nombre)
{
    Pedir(QStringLiteral("GCAT"),
        {{QStringLiteral("nombre_catalogo"), nombre}, {QStringLiteral("nuevo"), "1"},
            {QStringLiteral("definicion"), QStringLiteral("{}")}});
}

PeticionesPrueba::Copia PeticionesPrueba::HacerCopia(
    const QString &catalogo, const QList<Archivo> &archivos, int resultado, const QString &codigo)
{
    // IBK comes first because its id_backup ties the SAR and FBK requests below to the same copy.
    const nuvex::ListaParametrosPtr ibk = Pedir(QStringLiteral("IBK"), {{QStringLiteral("nombre_catalogo"), catalogo}});
    Copia copia;
    copia.idBackup = ibk->Valor(QStringLiteral("id_backup"));
    copia.inicio = ibk->Valor(QStringLiteral("fecha"));
    const nuvex::ClientePeticionesPtr cliente = NuevoCliente();
    for (const Archivo &a : archivos) {
        // The piece is named by the SHA-256 of its content in hexadecimal, so files with equal
        // data share one identifier.
        const QString id = QString::fromLatin1(QCryptographicHash::hash(a.datos, QCryptographicHash::Sha256).toHex());
        nuvex::ErrorComunicacion error;
        // The piece is stored before SAR refers to it in `piezas`. The whole content is one piece,
        // so for the four bytes "hola" tamano_real is "4".
        EXPECT_TRUE(cliente->PonerPieza(id, a.datos, error)) << error.Descripcion().toStdString();
        Pedir(QStringLiteral("SAR"),
            {{QStringLiteral("id_backup"), copia.idBackup}, {QStringLiteral("ruta"), a.ruta},
                {QStringLiteral("tipo_copia"), QStringLiteral("Completa")},
                {QStringLiteral("id_clave"), QStringLiteral("k1")},
                {QStringLiteral("algoritmo"), QStringLiteral("AES256")}, {QStringLiteral("piezas"), id},
                {QStringLiteral("tamano_real"), QString::number(a.datos.size())},
                {QStringLiteral("fh_modificado"), a.modificado}, {QStringLiteral("atributos"), QStringLiteral("420")}});
    }
    nuvex::Registro registro;
    // `codigo` goes into the log only, while `resultado` travels as a field of FBK; the two are
    // independent and a test may combine them freely.
    registro.setCodigo(codigo);
    registro.setDescripcion(QStringLiteral("Copia de ") + catalogo);
    registro.setUsuario(QString::fromLatin1(kUsuario));
    registro.setEquipo(QStringLiteral("PC-ANA"));
    registro.setFechaHora(QDateTime::currentDateTime());
    registro.AgregarEntrada(std::make_shared<nuvex::EntradaRegistro>(
        1, QStringLiteral("Archivo copiado: informe"), QDateTime::currentDateTime()));
    // Sent last, once the log has its entry, since Serializado captures the log as it stands. The
    // answer supplies the id_log that the returned Copia needs.
    const nuvex::ListaParametrosPtr fbk = Pedir(QStringLiteral("FBK"),
        {{QStringLiteral("id_backup"), copia.idBackup}, {QStringLiteral("resultado"), QString::number(resultado)},
            {QStringLiteral("log"), registro.Serializado()}});
    copia.idLog = fbk->Valor(QStringLiteral("id_log"));
    return copia;
}

} // namespace salvix::test
