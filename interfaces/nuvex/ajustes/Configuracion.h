#pragma once

#include "nuvex/ajustes/ClaveSecreta.h"
#include "nuvex/ajustes/Host.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace nuvex {

// The settings of one installation, kept in the master.ini named by
// `ArchivoMaster`. `Cargar` and `Guardar` go key by key, so the keys and
// sections this object does not own (section PROGRAMADOR and any other)
// stay as they are. Keys that the programs also read themselves keep their
// names: [Controlador] IP_SM, Usuario, Password, RutaCache, RutaTmp, [GUI]
// RutaCatalogos and section HOSTS.
//
// The three secrets are never written in the clear: they are stored
// enciphered under the installation key (see ClaveInstalacion), and
// `Password` stays non-empty whenever a service password is set.
//
// Section HOSTS is rewritten only from a host list that was loaded or
// assigned, and RepositorioLocal and CertificadoCA only once loaded or
// assigned, so an object that never loaded (the first-run wizard's) keeps
// what the template put there. An object whose load failed refuses to save.
class Configuracion
{
public:
    Configuracion();
    ~Configuracion();
    Configuracion(const Configuracion &) = delete;
    Configuracion &operator=(const Configuracion &) = delete;

    QString ArchivoMaster() const { return m_archivoMaster; }
    void setArchivoMaster(const QString &archivo) { m_archivoMaster = archivo; }

    // Loads every member from `ArchivoMaster`. False (never an exception)
    // when the file cannot be read or holds a value that does not convert or
    // a secret that does not decipher; `ErrorCarga` then says which, and
    // `Guardar`/`GuardarCuota` refuse until a later load succeeds.
    bool Cargar();
    QString ErrorCarga() const { return m_errorCarga; }
    bool CargaFallida() const { return m_estado == Estado::CargaFallida; }
    // Writes the whole object to `ArchivoMaster`. Raises nuvex::Error when
    // it refuses (after a failed load) or a write fails; true otherwise.
    bool Guardar();
    // Writes only `CuotaTotal` and `CuotaUsada`; raises like `Guardar`.
    bool GuardarCuota();
    // An independent copy: own secret holders, own host entries.
    std::shared_ptr<Configuracion> Clonar() const;
    // Replaces the known central hosts with those of `archivo` (section HOSTS
    // in the same layout) and writes them into `ArchivoMaster`. False, with
    // nothing changed, when that file is missing, empty or malformed, or any
    // entry has an empty address or a port outside 1..65535.
    bool ImportarHosts(const QString &archivo);

    // The secret holders; setting `Valor` on them changes the settings.
    ClaveSecretaPtr ClaveServicio() const { return m_claveServicio; }
    void setClaveServicio(const ClaveSecretaPtr &clave);
    ClaveSecretaPtr ClavePaso() const { return m_clavePaso; }
    void setClavePaso(const ClaveSecretaPtr &clave);
    ClaveSecretaPtr ClaveCifrado() const { return m_claveCifrado; }
    void setClaveCifrado(const ClaveSecretaPtr &clave);

    QString Usuario() const { return m_usuario; }
    void setUsuario(const QString &valor) { m_usuario = valor; }
    QString Servidor() const { return m_servidor; }
    void setServidor(const QString &valor) { m_servidor = valor; }
    QString Puerto() const { return m_puerto; }
    void setPuerto(const QString &valor) { m_puerto = valor; }
    QString AppSufijo() const { return m_appSufijo; }
    void setAppSufijo(const QString &valor) { m_appSufijo = valor; }
    QString ServidorAlt() const { return m_servidorAlt; }
    void setServidorAlt(const QString &valor) { m_servidorAlt = valor; }
    QString PuertoAlt() const { return m_puertoAlt; }
    void setPuertoAlt(const QString &valor) { m_puertoAlt = valor; }
    QString AppSufijoAlt() const { return m_appSufijoAlt; }
    void setAppSufijoAlt(const QString &valor) { m_appSufijoAlt = valor; }

    // The known central hosts, written into section HOSTS by `Guardar`.
    QList<HostPtr> Hosts() const { return m_hosts; }
    void setHosts(const QList<HostPtr> &hosts);

    QDateTime FechaContratacion() const { return m_fechaContratacion; }
    void setFechaContratacion(const QDateTime &valor) { m_fechaContratacion = valor; }
    QDateTime FechaRenovacion() const { return m_fechaRenovacion; }
    void setFechaRenovacion(const QDateTime &valor) { m_fechaRenovacion = valor; }
    QDateTime FechaCaducidad() const { return m_fechaCaducidad; }
    void setFechaCaducidad(const QDateTime &valor) { m_fechaCaducidad = valor; }
    QDateTime FechaInformacion() const { return m_fechaInformacion; }
    void setFechaInformacion(const QDateTime &valor) { m_fechaInformacion = valor; }
    // Formatted size texts ("10GB", "1,54KB").
    QString CuotaTotal() const { return m_cuotaTotal; }
    void setCuotaTotal(const QString &valor) { m_cuotaTotal = valor; }
    QString CuotaUsada() const { return m_cuotaUsada; }
    void setCuotaUsada(const QString &valor) { m_cuotaUsada = valor; }

    QString RutaCatalogos() const { return m_rutaCatalogos; }
    void setRutaCatalogos(const QString &valor) { m_rutaCatalogos = valor; }
    QString RutaPlantillas() const { return m_rutaPlantillas; }
    void setRutaPlantillas(const QString &valor) { m_rutaPlantillas = valor; }
    QString RutaTmp() const { return m_rutaTmp; }
    void setRutaTmp(const QString &valor) { m_rutaTmp = valor; }
    QString RutaCache() const { return m_rutaCache; }
    void setRutaCache(const QString &valor) { m_rutaCache = valor; }

