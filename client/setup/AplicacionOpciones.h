#pragma once

#include "client/core/SesionBqz.h"
#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/catalogo/Registro.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The apply of the settings dialog ("Aceptar", "Aplicar"), display-free: the
// entries of the pages are checked page by page on a clone of the settings
// (the objConfig of the session), every failed check joins one list, and only an empty
// list commits: the clone becomes the settings, which are saved, the
// server-held settings are sent when they changed, the key-change records
// are stored, the cache content may move and the request client is rebuilt.
// A refused apply changes nothing: neither the settings object nor
// master.ini, the records or the service.
class AplicacionOpciones
{
public:
    // What the pages hold, as the dialog read it from its controls.
    struct Entradas
    {
        // "Servicio": the shown texts and the kept date values.
        QString cuotaTotal;
        QString cuotaUsada;
        QDateTime fechaCaducidad;
        QDateTime fechaInformacion;
        QString usuario;
        // The hidden pass-key group (text1, Text2, Text3).
        QString clavePasoActual;
        QString clavePasoNueva;
        QString clavePasoRepetida;
        // "Opciones de copia".
        bool diferencial = false;
        QString porcentajeDiferencial;
        QString copiasDiferenciales;
        QString maximoCopias;
        // The hidden retention group: 1 (Option11), 2 (Option10), 3 (Option12).
        qint16 politicaRetencion = 3;
        bool retencionBorradosSistema = false;
        bool retencionQuitadosGrupo = false;
        QString copiasRetencion;
        // "Privacidad": "AES256", "AES128" or "3DES"; the key boxes Text8,
        // Text7, Text4.
        QString algoritmo;
        QString claveActual;
        QString claveNueva;
        QString claveRepetida;
        // "Carpetas de apoyo".
        QString rutaCache;
        QString rutaTmp;
        // "Notificaciones". False while the server-held settings could not be
        // read (their controls are disabled): the groups are then neither
        // checked nor taken.
        bool notificacionesDisponibles = true;
        QString emailGrupoA;
        qint32 propNotiGrupoA = 0;
        QString emailGrupoB;
        qint32 propNotiGrupoB = 0;
        // The authorised quota excess to send, in GB as decimal text.
        QString excesoCuota = QStringLiteral("0");
    };

    struct Comprobacion
    {
        nuvex::ConfiguracionPtr copia;
        // Each message with its page's prefix, in the order of the checks.
        QStringList errores;
        // Records to store once committed ("1008", "1009").
        QList<nuvex::RegistroPtr> registros;
    };

    // The dialog's state the apply reads and writes.
    struct Estado
    {
        // The server-held settings must be sent; cleared once they were.
        bool cambiosServidor = false;
        // The cache folder the last fill showed.
        QString rutaCacheInicial;
    };

    // The checks and reads on a clone of `guardada`, which is not touched.
    // The cipher-key question is asked here, during the checks.
    static Comprobacion Comprobar(const nuvex::Configuracion &guardada, const Entradas &entradas);

    // The whole apply over the settings and the client of `sesion`: True
    // when committed; False when the list of errors was shown and nothing
    // changed. `bd` is the main window's database, for the records and the
    // cache.
    static bool Aplicar(
        SesionBqz &sesion, const Entradas &entradas, Estado &estado, const std::shared_ptr<dao::Database> &bd);

    // The headline and the list of the one warning of a refused apply.
    static QString TextoErrores(const QStringList &errores);
    // The moment of a key change as FechaClave keeps it: date, blank, time.
    static QString TextoFechaClave(const QDateTime &momento);

private:
    static void Confirmar(SesionBqz &sesion, Comprobacion &comprobacion, const Entradas &entradas, Estado &estado,
        const std::shared_ptr<dao::Database> &bd);
};
