/*
 * Runs single operations of the backup engine on demand, such as ciphering, hashing, compression,
 * catalogues, a whole backup and delta patches, and returns most results as text ready to show.
 * One cipher object serves the cipher, decipher and hash calls and keeps its settings between
 * them. The catalogue calls likewise share one catalogue, so what was loaded can be saved under
 * another name. Compressors and patch makers are created for each call, and a backup builds its
 * own settings and controller.
 */
#include "client/setup/BancoPruebas.h"

#include "common/Utilidades.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/datos/CompresorZip.h"
#include "nuvex/datos/CompresorZlib.h"
#include "nuvex/datos/ParcheDelta.h"
#include "plataforma/Reloj.h"

#include <QDir>
#include <QObject>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// The patch maker works in-process; the helper folder is only recorded.
const QString CarpetaHerramienta = QStringLiteral("c:\\xdelta");

// The size is divided as a double to keep fractions: 1536 bytes are shown as "1,5KB".
QString TamanoBuffer(const nuvex::Cifrador &cifrador)
{
    return QStringLiteral("Tamaño del buffer ") + BancoPruebas::Numero(double(cifrador.TamanoBuffer()) / 1024)
        + QStringLiteral("KB");
}

QDateTime Ahora()
{
    return plataforma::Reloj::Actual()->Ahora();
}

} // namespace

// The folder is stored with its closing separator, because the other methods append file and
// folder names to it directly.
BancoPruebas::BancoPruebas(QString carpetaProgramas)
    : m_programas(Utilidades::AgregarSeparador(carpetaProgramas, QLatin1Char('/')))
    , m_cat(std::make_shared<nuvex::CatalogoCopia>())
    , m_com(std::make_shared<nuvex::ClientePeticiones>())
    , m_errores(std::make_shared<nuvex::ListaErrores>())
{
    m_xifrat.setProveedor(QStringLiteral("Microsoft Enhanced RSA and AES Cryptographic Provider (Prototype)"));
}

// Each UTF-16 unit gives two bytes, the low one first, so the key has twice as many bytes as the
// text has units. "A" becomes 41 00 and "€" (U+20AC) becomes AC 20. Changing the order or the
// width would produce another key from the same text, and files ciphered before could not be read
// with it.
QByteArray BancoPruebas::ClaveDeTexto(const QString &texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size() * 2);
    for (const QChar c : texto) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Up to 15 significant digits with a decimal comma, whatever the system locale: 0.5 gives "0,5".
