/*
 * Resolves an application's folder by passing one registry value up a chain of narrower reads.
 * ObtenerAplicaDir calls LeerTextoRegistro, which calls LeerValorRegistro, which hands the full
 * path to ConsultarValorRegistro. On the way back a failed status becomes a null QVariant, then
 * the default text, so callers see no error code. Nothing is kept between calls.
 */
#include "client/core/mAplicacioQz.h"

#include "common/Utilidades.h"

namespace mAplicacioQz {

QString ObtenerAplicaDir(const QString &aplicacion)
{
    const QString carpeta = Utilidades::AgregarSeparador(
        LeerTextoRegistro(aplicacion, QStringLiteral("ControlVersiones"), QStringLiteral("AplicaDir")),
        QLatin1Char('/'));
    if (carpeta.isEmpty())
        return QString();
    const QString ini = carpeta + aplicacion + QStringLiteral(".ini");
    if (!Utilidades::ExisteArchivo(ini))
        return QString();
    if (Utilidades::LeerIniOVacio(QStringLiteral("Desarrollo"), QStringLiteral("DatosDir"), ini, 255).isEmpty())
        return QString();
    return carpeta;
}

QString LeerTextoRegistro(const QString &clave, const QString &subclave, const QString &valor, const QString &defecto)
{
    const QVariant leido = LeerValorRegistro(clave + QLatin1Char('\\') + subclave, valor);
    return leido.isNull() ? defecto : leido.toString();
}

QVariant LeerValorRegistro(const QString &clave, const QString &valor)
{
    QString ruta = QStringLiteral("SOFTWARE\\QZ\\") + clave;
    // One pass can leave pairs behind, hence the loop: four backslashes in a row become two, then
    // one.
    while (ruta.contains(QLatin1String("\\\\")))
        ruta.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    const plataforma::RegistroAlmacen registro;
    QVariant resultado;
    // The status can be dropped because `resultado` is written only on success, so it stays null
    // for a missing value or another type.
    ConsultarValorRegistro(registro, QStringLiteral("HKEY_LOCAL_MACHINE\\") + ruta, valor, resultado);
    return resultado;
}

int ConsultarValorRegistro(
    const plataforma::RegistroAlmacen &registro, const QString &ruta, const QString &valor, QVariant &resultado)
{
    const std::optional<plataforma::RegistroAlmacen::Valor> leido = registro.Leer(ruta, valor);
    if (!leido)
        return NoEncontrado;
    switch (leido->tipo) {
    case plataforma::RegistroAlmacen::Tipo::Texto: {
        // A text ends at its first NUL: a terminator is never part of it, and
        // a text stored without one keeps its last character.
        QString texto = leido->texto;
        const qsizetype nul = texto.indexOf(QChar(0));
        // A NUL at position 0 counts too and gives an empty text that is still found.
        if (nul >= 0)
            texto.truncate(nul);
        resultado = texto;
        return 0;
    }
    case plataforma::RegistroAlmacen::Tipo::Numero:
        resultado = static_cast<qulonglong>(leido->numero);
        return 0;
    default:
        return OtroTipo;
    }
}

} // namespace mAplicacioQz
