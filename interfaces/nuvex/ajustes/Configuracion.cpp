#include "nuvex/ajustes/Configuracion.h"

#include "nuvex/ajustes/ClaveInstalacion.h"
#include "nuvex/ajustes/LectorHosts.h"
#include "nuvex/base/Error.h"

#include "plataforma/PerfilPrivado.h"

#include <QLocale>
#include <QStringList>

#include <limits>
#include <variant>

namespace nuvex {

namespace {

using plataforma::PerfilPrivado;

// Own keys are read whole: the 254-character cut belongs to the programs'
// own reads, and an e-mail list may well be longer.
constexpr int LecturaCompleta = 32767;
constexpr int ErrorEscritura = 75;
constexpr int ErrorCargaFallida = 1000;

const QString FormatoFecha = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString Controlador = QStringLiteral("Controlador");
// What a read answers for a key the file does not hold (no INI value can
// contain these control characters).
const QString Ausente = QStringLiteral("\x1f\x1fausente\x1f");

QString Texto(const char *s)
{
    return QString::fromLatin1(s);
}

QByteArray Contexto(const char *seccion, const char *clave)
{
    return QByteArray("salvix/master.ini/") + seccion + '/' + clave;
}

} // namespace

struct Configuracion::Campos
{
    using Miembro = std::variant<QString Configuracion::*, qint16 Configuracion::*, qint32 Configuracion::*,
        bool Configuracion::*, double Configuracion::*, QDateTime Configuracion::*>;
    struct Campo
    {
        const char *seccion;
        const char *clave;
        Miembro miembro;
    };
    struct Secreto
    {
        const char *seccion;
        const char *clave;
        ClaveSecretaPtr Configuracion::*miembro;
    };

    static const QList<Campo> &Todos()
    {
        static const QList<Campo> campos = {
            {"Controlador", "IP_SM", &Configuracion::m_servidor},
            {"Controlador", "Puerto", &Configuracion::m_puerto},
            {"Controlador", "AppSufijo", &Configuracion::m_appSufijo},
            {"Controlador", "IP_SM_Alt", &Configuracion::m_servidorAlt},
            {"Controlador", "PuertoAlt", &Configuracion::m_puertoAlt},
            {"Controlador", "AppSufijoAlt", &Configuracion::m_appSufijoAlt},
            {"Controlador", "Usuario", &Configuracion::m_usuario},
            {"Controlador", "FechaClave", &Configuracion::m_fechaClave},
            {"Controlador", "RutaCache", &Configuracion::m_rutaCache},
            {"Controlador", "RutaTmp", &Configuracion::m_rutaTmp},
            {"GUI", "RutaCatalogos", &Configuracion::m_rutaCatalogos},
            {"GUI", "RutaPlantillas", &Configuracion::m_rutaPlantillas},
            {"GUI", "UltimoCatalogo", &Configuracion::m_ultimoCatalogo},
            {"Cuenta", "FechaContratacion", &Configuracion::m_fechaContratacion},
            {"Cuenta", "FechaRenovacion", &Configuracion::m_fechaRenovacion},
            {"Cuenta", "FechaCaducidad", &Configuracion::m_fechaCaducidad},
            {"Cuenta", "FechaInformacion", &Configuracion::m_fechaInformacion},
            {"Cuenta", "CuotaTotal", &Configuracion::m_cuotaTotal},
            {"Cuenta", "CuotaUsada", &Configuracion::m_cuotaUsada},
            {"Copia", "MetodoCopia", &Configuracion::m_metodoCopia},
            {"Copia", "Algoritmo", &Configuracion::m_algoritmo},
            {"Copia", "PorcentajeDiferencial", &Configuracion::m_porcentajeDiferencial},
            {"Copia", "CopiasDiferenciales", &Configuracion::m_copiasDiferenciales},
            {"Copia", "MaximoCopias", &Configuracion::m_maximoCopias},
            {"Copia", "PoliticaRetencion", &Configuracion::m_politicaRetencion},
            {"Copia", "CopiasRetencion", &Configuracion::m_copiasRetencion},
            {"Copia", "RetencionBorradosSistema", &Configuracion::m_retencionBorradosSistema},
            {"Copia", "RetencionQuitadosGrupo", &Configuracion::m_retencionQuitadosGrupo},
            {"Copia", "ParametroA", &Configuracion::m_parametroA},
            {"Copia", "ParametroB", &Configuracion::m_parametroB},
            {"Notificaciones", "EmailGrupoA", &Configuracion::m_emailGrupoA},
            {"Notificaciones", "EmailGrupoB", &Configuracion::m_emailGrupoB},
            {"Notificaciones", "PropNotiGrupoA", &Configuracion::m_propNotiGrupoA},
            {"Notificaciones", "PropNotiGrupoB", &Configuracion::m_propNotiGrupoB},
        };
        return campos;
    }

