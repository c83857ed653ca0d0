#include "nuvex/motor/LectorPequenos.h"

#include "nuvex/datos/AperturaLectura.h"
#include "nuvex/motor/ComunTrabajos.h"

#include <cerrno>
#include <unistd.h>

namespace nuvex {

namespace {

// A group goes to the readers at this many files or bytes: enough to make
// the wake of a reader and the group's buffer cheap per file, few enough
// that every reader has groups to read.
constexpr std::size_t kArchivosPorGrupo = 32;
constexpr qint64 kBytesPorGrupo = 256 * 1024;

} // namespace

LectorPequenos::LectorPequenos(int hilos, qint64 presupuesto)
    : m_presupuesto(presupuesto)
    , m_lectores(hilos)
{
}

LectorPequenos::~LectorPequenos() = default;

bool LectorPequenos::Pedir(const QString &ruta, qint64 tamano)
{
    if (m_archivos > 0 && m_pendientes + tamano > m_presupuesto) {
        Soltar();
        return false;
    }
    if (m_grupos.empty() || m_grupos.back()->encargado)
        m_grupos.push_back(std::make_unique<Grupo>());
    Grupo &grupo = *m_grupos.back();
    Archivo archivo;
    archivo.ruta = ruta;
    archivo.tamano = tamano;
    grupo.archivos.push_back(std::move(archivo));
    grupo.tamano += tamano;
    m_pendientes += tamano;
    ++m_archivos;
    if (grupo.archivos.size() >= kArchivosPorGrupo || grupo.tamano >= kBytesPorGrupo)
        Encargar(grupo);
    return true;
}

void LectorPequenos::Soltar()
{
    if (!m_grupos.empty() && !m_grupos.back()->encargado)
        Encargar(*m_grupos.back());
}

void LectorPequenos::Encargar(Grupo &grupo)
{
    Grupo *g = &grupo;
    grupo.encargado = true;
    grupo.hecho = m_lectores.Encargar([g] {
        // One byte more than the walk saw of each: a file that grew since
        // is read whole, in most cases without growing the buffer.
        g->datos.reserve(qsizetype(g->tamano) + qsizetype(g->archivos.size()));
        for (Archivo &a : g->archivos) {
            a.inicio = g->datos.size();
            a.estado = Leer(a.ruta, a.tamano, &g->datos, &a.motivo);
            a.longitud = g->datos.size() - a.inicio;
        }
    });
}

LectorPequenos::Leido LectorPequenos::Tomar()
{
    // The group taken from last is done with once its last file was taken:
    // the view handed out of it lasted until now.
    while (m_grupos.front()->siguiente == m_grupos.front()->archivos.size())
        m_grupos.pop_front();
    Grupo &grupo = *m_grupos.front();
    if (grupo.siguiente == 0) {
        if (!grupo.encargado)
            Encargar(grupo);
        grupo.hecho.get();
    }
    Archivo &a = grupo.archivos[grupo.siguiente++];
    m_pendientes -= a.tamano;
    --m_archivos;
    Leido leido;
    leido.ruta = std::move(a.ruta);
    leido.estado = a.estado;
    leido.motivo = std::move(a.motivo);
    leido.datos = QByteArrayView(grupo.datos).sliced(a.inicio, a.longitud);
    return leido;
}

LectorPequenos::Estado LectorPequenos::Leer(const QString &ruta, qint64 limite, QByteArray *destino, QString *motivo)
{
    const AperturaLectura::Resultado apertura = AperturaLectura::Abrir(ruta);
    if (apertura.estado != AperturaLectura::Estado::Abierto) {
        *motivo = apertura.motivo;
        return apertura.estado == AperturaLectura::Estado::NoRegular ? Estado::NoRegular : Estado::Fallo;
    }
    const int fd = apertura.fd;
    const qsizetype desde = destino->size();
    // One byte more than the walk saw: a file that grew since is read whole.
    destino->resize(desde + limite + 1);
    qint64 hechos = 0;
    for (;;) {
        if (desde + hechos == destino->size())
            destino->resize(desde + 2 * (destino->size() - desde));
        const ssize_t n = ::read(fd, destino->data() + desde + hechos, size_t(destino->size() - desde - hechos));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *motivo = QStringLiteral("no se puede leer: %1").arg(ComunTrabajos::Sistema(errno));
            ::close(fd);
            destino->truncate(desde);
            return Estado::Fallo;
        }
        if (n == 0)
            break;
        hechos += n;
    }
    ::close(fd);
    destino->truncate(desde + hechos);
    return Estado::Leido;
}

} // namespace nuvex
