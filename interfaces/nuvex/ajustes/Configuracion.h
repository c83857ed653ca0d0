#pragma once

#include "nuvex/ajustes/CamposConfiguracion.h"
#include "nuvex/ajustes/ClaveSecreta.h"
#include "nuvex/ajustes/Host.h"
#include "nuvex/ajustes/SecretosConfiguracion.h"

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
// The plain members and their keys are CamposConfiguracion's. The three
// secrets (SecretosConfiguracion) are never written in the clear: they are
// stored enciphered under the installation key (see ClaveInstalacion), and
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
    ClaveSecretaPtr ClaveServicio() const { return m_secretos.Servicio(); }
    void setClaveServicio(const ClaveSecretaPtr &clave);
    ClaveSecretaPtr ClavePaso() const { return m_secretos.Paso(); }
    void setClavePaso(const ClaveSecretaPtr &clave);
    ClaveSecretaPtr ClaveCifrado() const { return m_secretos.Cifrado(); }
    void setClaveCifrado(const ClaveSecretaPtr &clave);

    QString Usuario() const { return m_campos.usuario; }
    void setUsuario(const QString &valor) { m_campos.usuario = valor; }
    QString Servidor() const { return m_campos.servidor; }
    void setServidor(const QString &valor) { m_campos.servidor = valor; }
    QString Puerto() const { return m_campos.puerto; }
    void setPuerto(const QString &valor) { m_campos.puerto = valor; }
    QString AppSufijo() const { return m_campos.appSufijo; }
    void setAppSufijo(const QString &valor) { m_campos.appSufijo = valor; }
    QString ServidorAlt() const { return m_campos.servidorAlt; }
    void setServidorAlt(const QString &valor) { m_campos.servidorAlt = valor; }
    QString PuertoAlt() const { return m_campos.puertoAlt; }
    void setPuertoAlt(const QString &valor) { m_campos.puertoAlt = valor; }
    QString AppSufijoAlt() const { return m_campos.appSufijoAlt; }
    void setAppSufijoAlt(const QString &valor) { m_campos.appSufijoAlt = valor; }

    // The known central hosts, written into section HOSTS by `Guardar`.
    QList<HostPtr> Hosts() const { return m_hosts; }
    void setHosts(const QList<HostPtr> &hosts);

    QDateTime FechaContratacion() const { return m_campos.fechaContratacion; }
    void setFechaContratacion(const QDateTime &valor) { m_campos.fechaContratacion = valor; }
    QDateTime FechaRenovacion() const { return m_campos.fechaRenovacion; }
    void setFechaRenovacion(const QDateTime &valor) { m_campos.fechaRenovacion = valor; }
    QDateTime FechaCaducidad() const { return m_campos.fechaCaducidad; }
    void setFechaCaducidad(const QDateTime &valor) { m_campos.fechaCaducidad = valor; }
    QDateTime FechaInformacion() const { return m_campos.fechaInformacion; }
    void setFechaInformacion(const QDateTime &valor) { m_campos.fechaInformacion = valor; }
    // Formatted size texts ("10GB", "1,54KB").
    QString CuotaTotal() const { return m_campos.cuotaTotal; }
    void setCuotaTotal(const QString &valor) { m_campos.cuotaTotal = valor; }
    QString CuotaUsada() const { return m_campos.cuotaUsada; }
    void setCuotaUsada(const QString &valor) { m_campos.cuotaUsada = valor; }

    QString RutaCatalogos() const { return m_campos.rutaCatalogos; }
    void setRutaCatalogos(const QString &valor) { m_campos.rutaCatalogos = valor; }
    QString RutaPlantillas() const { return m_campos.rutaPlantillas; }
    void setRutaPlantillas(const QString &valor) { m_campos.rutaPlantillas = valor; }
    QString RutaTmp() const { return m_campos.rutaTmp; }
    void setRutaTmp(const QString &valor) { m_campos.rutaTmp = valor; }
    QString RutaCache() const { return m_campos.rutaCache; }
    void setRutaCache(const QString &valor) { m_campos.rutaCache = valor; }

    // Defaults of new catalogues.
    QString MetodoCopia() const { return m_campos.metodoCopia; }
    void setMetodoCopia(const QString &valor) { m_campos.metodoCopia = valor; }
    QString Algoritmo() const { return m_campos.algoritmo; }
    void setAlgoritmo(const QString &valor) { m_campos.algoritmo = valor; }
    qint16 PorcentajeDiferencial() const { return m_campos.porcentajeDiferencial; }
    void setPorcentajeDiferencial(qint16 valor) { m_campos.porcentajeDiferencial = valor; }
    qint32 CopiasDiferenciales() const { return m_campos.copiasDiferenciales; }
    void setCopiasDiferenciales(qint32 valor) { m_campos.copiasDiferenciales = valor; }
    qint32 MaximoCopias() const { return m_campos.maximoCopias; }
    void setMaximoCopias(qint32 valor) { m_campos.maximoCopias = valor; }
    qint16 PoliticaRetencion() const { return m_campos.politicaRetencion; }
    void setPoliticaRetencion(qint16 valor) { m_campos.politicaRetencion = valor; }
    qint16 CopiasRetencion() const { return m_campos.copiasRetencion; }
    void setCopiasRetencion(qint16 valor) { m_campos.copiasRetencion = valor; }
    bool RetencionBorradosSistema() const { return m_campos.retencionBorradosSistema; }
    void setRetencionBorradosSistema(bool valor) { m_campos.retencionBorradosSistema = valor; }
    bool RetencionQuitadosGrupo() const { return m_campos.retencionQuitadosGrupo; }
    void setRetencionQuitadosGrupo(bool valor) { m_campos.retencionQuitadosGrupo = valor; }
    double ParametroA() const { return m_campos.parametroA; }
    void setParametroA(double valor) { m_campos.parametroA = valor; }
    double ParametroB() const { return m_campos.parametroB; }
    void setParametroB(double valor) { m_campos.parametroB = valor; }

    QString EmailGrupoA() const { return m_campos.emailGrupoA; }
    void setEmailGrupoA(const QString &valor) { m_campos.emailGrupoA = valor; }
    QString EmailGrupoB() const { return m_campos.emailGrupoB; }
    void setEmailGrupoB(const QString &valor) { m_campos.emailGrupoB = valor; }
    qint32 PropNotiGrupoA() const { return m_campos.propNotiGrupoA; }
    void setPropNotiGrupoA(qint32 valor) { m_campos.propNotiGrupoA = valor; }
    qint32 PropNotiGrupoB() const { return m_campos.propNotiGrupoB; }
    void setPropNotiGrupoB(qint32 valor) { m_campos.propNotiGrupoB = valor; }
    // The moment of the last cipher-key change, as the text it was given in.
    QString FechaClave() const { return m_campos.fechaClave; }
    void setFechaClave(const QString &valor) { m_campos.fechaClave = valor; }
    // Catalogue name + ".bqc" of the catalogue shown last, or "".
    QString UltimoCatalogo() const { return m_campos.ultimoCatalogo; }
    void setUltimoCatalogo(const QString &valor) { m_campos.ultimoCatalogo = valor; }

    // Repository folder of the embedded service ("local" endpoints); a
    // relative folder is taken from the program folder.
    QString RepositorioLocal() const { return m_campos.repositorioLocal; }
    void setRepositorioLocal(const QString &valor);
    // CA certificates file (PEM) that verifies the servers; "" for the
    // system's store.
    QString CertificadoCA() const { return m_campos.certificadoCA; }
    void setCertificadoCA(const QString &valor);

private:
    enum class Estado { NoCargada, Cargada, CargaFallida };

    void ComprobarQuePuedeGuardar(const char *operacion) const;

    QString m_archivoMaster;
    Estado m_estado = Estado::NoCargada;
    QString m_errorCarga;

    CamposConfiguracion m_campos;
    SecretosConfiguracion m_secretos;
    QList<HostPtr> m_hosts;
    bool m_hostsPropios = false;
};

using ConfiguracionPtr = std::shared_ptr<Configuracion>;

} // namespace nuvex