QString BancoPruebas::Numero(double valor)
{
    return QString::number(valor, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The operation runs synchronously between two readings of the clock. The difference is given in
// whole seconds, so a very short run can show 0. An exception from the operation passes through
// and no text is returned.
QString BancoPruebas::Cronometrar(const std::function<void()> &operacion)
{
    const QDateTime antes = Ahora();
    operacion();
    const QDateTime despues = Ahora();
    // The whole time taken, also past a minute.
    return TamanoBuffer(m_xifrat) + CRLF + QStringLiteral("Tiempo de cifrado ") + QString::number(antes.secsTo(despues))
        + QStringLiteral(" segundos");
}

// Key, mode and both paths are set before the timed call, since the cipher object may still hold
// those of an earlier one. Descifrar has to use the same key conversion and mode for a file to
// come back.
QString BancoPruebas::Cifrar(const QString &origen, const QString &destino, const QString &clave)
{
    m_xifrat.setClave(ClaveDeTexto(clave));
    m_xifrat.setModo(nuvex::Cifrador::ModoAes256);
    m_xifrat.setArchivoOrigen(origen);
    m_xifrat.setArchivoDestino(destino);
    return Cronometrar([this] { m_xifrat.CifrarArchivo(); });
}

QString BancoPruebas::Descifrar(const QString &origen, const QString &destino, const QString &clave)
{
    m_xifrat.setClave(ClaveDeTexto(clave));
    m_xifrat.setModo(nuvex::Cifrador::ModoAes256);
    m_xifrat.setArchivoOrigen(origen);
    m_xifrat.setArchivoDestino(destino);
    return Cronometrar([this] { m_xifrat.DescifrarArchivo(); });
}

QString BancoPruebas::MD5(const QString &origen)
{
    // Only the source is replaced; the key, mode and target of an earlier cipher call stay in the
    // shared object. The text shows the start and end times of day, not a duration.
    m_xifrat.setArchivoOrigen(origen);
    const QDateTime antes = Ahora();
    const QString resultado = m_xifrat.MD5Archivo();
    const QDateTime despues = Ahora();
    const QString formato = QStringLiteral("HH:mm:ss");
    return QStringLiteral("Resultado: ") + resultado + CRLF + TamanoBuffer(m_xifrat) + CRLF
        + QStringLiteral("Tiempo de proceso inicio ") + antes.toString(formato) + QStringLiteral(" final ")
        + despues.toString(formato);
}

QString BancoPruebas::CompZip(const QString &origen)
{
    nuvex::CompresorZip compress;
    return Cronometrar([&] {
        // A blank source adds no file, but the archive is still finished under its fixed name in
        // the program folder.
        if (!origen.trimmed().isEmpty())
            compress.AgregarArchivo(origen);
        compress.setRutaZip(m_programas + QStringLiteral("PruebaZip.zip"));
        compress.Finalizar();
    });
}

void BancoPruebas::ComprimirZlib(const QString &origen)
{
    nuvex::CompresorZlib zlib;
    // The suffix is added to the full name, so "a.txt" becomes "a.txt.zip". Decompressing that
    // gives "a.txt.zip.desc", which leaves the first file alone.
    zlib.ComprimirArchivo(origen, origen + QStringLiteral(".zip"));
}

void BancoPruebas::DescomprimirZlib(const QString &origen)
{
    nuvex::CompresorZlib zlib;
    zlib.DescomprimirArchivo(origen, origen + QStringLiteral(".desc"));
}

void BancoPruebas::AgregarParametro(const QString &nombre, const QString &valor)
{
    // Parameters add up from call to call, and Serializar returns all those gathered so far.
    m_lParam.Agregar(nombre, valor);
}

QString BancoPruebas::Serializar() const
{
    return m_lParam.Serializar();
}

QString BancoPruebas::RutaCatalogo(const QString &nombre) const
{
    return m_programas + QStringLiteral("catalogos/") + nombre;
}

bool BancoPruebas::CargarCatalogo(const QString &nombre)
{
    m_cat->setRutaArchivo(RutaCatalogo(nombre));
    return m_cat->Cargar();
}

QString BancoPruebas::ErrorCatalogo() const
{
    // Without an error, or with one that has no description, the catalogue's path is returned, so
    // the caller has something to show.
    const auto error = m_cat->UltimoError();
    const QString descripcion = error ? error->Descripcion() : QString();
    return descripcion.isEmpty() ? m_cat->RutaArchivo() : descripcion;
}

bool BancoPruebas::GuardarCatalogo(const QString &nombre)
{
    // Changes the path of the shared catalogue as well, so a later ErrorCatalogo may name this
    // file instead of the one loaded.
    m_cat->setRutaArchivo(RutaCatalogo(nombre));
    return m_cat->Guardar(QString(), false);
}

// The controller gets the path of the catalogue file, not the catalogue held in m_cat, so changes
// there count only after GuardarCatalogo.
bool BancoPruebas::HacerBackup(const QString &catalogo, const ValoresPrueba &valores)
{
    auto config = std::make_shared<nuvex::Configuracion>();
    // Codes that are no cipher and no copy method: the engine refuses them
    // rather than pick one of its own.
    config->setAlgoritmo(QStringLiteral("8"));
    config->ClaveCifrado()->setValor(valores.claveCifrado);
    // The service of this computer: the embedded one, over the repository
    // the installation names.
    config->setServidor(QStringLiteral("local"));
    const QString repositorio = nuvex::ClientePeticiones::RepositorioLocalDe(m_programas);
    // A relative repository is resolved against the program folder, not the current directory:
    // with /opt/app, "datos" gives /opt/app/datos, while an absolute path stays as it is.
    if (!repositorio.isEmpty())
        config->setRepositorioLocal(QDir(m_programas).absoluteFilePath(repositorio));
    config->setAppSufijo(QStringLiteral("backupqz"));
    config->ClaveServicio()->setValor(valores.claveServicio);
    config->setUsuario(valores.usuario);
    config->setRutaCache(m_programas + QStringLiteral("cache"));
    config->setRutaTmp(m_programas + QStringLiteral("tmp"));
    config->setMetodoCopia(QStringLiteral("1"));

    m_controlador = std::make_shared<nuvex::Controlador>();
    m_controlador->setConfiguracion(config);
    m_controlador->setRutaCatalogo(RutaCatalogo(catalogo));
    return m_controlador->ProcesarCopia();
}

QString BancoPruebas::CrearParche(
    const QString &base, const QString &nuevo, const QString &parche, const std::function<void(double)> &progreso)
{
    return Parche(true, base, nuevo, parche, progreso);
}

QString BancoPruebas::AplicarParche(
    const QString &base, const QString &nuevo, const QString &parche, const std::function<void(double)> &progreso)
{
    return Parche(false, base, nuevo, parche, progreso);
}

QString BancoPruebas::Parche(bool crear, const QString &base, const QString &nuevo, const QString &parche,
    const std::function<void(double)> &progreso)
{
    nuvex::ParcheDelta xdelta;
    // `progreso` must hold a function, since calling an empty std::function throws. The connection
    // ends with `xdelta`, when this method returns.
    QObject::connect(&xdelta, &nuvex::ParcheDelta::Progreso, progreso);
    xdelta.setArchivoBase(base);
    xdelta.setArchivoNuevo(nuevo);
    xdelta.setArchivoParche(parche);
    xdelta.setCarpetaHerramienta(CarpetaHerramienta);
    const bool ok = crear ? xdelta.CrearParche() : xdelta.AplicarParche();
    // The error text is joined only to the failure headlines; the StdErr section below follows in
    // both cases.
    const QString texto = ok
        ? (crear ? QStringLiteral("Delta calculado correctamente") : QStringLiteral("Delta aplicado correctamente"))
        : (crear ? QStringLiteral("Errores tratando de calcular el archivo delta:")
                 : QStringLiteral("Errores tratando de aplicar el archivo delta:"))
            + CRLF + CRLF + xdelta.TextoError();
    return texto + CRLF + CRLF + QStringLiteral("StdErr: ") + CRLF + CRLF + xdelta.StdErr();
}