    // Defaults of new catalogues.
    QString MetodoCopia() const { return m_metodoCopia; }
    void setMetodoCopia(const QString &valor) { m_metodoCopia = valor; }
    QString Algoritmo() const { return m_algoritmo; }
    void setAlgoritmo(const QString &valor) { m_algoritmo = valor; }
    qint16 PorcentajeDiferencial() const { return m_porcentajeDiferencial; }
    void setPorcentajeDiferencial(qint16 valor) { m_porcentajeDiferencial = valor; }
    qint32 CopiasDiferenciales() const { return m_copiasDiferenciales; }
    void setCopiasDiferenciales(qint32 valor) { m_copiasDiferenciales = valor; }
    qint32 MaximoCopias() const { return m_maximoCopias; }
    void setMaximoCopias(qint32 valor) { m_maximoCopias = valor; }
    qint16 PoliticaRetencion() const { return m_politicaRetencion; }
    void setPoliticaRetencion(qint16 valor) { m_politicaRetencion = valor; }
    qint16 CopiasRetencion() const { return m_copiasRetencion; }
    void setCopiasRetencion(qint16 valor) { m_copiasRetencion = valor; }
    bool RetencionBorradosSistema() const { return m_retencionBorradosSistema; }
    void setRetencionBorradosSistema(bool valor) { m_retencionBorradosSistema = valor; }
    bool RetencionQuitadosGrupo() const { return m_retencionQuitadosGrupo; }
    void setRetencionQuitadosGrupo(bool valor) { m_retencionQuitadosGrupo = valor; }
    double ParametroA() const { return m_parametroA; }
    void setParametroA(double valor) { m_parametroA = valor; }
    double ParametroB() const { return m_parametroB; }
    void setParametroB(double valor) { m_parametroB = valor; }

    QString EmailGrupoA() const { return m_emailGrupoA; }
    void setEmailGrupoA(const QString &valor) { m_emailGrupoA = valor; }
    QString EmailGrupoB() const { return m_emailGrupoB; }
    void setEmailGrupoB(const QString &valor) { m_emailGrupoB = valor; }
    qint32 PropNotiGrupoA() const { return m_propNotiGrupoA; }
    void setPropNotiGrupoA(qint32 valor) { m_propNotiGrupoA = valor; }
    qint32 PropNotiGrupoB() const { return m_propNotiGrupoB; }
    void setPropNotiGrupoB(qint32 valor) { m_propNotiGrupoB = valor; }
    // The moment of the last cipher-key change, as the text it was given in.
    QString FechaClave() const { return m_fechaClave; }
    void setFechaClave(const QString &valor) { m_fechaClave = valor; }
    // Catalogue name + ".bqc" of the catalogue shown last, or "".
    QString UltimoCatalogo() const { return m_ultimoCatalogo; }
    void setUltimoCatalogo(const QString &valor) { m_ultimoCatalogo = valor; }

    // Repository folder of the embedded service ("local" endpoints); a
    // relative folder is taken from the program folder.
    QString RepositorioLocal() const { return m_repositorioLocal; }
    void setRepositorioLocal(const QString &valor);
    // CA certificates file (PEM) that verifies the servers; "" for the
    // system's store.
    QString CertificadoCA() const { return m_certificadoCA; }
    void setCertificadoCA(const QString &valor);

private:
    enum class Estado { NoCargada, Cargada, CargaFallida };
    struct Campos;

    void Restablecer();
    void ComprobarQuePuedeGuardar(const char *operacion) const;

    QString m_archivoMaster;
    Estado m_estado = Estado::NoCargada;
    QString m_errorCarga;

    ClaveSecretaPtr m_claveServicio;
    ClaveSecretaPtr m_clavePaso;
    ClaveSecretaPtr m_claveCifrado;

    QString m_usuario;
    QString m_servidor;
    QString m_puerto;
    QString m_appSufijo;
    QString m_servidorAlt;
    QString m_puertoAlt;
    QString m_appSufijoAlt;
    QList<HostPtr> m_hosts;
    bool m_hostsPropios = false;

    QDateTime m_fechaContratacion;
    QDateTime m_fechaRenovacion;
    QDateTime m_fechaCaducidad;
    QDateTime m_fechaInformacion;
    QString m_cuotaTotal;
    QString m_cuotaUsada;

    QString m_rutaCatalogos;
    QString m_rutaPlantillas;
    QString m_rutaTmp;
    QString m_rutaCache;

    QString m_metodoCopia;
    QString m_algoritmo;
    qint16 m_porcentajeDiferencial = 0;
    qint32 m_copiasDiferenciales = 0;
    qint32 m_maximoCopias = 0;
    qint16 m_politicaRetencion = 0;
    qint16 m_copiasRetencion = 0;
    bool m_retencionBorradosSistema = false;
    bool m_retencionQuitadosGrupo = false;
    double m_parametroA = 0;
    double m_parametroB = 0;

    QString m_emailGrupoA;
    QString m_emailGrupoB;
    qint32 m_propNotiGrupoA = 0;
    qint32 m_propNotiGrupoB = 0;
    QString m_fechaClave;
    QString m_ultimoCatalogo;

    QString m_repositorioLocal;
    bool m_repositorioPropio = false;
    QString m_certificadoCA;
    bool m_certificadoPropio = false;
};

using ConfiguracionPtr = std::shared_ptr<Configuracion>;

} // namespace nuvex
