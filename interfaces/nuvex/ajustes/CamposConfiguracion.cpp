/*
 * Converts the plain settings to INI texts and back, driven by one table that ties a section and
 * key to a member. Leer walks the table and hands the text it finds to Convertir, which stores it;
 * Escrituras walks the same table through Escribir and returns a list of writes without touching
 * the file. The member pointer's type picks the conversion in both directions, so Convertir must
 * accept what Escribir produces. RepositorioLocal and CertificadoCA stay outside the table because
 * they are written on a condition.
 */
#include "nuvex/ajustes/CamposConfiguracion.h"

#include "plataforma/PerfilPrivado.h"

#include <QLocale>

#include <limits>
#include <variant>

namespace nuvex {

namespace {

using plataforma::PerfilPrivado;
using C = CamposConfiguracion;

// Escribir and Convertir must agree on this format. It holds whole seconds and no time zone, so a
// save drops milliseconds.
const QString FormatoFecha = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString Controlador = QStringLiteral("Controlador");
// What a read answers for a key the file does not hold (no INI value can
// contain these control characters).
const QString Ausente = QStringLiteral("\x1f\x1fausente\x1f");

using Miembro = std::variant<QString C::*, qint16 C::*, qint32 C::*, bool C::*, double C::*, QDateTime C::*>;
// One row of the table. The alternative held in `miembro` carries the type of the setting, so no
// separate type tag is needed.
struct Campo
{
    const char *seccion;
    const char *clave;
    Miembro miembro;
};

const QList<Campo> &Todos()
{
    // Built on the first call and shared afterwards. A new setting of a type already in Miembro
    // needs just a member and a row here.
    static const QList<Campo> campos = {
        {"Controlador", "IP_SM", &C::servidor},
        {"Controlador", "Puerto", &C::puerto},
        {"Controlador", "AppSufijo", &C::appSufijo},
        {"Controlador", "IP_SM_Alt", &C::servidorAlt},
        {"Controlador", "PuertoAlt", &C::puertoAlt},
        {"Controlador", "AppSufijoAlt", &C::appSufijoAlt},
        {"Controlador", "Usuario", &C::usuario},
        {"Controlador", "FechaClave", &C::fechaClave},
        {"Controlador", "RutaCache", &C::rutaCache},
        {"Controlador", "RutaTmp", &C::rutaTmp},
        {"GUI", "RutaCatalogos", &C::rutaCatalogos},
        {"GUI", "RutaPlantillas", &C::rutaPlantillas},
        {"GUI", "UltimoCatalogo", &C::ultimoCatalogo},
        {"Cuenta", "FechaContratacion", &C::fechaContratacion},
        {"Cuenta", "FechaRenovacion", &C::fechaRenovacion},
        {"Cuenta", "FechaCaducidad", &C::fechaCaducidad},
        {"Cuenta", "FechaInformacion", &C::fechaInformacion},
        {"Cuenta", "CuotaTotal", &C::cuotaTotal},
        {"Cuenta", "CuotaUsada", &C::cuotaUsada},
        {"Copia", "MetodoCopia", &C::metodoCopia},
        {"Copia", "Algoritmo", &C::algoritmo},
        {"Copia", "PorcentajeDiferencial", &C::porcentajeDiferencial},
        {"Copia", "CopiasDiferenciales", &C::copiasDiferenciales},
        {"Copia", "MaximoCopias", &C::maximoCopias},
        {"Copia", "PoliticaRetencion", &C::politicaRetencion},
        {"Copia", "CopiasRetencion", &C::copiasRetencion},
        {"Copia", "RetencionBorradosSistema", &C::retencionBorradosSistema},
        {"Copia", "RetencionQuitadosGrupo", &C::retencionQuitadosGrupo},
        {"Copia", "ParametroA", &C::parametroA},
        {"Copia", "ParametroB", &C::parametroB},
        {"Notificaciones", "EmailGrupoA", &C::emailGrupoA},
        {"Notificaciones", "EmailGrupoB", &C::emailGrupoB},
        {"Notificaciones", "PropNotiGrupoA", &C::propNotiGrupoA},
        {"Notificaciones", "PropNotiGrupoB", &C::propNotiGrupoB},
    };
    return campos;
}

QString Escribir(const C &c, const Miembro &miembro)
{
    return std::visit(
        [&](auto puntero) -> QString {
            const auto &valor = c.*puntero;
            using T = std::decay_t<decltype(valor)>;
            // The last branch takes both integer types. A double gets 17 significant digits,
            // enough to read back the same value: 0.1 is written as 0.10000000000000001. An
            // invalid date becomes an empty text, which Convertir turns back into an invalid date.
            if constexpr (std::is_same_v<T, QString>)
                return valor;
            else if constexpr (std::is_same_v<T, bool>)
                return valor ? QStringLiteral("1") : QStringLiteral("0");
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(valor, 'g', 17);
            else if constexpr (std::is_same_v<T, QDateTime>)
                return valor.isValid() ? valor.toString(FormatoFecha) : QString();
            else
                return QString::number(valor);
        },
        miembro);
}

// False when `texto` does not convert to the member's type.
bool Convertir(C &c, const Miembro &miembro, const QString &texto)
{
    return std::visit(
        [&](auto puntero) -> bool {
            auto &valor = c.*puntero;
            using T = std::decay_t<decltype(valor)>;
            // Stays false unless a branch succeeds; on failure the member keeps the value it had.
            bool ok = false;
            if constexpr (std::is_same_v<T, QString>) {
                valor = texto;
                ok = true;
            } else if constexpr (std::is_same_v<T, bool>) {
                // Escribir writes 1 or 0, but reading takes more spellings, in either case. "-1"
                // counts as true; "2" is refused.
                const QString t = texto.toLower();
                ok = t == QLatin1String("1") || t == QLatin1String("0") || t == QLatin1String("-1")
                    || t == QLatin1String("true") || t == QLatin1String("false");
                if (ok)
                    valor = t != QLatin1String("0") && t != QLatin1String("false");
            } else if constexpr (std::is_same_v<T, double>) {
                const double v = QLocale::c().toDouble(texto, &ok);
                if (ok)
                    valor = v;
            } else if constexpr (std::is_same_v<T, QDateTime>) {
                if (texto.isEmpty()) {
                    valor = QDateTime();
                    return true;
                }
                // A date without a time is taken as midnight: "2024-03-05" fails the first format,
                // matches the second and is later saved as "2024-03-05 00:00:00".
                QDateTime v = QDateTime::fromString(texto, FormatoFecha);
                if (!v.isValid())
                    v = QDateTime(QDate::fromString(texto, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
                ok = v.isValid();
                if (ok)
                    valor = v;
            } else {
                // Parsed as 64 bits first, so the range test sees the real number. For a qint16,
                // "40000" parses but exceeds 32767 and is refused; a bare cast would store -25536.
                const qlonglong v = texto.toLongLong(&ok);
                ok = ok && v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
                if (ok)
                    valor = static_cast<T>(v);
            }
            return ok;
        },
        miembro);
}

} // namespace

// A missing key leaves its member untouched rather than resetting it, so Cargar assigns a new
// object before calling this. `errores` must not be null, since a bad value is appended through
// it.
void CamposConfiguracion::Leer(const QString &archivo, QStringList *errores)
{
    for (const auto &campo : Todos()) {
        const QString seccion = QString::fromLatin1(campo.seccion);
        const QString clave = QString::fromLatin1(campo.clave);
        const QString texto = PerfilPrivado::Leer(archivo, seccion, clave, Ausente, LecturaCompleta);
        if (texto == Ausente)
            continue;
        // An empty number or flag is treated like a missing key, not as an error. Texts and dates
        // go on, because for them empty is a value.
        if (texto.isEmpty() && !std::holds_alternative<QString C::*>(campo.miembro)
            && !std::holds_alternative<QDateTime C::*>(campo.miembro))
            continue;
        if (!Convertir(*this, campo.miembro, texto))
            errores->append(QStringLiteral("la clave %1 de la sección %2 no tiene un valor válido (\"%3\")")
                                .arg(clave, seccion, texto));
    }
    // With an empty default, a missing key and an empty one look the same here. Either leaves the
    // flag false, and Escrituras then omits the key.
    repositorioLocal
        = PerfilPrivado::Leer(archivo, Controlador, QStringLiteral("RepositorioLocal"), QString(), LecturaCompleta);
    repositorioPropio = !repositorioLocal.isEmpty();
    certificadoCA
        = PerfilPrivado::Leer(archivo, Controlador, QStringLiteral("CertificadoCA"), QString(), LecturaCompleta);
    certificadoPropio = !certificadoCA.isEmpty();
}

QList<EscrituraIni> CamposConfiguracion::Escrituras() const
{
    QList<EscrituraIni> escrituras;
    for (const auto &campo : Todos())
        escrituras.append(
            {QString::fromLatin1(campo.seccion), QString::fromLatin1(campo.clave), Escribir(*this, campo.miembro)});
    // The flag is tested rather than the text, so a path assigned as "" is still written and
    // clears the key.
    if (repositorioPropio)
        escrituras.append({Controlador, QStringLiteral("RepositorioLocal"), repositorioLocal});
    if (certificadoPropio)
        escrituras.append({Controlador, QStringLiteral("CertificadoCA"), certificadoCA});
    return escrituras;
}

} // namespace nuvex
