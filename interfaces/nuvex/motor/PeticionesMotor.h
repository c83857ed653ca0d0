#pragma once

#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/motor/PuenteLlamante.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace nuvex {

// The engine's requests to the service (see the engine requests of the
// service protocol), each composed and executed on the request client's own
// thread through the bridge, since the client belongs to that thread. A
// refused or unanswered request raises nuvex::Error with the client's error
// number and description.
class PeticionesMotor
{
public:
    // The newest version of a file of the catalogue on the service.
    struct Version
    {
        qint64 idVersion = 0;
        QString tipo;
        qint64 versionBase = 0;
        QString idClave;
        qint64 tamanoReal = -1;
        QString fhModificado;
        std::optional<qint64> instanteNs;
        QString hash;
        qint64 idCompleta = 0;
        qint32 diferenciales = 0;
        // Closed copies of the catalogue made since the newest one that
        // records the file (asked for only when needed).
        qint32 copiasAusente = 0;
    };
    struct Cuota
    {
        bool conocida = false;
        double total = 0;
        double usada = 0;
    };
    // One file to record in a stored copy.
    struct ArchivoCopia
    {
        QString ruta;
        qint64 idVersion = 0; // unchanged: the existing version
        QString tipo; // "Completa" / "Diferencial"
        qint64 versionBase = 0;
        QString idClave;
        QString algoritmo;
        QStringList piezas; // "id" or "id desplazamiento longitud"
        qint64 tamanoReal = 0;
        QString fhModificado;
        qint64 instanteNs = 0;
        QString fhCreacion;
        qint64 atributos = 0;
        QString hash;
        QString huella; // change moment and inode, "ns:inode"
        QString extendidos; // the piece of its extended attributes; empty: none
    };
    // One version of a restore chain.
    struct VersionCadena
    {
        qint64 idVersion = 0;
        QString tipo;
        QString idClave;
        QString algoritmo;
        QStringList piezas;
        qint64 tamanoReal = 0;
        QString hash;
        QString fhModificado;
        std::optional<qint64> instanteNs;
        qint64 atributos = 0;
        // The piece of its extended attributes as the service named it
        // (checked where it is used); empty: none.
        QString extendidos;
    };
    // One folder of a stored copy.
    struct CarpetaCopia
    {
        QString ruta; // stored form
        unsigned atributos = 0; // permission bits
        qint64 instanteNs = 0;
        QString extendidos; // the piece of its extended attributes; empty: none
    };
    struct Cadena
    {
        QString ruta;
        QString error; // the service does not have the file in that copy
        QList<VersionCadena> versiones; // the full version first
    };

    PeticionesMotor(ClientePeticiones &cliente, PuenteLlamante &puente);

    // What the paths and lists of one request may take: the service refuses
    // a request of more than 8 MiB, and a batch of files is cut by what its
    // paths take as well as by how many they are.
    static constexpr qint64 kPresupuesto = qint64(6) * 1024 * 1024;
    // What a text takes in a request at most: escaped for the list it goes
    // in and again for the request's own text, in UTF-8.
    static qint64 Coste(const QString &texto);

    // A file that may be unchanged since its newest version.
    struct Candidato
    {
        QString ruta;
        qint64 tamano = 0;
        qint64 instanteNs = 0;
        QString huella; // change moment and inode, "ns:inode"
        QString idClave;
    };

    QByteArray Sal();
    // The newest versions of the catalogue's files: all of them, or only
    // those of `rutas` (asked for in as many requests as they need), or (ausentesDe) only those the stored copy of that
    // id does not record.
    QHash<QString, Version> UltimasVersiones(
        const QString &catalogo, bool conAusencias, const QStringList *rutas = nullptr, qint64 ausentesDe = 0);
    // SAR with candidates: the service records those whose newest version
    // has the same size, modification moment, change moment and inode, and
    // key, and answers the others. Sent from the calling thread, whichever
    // it is (ClientePeticiones::Solicitar).
    QStringList Comparar(qint64 idBackup, const QList<Candidato> &candidatos, qint64 *registrados);
    // IBK: the new stored copy's id, and whether the catalogue holds any
    // version already (a service that does not say: it may).
    qint64 IniciarCopia(const QString &catalogo, Cuota *cuota, bool *conVersiones = nullptr);
    // The list of files of a SAR as its request carries it. It needs no
    // request client, so a job makes it on its own thread and leaves the
    // client's thread only the request.
    static QString ListaArchivos(const QList<ArchivoCopia> &archivos);
    // SAR with a list of `archivos` files (ListaArchivos): the version ids,
    // in order. Sent from the calling thread, whichever it is, so that the
    // batches of a backup are recorded while the client's own thread goes on.
    QList<qint64> Registrar(qint64 idBackup, const QString &lista, qsizetype archivos);
    // SAR with references: unchanged files naming their existing versions,
    // all recorded in one request.
    qint64 Referenciar(qint64 idBackup, const QList<QPair<QString, qint64>> &referencias);
    // FBK: the log id.
    qint64 CerrarCopia(qint64 idBackup, int resultado, const QString &log, qint32 maximoCopias, Cuota *cuota);
    QList<Cadena> Cadenas(qint64 idBackup, const QStringList &rutas);
    // SCB: the folders of an open copy, all recorded or none.
    void RegistrarCarpetas(qint64 idBackup, const QList<CarpetaCopia> &carpetas);
    // LCB: the folders a copy records (none for a copy made before they were).
    QList<CarpetaCopia> Carpetas(qint64 idBackup);
    // EAR: the file records removed.
    qint64 Eliminar(const QString &catalogo, const QStringList &rutas, Cuota *cuota);
    // CCL: uploads one record (its text form) to the event log, listing nothing.
    void SubirRegistro(const QString &texto);

    // Requests sent and refused so far (for the run's summary).
    int Enviadas() const { return m_enviadas.load(); }

private:
    // On the client's own thread, through the bridge.
    ListaParametros Ejecutar(const QString &comando, const QList<QPair<QString, QString>> &parametros);
    // On the calling thread (ClientePeticiones::Solicitar).
    ListaParametros Solicitar(const QString &comando, const QList<QPair<QString, QString>> &parametros);
    [[noreturn]] static void Rechazada(const QString &comando, const ErrorComunicacion &fallo);
    static void LeerCuota(const ListaParametros &campos, Cuota *cuota);
    void PedirVersiones(const QString &catalogo, bool conAusencias, const QStringList *rutas, qint64 ausentesDe,
        QHash<QString, Version> *versiones);

    ClientePeticiones &m_cliente;
    PuenteLlamante &m_puente;
    std::atomic<int> m_enviadas {0};
};

} // namespace nuvex

Q_DECLARE_TYPEINFO(nuvex::PeticionesMotor::Candidato, Q_RELOCATABLE_TYPE);
