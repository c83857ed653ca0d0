#include "tray/MonitorTareas.h"

#include "common/Utilidades.h"
#include "nuvex/catalogo/TareaProgramada.h"

#include <QDir>

namespace {

const QString Seccion = QStringLiteral("PROGRAMADOR");

QString TextoUltimaCopia(const QDateTime &momento)
{
    if (!momento.isValid() || nuvex::TareaProgramada::EsFechaCero(momento))
        return QStringLiteral("-");
    return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace

MonitorTareas::MonitorTareas(QString carpetaPrograma, std::shared_ptr<plataforma::Reloj> reloj)
    : m_carpetaPrograma(std::move(carpetaPrograma))
    , m_reloj(std::move(reloj))
{
}

void MonitorTareas::CargarConfiguracion()
{
    auto config = std::make_shared<nuvex::Configuracion>();
    const QString slave
        = Utilidades::AgregarSeparador(m_carpetaPrograma, QLatin1Char('/')) + QStringLiteral("slave.ini");
    const QString rutaMaster = Utilidades::LeerIni(QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), slave);
    config->setArchivoMaster(Utilidades::AgregarSeparador(rutaMaster, QLatin1Char('/')) + QStringLiteral("master.ini"));
    // A load that fails leaves the settings as far as they were read; the
    // monitor needs only the file's name from them.
    config->Cargar();
    m_config = std::move(config);
}

QString MonitorTareas::RutaBD() const
{
    const QString master = m_config ? m_config->ArchivoMaster() : QString();
    const QString carpeta = master.chopped(Utilidades::TextoTrasUltimo(master, QLatin1Char('/')).size());
    return Utilidades::AgregarSeparador(carpeta, QLatin1Char('/')) + QStringLiteral("bqz.mdb");
}

void MonitorTareas::AbrirBD()
{
    const QString ruta = RutaBD();
    if (!QDir::isAbsolutePath(ruta))
        throw dao::ErrorDao(dao::ErrorDao::ArchivoNoEncontrado,
            QStringLiteral("la ruta común no está configurada en slave.ini (\"%1\")").arg(ruta));
    m_bd = dao::Database::Abrir(ruta, true);
    // The window reads on its own thread at every tick: a database another
    // program holds (a long write of the scheduler) fails the read at once,
    // and the next tick tries again.
    m_bd->setEsperaBloqueo(0);
}

QList<MonitorTareas::Fila> MonitorTareas::Consultar() const
{
    QList<Fila> filas;
    if (!m_bd)
        return filas;
    const auto registros
        = m_bd->AbrirRecordset(QStringLiteral("select * from tareas where activa order by fh_ultima_ejecucion desc"));
    const std::shared_ptr<plataforma::Reloj> reloj = m_reloj ? m_reloj : plataforma::Reloj::Actual();
    for (; !registros->Fin(); registros->MoverSiguiente()) {
        nuvex::TareaProgramada tarea;
        tarea.setBD(m_bd);
        tarea.setNombre(registros->Campo(QStringLiteral("nombre")).toString());
        tarea.setReloj([reloj] { return reloj->Ahora(); });
        // A task that does not load still gets its row, with what the object
        // then tells: no last copy and no next one.
        tarea.Cargar();
        Fila fila;
        fila.nombre = tarea.Nombre();
        fila.ultimaCopia = TextoUltimaCopia(tarea.FechaUltimaEjecucion());
        fila.estado = EstaEnEjecucion(fila.nombre) ? TextoEnEjecucion(LeerPorcentaje()) : QStringLiteral("Esperando");
        fila.proximaCopia = tarea.TextoProximaEjecucion(nuvex::TareaProgramada::FechaCero());
        filas.append(fila);
    }
    return filas;
}

bool MonitorTareas::EstaEnEjecucion(const QString &nombre) const
{
    const QString cat
        = Utilidades::LeerIni(Seccion, QStringLiteral("Cat"), m_config ? m_config->ArchivoMaster() : QString());
    // An empty key names no task, not even one without a name.
    return !cat.isEmpty() && cat.toLower() == nombre.toLower();
}

QString MonitorTareas::LeerPorcentaje() const
{
    return Utilidades::LeerIni(Seccion, QStringLiteral("Porcen"), m_config ? m_config->ArchivoMaster() : QString());
}

QString MonitorTareas::TextoEnEjecucion(const QString &porcentaje)
{
    const QString limpio = porcentaje.trimmed();
    if (limpio.isEmpty() || limpio == QLatin1String("0"))
        return QStringLiteral("En ejecución");
    return porcentaje + QStringLiteral(" %");
}
