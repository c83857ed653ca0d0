#pragma once

#include "scheduler/ContextoProgramador.h"

#include <QDateTime>
#include <QString>

#include <string>

// The scheduler's upkeep of the installation: the post-update operations of
// each service start, the compaction of bqz.mdb after a fresh boot, the
// start of the housekeeping instance and that instance's purge of the
// temporary and cache folders.
class Mantenimiento
{
public:
    static constexpr double HorasBasuraDefecto = 48;
    static constexpr double HorasBasuraMinimo = 8;
    static constexpr double BasureroPeriodoDefecto = 12;
    static constexpr double BasureroPeriodoMinimo = 1;

    explicit Mantenimiento(ContextoProgramador &contexto);

    // The update mark: records the update, imports the host list the updater
    // left and checks the database. True also when there is nothing to do.
    bool OperacionesActualiza();
    void RevisarEstructuraBD();
    // Compacts bqz.mdb in place and reopens it; failures are logged and the
    // database stays usable.
    void CompactarBD();

    // Starts the housekeeping instance and notes the moment.
    void EjecutarBasurero();
    QDateTime UltimoBasurero() const { return m_ultimoBasurero; }
    // True when the last housekeeping start is older than the period.
    bool BasureroPendiente() const;

    // The housekeeping instance's run.
    void EjecutarLimpieza();
    void BasureroTMP();
    // Purges one sub-folder of the temporary folder: its old files, and the
    // folder with all it holds when nothing recent is left. A link found in
    // its place is refused, never followed.
    void PurgarCarpetaTmp(const QString &carpeta);
    void BasureroCache();

    double LeerHorasBasura() const;
    double LeerBasureroPeriodo() const;
    // A tuning value: empty or not a number gives the default, below the
    // minimum the minimum. Both decimal separators are read.
    static double ValorAjuste(const QString &texto, double defecto, double minimo);

    // Why a host list left by the updater is refused ("" when it is accepted):
    // it must be a regular file (not a link) owned by the owner of the
    // program folder and writable by nobody else.
    static QString MotivoRechazoListaHosts(const QString &archivo, const QString &carpetaPrograma);
    // Why a temporary folder may not be purged ("" when it may): it must be
    // an absolute, existing folder (not a link) that is neither the root nor
    // holds the program folder or the common data folder.
    static QString MotivoRechazoCarpetaTmp(
        const QString &carpeta, const QString &carpetaPrograma, const QString &carpetaDatos);

private:
    void PurgarSubcarpeta(int padre, const std::string &nombre);
    void LogError(const QString &prefijo, const QString &operacion, int numero, const QString &descripcion,
        const QString &separador = QStringLiteral(": ")) const;

    ContextoProgramador &m_ctx;
    QDateTime m_ultimoBasurero;
};