    // The service password keeps the key the programs test for non-emptiness.
    static const QList<Secreto> &Secretos()
    {
        static const QList<Secreto> secretos = {
            {"Controlador", "Password", &Configuracion::m_claveServicio},
            {"Controlador", "ClavePaso", &Configuracion::m_clavePaso},
            {"Controlador", "ClaveCifrado", &Configuracion::m_claveCifrado},
        };
        return secretos;
    }

    static QString Escribir(const Configuracion &c, const Miembro &miembro)
    {
        return std::visit(
            [&](auto puntero) -> QString {
                const auto &valor = c.*puntero;
                using T = std::decay_t<decltype(valor)>;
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
    static bool Leer(Configuracion &c, const Miembro &miembro, const QString &texto)
    {
        return std::visit(
            [&](auto puntero) -> bool {
                auto &valor = c.*puntero;
                using T = std::decay_t<decltype(valor)>;
                bool ok = false;
                if constexpr (std::is_same_v<T, QString>) {
                    valor = texto;
                    ok = true;
                } else if constexpr (std::is_same_v<T, bool>) {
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
                    QDateTime v = QDateTime::fromString(texto, FormatoFecha);
                    if (!v.isValid())
                        v = QDateTime(QDate::fromString(texto, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
                    ok = v.isValid();
                    if (ok)
                        valor = v;
                } else {
                    const qlonglong v = texto.toLongLong(&ok);
                    ok = ok && v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
                    if (ok)
                        valor = static_cast<T>(v);
                }
                return ok;
            },
            miembro);
    }
};

Configuracion::Configuracion()
    : m_claveServicio(std::make_shared<ClaveSecreta>())
    , m_clavePaso(std::make_shared<ClaveSecreta>())
    , m_claveCifrado(std::make_shared<ClaveSecreta>())
{
    Restablecer();
}

Configuracion::~Configuracion() = default;

void Configuracion::Restablecer()
{
    // The initial values of a new installation (the first-run wizard saves
    // an object that was never loaded, so these reach the file).
    for (const auto &campo : Campos::Todos()) {
        std::visit(
            [this](auto puntero) {
                auto &valor = this->*puntero;
                valor = std::decay_t<decltype(valor)>();
            },
            campo.miembro);
    }
    for (const auto &secreto : Campos::Secretos())
        (this->*secreto.miembro)->setValor(QString());
    m_metodoCopia = QStringLiteral("incremental");
    m_algoritmo = QStringLiteral("AES256");
    m_porcentajeDiferencial = 40;
    m_copiasDiferenciales = 100;
    m_maximoCopias = 7;
    m_politicaRetencion = 3;
    m_copiasRetencion = 7;
    m_retencionBorradosSistema = true;
    m_retencionQuitadosGrupo = true;
    m_parametroA = 100.0;
    m_parametroB = 100.0;
    m_hosts.clear();
    m_hostsPropios = false;
    m_repositorioLocal.clear();
    m_repositorioPropio = false;
    m_certificadoCA.clear();
    m_certificadoPropio = false;
}

bool Configuracion::Cargar()
{
    const QString archivo = m_archivoMaster;
    QStringList errores;
    if (archivo.isEmpty() || !PerfilPrivado::Accesible(archivo)) {
        m_estado = Estado::CargaFallida;
        m_errorCarga = QStringLiteral("No se puede leer el archivo de configuración \"%1\".").arg(archivo);
        return false;
    }
    Restablecer();

    for (const auto &campo : Campos::Todos()) {
        // A missing key keeps the initial value; a key present but empty is
        // an empty text (or no date), so "" survives a save and a load.
        const QString texto
            = PerfilPrivado::Leer(archivo, Texto(campo.seccion), Texto(campo.clave), Ausente, LecturaCompleta);
        if (texto == Ausente)
            continue;
        if (texto.isEmpty() && !std::holds_alternative<QString Configuracion::*>(campo.miembro)
            && !std::holds_alternative<QDateTime Configuracion::*>(campo.miembro))
            continue;
        if (!Campos::Leer(*this, campo.miembro, texto))
            errores.append(QStringLiteral("la clave %1 de la sección %2 no tiene un valor válido (\"%3\")")
                               .arg(Texto(campo.clave), Texto(campo.seccion), texto));
    }

    QByteArray clave;
    bool claveLeida = false;
    for (const auto &secreto : Campos::Secretos()) {
        const QString texto
            = PerfilPrivado::Leer(archivo, Texto(secreto.seccion), Texto(secreto.clave), QString(), LecturaCompleta);
        if (texto.isEmpty())
            continue;
        const QString donde
            = QStringLiteral("la clave %1 de la sección %2").arg(Texto(secreto.clave), Texto(secreto.seccion));
        if (!ClaveInstalacion::EsCifrado(texto)) {
            errores.append(donde + QStringLiteral(" guarda un valor sin cifrar"));
            continue;
        }
        if (!claveLeida) {
            QString error;
            if (!ClaveInstalacion::Obtener(archivo, false, clave, error)) {
                errores.append(error);
                break;
            }
            claveLeida = true;
        }
        QString valor;
        if (ClaveInstalacion::Descifrar(clave, texto, Contexto(secreto.seccion, secreto.clave), valor))
            (this->*secreto.miembro)->setValor(valor);
        else
            errores.append(donde + QStringLiteral(" no se puede descifrar con la clave de instalación"));
    }
    ClaveInstalacion::Borrar(clave);

    if (!PerfilPrivado::Leer(archivo, QStringLiteral("HOSTS"), QStringLiteral("MAX_HOSTS")).isEmpty()) {
        try {
            m_hosts = LectorHosts::LeerTodos(archivo);
            m_hostsPropios = true;
        } catch (const Error &e) {
            errores.append(e.Descripcion());
        }
    }

    m_repositorioLocal
        = PerfilPrivado::Leer(archivo, Controlador, QStringLiteral("RepositorioLocal"), QString(), LecturaCompleta);
    m_repositorioPropio = !m_repositorioLocal.isEmpty();
    m_certificadoCA
        = PerfilPrivado::Leer(archivo, Controlador, QStringLiteral("CertificadoCA"), QString(), LecturaCompleta);
    m_certificadoPropio = !m_certificadoCA.isEmpty();

    if (!errores.isEmpty()) {
        m_estado = Estado::CargaFallida;
        m_errorCarga = QStringLiteral("El archivo de configuración \"%1\" no se pudo cargar: %2.")
                           .arg(archivo, errores.join(QStringLiteral("; ")));
        return false;
    }
    m_estado = Estado::Cargada;
    m_errorCarga.clear();
    return true;
}

void Configuracion::ComprobarQuePuedeGuardar(const char *operacion) const
{
    if (m_estado == Estado::CargaFallida)
        throw Error(ErrorCargaFallida,
            QStringLiteral("%1: la configuración no se cargó bien y no se escribe sobre \"%2\" para no perder "
                           "sus valores. %3")
                .arg(Texto(operacion), m_archivoMaster, m_errorCarga));
    if (m_archivoMaster.isEmpty())
        throw Error(
            ErrorEscritura, QStringLiteral("%1: no se indicó el archivo de configuración.").arg(Texto(operacion)));
}

bool Configuracion::Guardar()
{
    ComprobarQuePuedeGuardar("Guardar");
    const QString archivo = m_archivoMaster;

    struct Escritura
    {
        QString seccion;
        QString clave;
        QString valor;
    };
    QList<Escritura> escrituras;
    for (const auto &campo : Campos::Todos())
        escrituras.append({Texto(campo.seccion), Texto(campo.clave), Campos::Escribir(*this, campo.miembro)});
    if (m_repositorioPropio)
        escrituras.append({Controlador, QStringLiteral("RepositorioLocal"), m_repositorioLocal});
    if (m_certificadoPropio)
        escrituras.append({Controlador, QStringLiteral("CertificadoCA"), m_certificadoCA});
    // A line break would split the key in two; nothing is written then.
    for (const auto &e : escrituras) {
        if (e.valor.contains(QLatin1Char('\n')) || e.valor.contains(QLatin1Char('\r')))
            throw Error(ErrorEscritura,
                QStringLiteral("Guardar: la clave %1 de la sección %2 lleva un salto de línea.")
                    .arg(e.clave, e.seccion));
    }

    bool haySecretos = false;
    for (const auto &secreto : Campos::Secretos())
        haySecretos = haySecretos || !(this->*secreto.miembro)->Valor().isEmpty();
    QByteArray clave;
    if (haySecretos) {
        QString error;
        if (!ClaveInstalacion::Obtener(archivo, true, clave, error))
            throw Error(ErrorEscritura, QStringLiteral("Guardar: ") + error);
    }
    for (const auto &secreto : Campos::Secretos()) {
        const QString valor = (this->*secreto.miembro)->Valor();
        QString guardado;
        if (!valor.isEmpty()) {
            guardado = ClaveInstalacion::Cifrar(clave, valor, Contexto(secreto.seccion, secreto.clave));
            if (guardado.isEmpty()) {
                ClaveInstalacion::Borrar(clave);
                throw Error(ErrorEscritura,
                    QStringLiteral("Guardar: no se pudo cifrar la clave %1.").arg(Texto(secreto.clave)));
            }
        }
        escrituras.append({Texto(secreto.seccion), Texto(secreto.clave), guardado});
    }
    ClaveInstalacion::Borrar(clave);

    for (const auto &e : escrituras) {
        if (!PerfilPrivado::Escribir(archivo, e.seccion, e.clave, e.valor))
            throw Error(ErrorEscritura,
                QStringLiteral("Guardar: no se pudo escribir la clave %1 de la sección %2 de \"%3\".")
                    .arg(e.clave, e.seccion, archivo));
    }
    if (m_hostsPropios) {
        QString error;
        if (!LectorHosts::Escribir(archivo, m_hosts, error))
            throw Error(ErrorEscritura, QStringLiteral("Guardar: ") + error);
    }
    return true;
}

bool Configuracion::GuardarCuota()
{
    ComprobarQuePuedeGuardar("GuardarCuota");
    const QString seccion = QStringLiteral("Cuenta");
    for (const auto &[clave, valor] : {std::pair {QStringLiteral("CuotaTotal"), m_cuotaTotal},
             std::pair {QStringLiteral("CuotaUsada"), m_cuotaUsada}}) {
        if (!PerfilPrivado::Escribir(m_archivoMaster, seccion, clave, valor))
            throw Error(ErrorEscritura,
                QStringLiteral("GuardarCuota: no se pudo escribir la clave %1 de \"%2\".").arg(clave, m_archivoMaster));
    }
    return true;
}

std::shared_ptr<Configuracion> Configuracion::Clonar() const
{
    auto copia = std::make_shared<Configuracion>();
    for (const auto &campo : Campos::Todos()) {
        std::visit([&](auto puntero) { (*copia).*puntero = this->*puntero; }, campo.miembro);
    }
    for (const auto &secreto : Campos::Secretos())
        ((*copia).*secreto.miembro)->setValor((this->*secreto.miembro)->Valor());
    copia->m_archivoMaster = m_archivoMaster;
    copia->m_estado = m_estado;
    copia->m_errorCarga = m_errorCarga;
    copia->m_hosts.clear();
    for (const HostPtr &host : m_hosts)
        copia->m_hosts.append(host ? host->Clonar() : HostPtr());
    copia->m_hostsPropios = m_hostsPropios;
    copia->m_repositorioLocal = m_repositorioLocal;
    copia->m_repositorioPropio = m_repositorioPropio;
    copia->m_certificadoCA = m_certificadoCA;
    copia->m_certificadoPropio = m_certificadoPropio;
    return copia;
}

bool Configuracion::ImportarHosts(const QString &archivo)
{
    if (archivo.isEmpty() || !PerfilPrivado::Accesible(archivo) || m_archivoMaster.isEmpty())
        return false;
    QList<HostPtr> hosts;
    try {
        hosts = LectorHosts::LeerTodos(archivo);
    } catch (const Error &) {
        return false;
    }
    // A list without hosts would leave the installation with no central host,
    // and one unusable entry makes the whole list suspect: nothing is taken.
    if (hosts.isEmpty())
        return false;
    for (const HostPtr &host : hosts) {
        if (!host || host->IP().trimmed().isEmpty() || host->Puerto() < 1 || host->Puerto() > 65535)
            return false;
    }
    QString error;
    if (!LectorHosts::Escribir(m_archivoMaster, hosts, error))
        return false;
    m_hosts = hosts;
    m_hostsPropios = true;
    return true;
}

void Configuracion::setClaveServicio(const ClaveSecretaPtr &clave)
{
    m_claveServicio = clave ? clave : std::make_shared<ClaveSecreta>();
}

void Configuracion::setClavePaso(const ClaveSecretaPtr &clave)
{
    m_clavePaso = clave ? clave : std::make_shared<ClaveSecreta>();
}

void Configuracion::setClaveCifrado(const ClaveSecretaPtr &clave)
{
    m_claveCifrado = clave ? clave : std::make_shared<ClaveSecreta>();
}

void Configuracion::setHosts(const QList<HostPtr> &hosts)
{
    m_hosts = hosts;
    m_hostsPropios = true;
}

void Configuracion::setRepositorioLocal(const QString &valor)
{
    m_repositorioLocal = valor;
    m_repositorioPropio = true;
}

void Configuracion::setCertificadoCA(const QString &valor)
{
    m_certificadoCA = valor;
    m_certificadoPropio = true;
}

} // namespace nuvex
