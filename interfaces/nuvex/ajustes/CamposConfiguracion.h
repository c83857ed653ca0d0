#pragma once

#include "nuvex/ajustes/EscrituraIni.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace nuvex {

// The plain settings of one installation (every member of Configuracion but
// its secrets and its hosts) and the master.ini key of each. A new object
// holds the initial values of a new installation. Configuracion is its
// public face and documents each member.
struct CamposConfiguracion
{
    // Own keys are read whole: the 254-character cut belongs to the
    // programs' own reads, and an e-mail list may well be longer.
    static constexpr int LecturaCompleta = 32767;

    // Reads every key of `archivo` listed here. A missing key keeps the
    // initial value; a key present but empty is an empty text (or no date),
    // so "" survives a save and a load. A value that does not convert is
    // named in `errores`.
    void Leer(const QString &archivo, QStringList *errores);
    // The keys to write for these values, in the order of the key list;
    // RepositorioLocal and CertificadoCA only once loaded or assigned.
    QList<EscrituraIni> Escrituras() const;

    QString usuario;
    QString servidor;
    QString puerto;
    QString appSufijo;
    QString servidorAlt;
    QString puertoAlt;
    QString appSufijoAlt;

    QDateTime fechaContratacion;
    QDateTime fechaRenovacion;
    QDateTime fechaCaducidad;
    QDateTime fechaInformacion;
    QString cuotaTotal;
    QString cuotaUsada;

    QString rutaCatalogos;
    QString rutaPlantillas;
    QString rutaTmp;
    QString rutaCache;

    QString metodoCopia = QStringLiteral("incremental");
    QString algoritmo = QStringLiteral("AES256");
    qint16 porcentajeDiferencial = 40;
    qint32 copiasDiferenciales = 100;
    qint32 maximoCopias = 7;
    qint16 politicaRetencion = 3;
    qint16 copiasRetencion = 7;
    bool retencionBorradosSistema = true;
    bool retencionQuitadosGrupo = true;
    double parametroA = 100.0;
    double parametroB = 100.0;

    QString emailGrupoA;
    QString emailGrupoB;
    qint32 propNotiGrupoA = 0;
    qint32 propNotiGrupoB = 0;
    QString fechaClave;
    QString ultimoCatalogo;

    QString repositorioLocal;
    bool repositorioPropio = false; // loaded or assigned
    QString certificadoCA;
    bool certificadoPropio = false; // loaded or assigned
};

} // namespace nuvex
