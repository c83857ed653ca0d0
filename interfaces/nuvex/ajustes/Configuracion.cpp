/*
 * Loads and saves master.ini in three parts, plain settings, secrets and hosts, each handled by
 * its own helper. The state links the two directions: a failed Cargar blocks Guardar and
 * GuardarCuota until a load succeeds, while an object not yet loaded may be saved. A separate flag
 * decides whether Guardar writes the host list. Cargar and ImportarHosts report failure by
 * returning false, the two saves by raising Error.
 */
#include "nuvex/ajustes/Configuracion.h"

#include "nuvex/ajustes/LectorHosts.h"
#include "nuvex/base/Error.h"

#include "plataforma/PerfilPrivado.h"

#include <QStringList>

namespace nuvex {

namespace {

using plataforma::PerfilPrivado;

// Also raised for a missing path, a line break or a failed encipherment, not just a failed write.
// A refusal after a failed load has its own code.
constexpr int ErrorEscritura = 75;
constexpr int ErrorCargaFallida = 1000;

} // namespace

Configuracion::Configuracion() = default;

Configuracion::~Configuracion() = default;

bool Configuracion::Cargar()
{
    const QString archivo = m_archivoMaster;
    QStringList errores;
    // Tested before the reset below, so an unreadable file leaves the settings as they were and
    // changes just the state and its message.
    if (archivo.isEmpty() || !PerfilPrivado::Accesible(archivo)) {
        m_estado = Estado::CargaFallida;
        m_errorCarga = QStringLiteral("No se puede leer el archivo de configuración \"%1\".").arg(archivo);
        return false;
    }
    // Leer skips missing keys, so without this reset a second load would keep values from the
    // first.
    m_campos = CamposConfiguracion {};
    m_secretos.Vaciar();
    m_hosts.clear();
    m_hostsPropios = false;

    m_campos.Leer(archivo, &errores);
    m_secretos.Leer(archivo, &errores);
    // MAX_HOSTS decides for the whole section: when it is missing or empty, the list stays empty
    // and Guardar leaves HOSTS alone.
    if (!PerfilPrivado::Leer(archivo, QStringLiteral("HOSTS"), QStringLiteral("MAX_HOSTS")).isEmpty()) {
        try {
            m_hosts = LectorHosts::LeerTodos(archivo);
            m_hostsPropios = true;
        } catch (const Error &e) {
            errores.append(e.Descripcion());
        }
    }

    // Problems from the three parts are gathered and reported together. By now the members may be
    // partly loaded, and saving them could overwrite good values.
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
                .arg(QString::fromLatin1(operacion), m_archivoMaster, m_errorCarga));
    if (m_archivoMaster.isEmpty())
        throw Error(ErrorEscritura,
            QStringLiteral("%1: no se indicó el archivo de configuración.").arg(QString::fromLatin1(operacion)));
}

bool Configuracion::Guardar()
{
    ComprobarQuePuedeGuardar("Guardar");
    const QString archivo = m_archivoMaster;

    QList<EscrituraIni> escrituras = m_campos.Escrituras();
    // A line break would split the key in two; nothing is written then.
    for (const auto &e : escrituras) {
        if (e.valor.contains(QLatin1Char('\n')) || e.valor.contains(QLatin1Char('\r')))
            throw Error(ErrorEscritura,
                QStringLiteral("Guardar: la clave %1 de la sección %2 lleva un salto de línea.")
                    .arg(e.clave, e.seccion));
    }
    // Done after the line-break check and before the loop below, so a failure here stops the save
    // before that loop writes a key.
    if (QString error; !m_secretos.Cifrar(archivo, &escrituras, &error))
        throw Error(ErrorEscritura, QStringLiteral("Guardar: ") + error);

    for (const auto &e : escrituras) {
        // Keys are written one at a time, so a failure halfway leaves the earlier ones already
        // changed in the file.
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
    // Touches just these two keys, so unsaved changes to other members stay out of the file.
    for (const auto &[clave, valor] : {std::pair {QStringLiteral("CuotaTotal"), m_campos.cuotaTotal},
             std::pair {QStringLiteral("CuotaUsada"), m_campos.cuotaUsada}}) {
        if (!PerfilPrivado::Escribir(m_archivoMaster, seccion, clave, valor))
            throw Error(ErrorEscritura,
                QStringLiteral("GuardarCuota: no se pudo escribir la clave %1 de \"%2\".").arg(clave, m_archivoMaster));
    }
    return true;
}

std::shared_ptr<Configuracion> Configuracion::Clonar() const
{
    auto copia = std::make_shared<Configuracion>();
    copia->m_campos = m_campos;
    m_secretos.CopiarEn(copia->m_secretos);
    copia->m_archivoMaster = m_archivoMaster;
    copia->m_estado = m_estado;
    copia->m_errorCarga = m_errorCarga;
    // A null entry is copied as null, so positions match. With the state copied above, the clone
    // of a failed load refuses to save too.
    for (const HostPtr &host : m_hosts)
        copia->m_hosts.append(host ? host->Clonar() : HostPtr());
    copia->m_hostsPropios = m_hostsPropios;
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
    // The file is written before the list in memory is replaced, so a failed write leaves this
    // object's hosts as they were.
    if (!LectorHosts::Escribir(m_archivoMaster, hosts, error))
        return false;
    m_hosts = hosts;
    m_hostsPropios = true;
    return true;
}

void Configuracion::setClaveServicio(const ClaveSecretaPtr &clave)
{
    m_secretos.setServicio(clave);
}

void Configuracion::setClavePaso(const ClaveSecretaPtr &clave)
{
    m_secretos.setPaso(clave);
}

void Configuracion::setClaveCifrado(const ClaveSecretaPtr &clave)
{
    m_secretos.setCifrado(clave);
}

void Configuracion::setHosts(const QList<HostPtr> &hosts)
{
    // Copies the list but shares its entries, so a later change to one of those hosts is seen here
    // too. An empty list also counts as assigned, and Guardar will write it.
    m_hosts = hosts;
    m_hostsPropios = true;
}

void Configuracion::setRepositorioLocal(const QString &valor)
{
    m_campos.repositorioLocal = valor;
    // Set for an empty text too. After "" is assigned and saved, the next load finds an empty key
    // and puts the flag back to false.
    m_campos.repositorioPropio = true;
}

void Configuracion::setCertificadoCA(const QString &valor)
{
    m_campos.certificadoCA = valor;
    m_campos.certificadoPropio = true;
}

} // namespace nuvex
