/*
 * Registers a default SQLite VFS that wraps the one in use before and can refuse writes on demand.
 * SQLite calls Abrir for each file; it opens the real file in the same block of memory and
 * installs the wrapper's method table. Later calls on the file reach the real one through Real(),
 * and only Escribir looks at the switch. Calls on the VFS itself find the wrapped one through
 * `pAppData`. The switch and the counter belong to the DiscoLlenoSqlite object and are shared by
 * pointer, so the object must outlive every file opened through it.
 */
#include "DiscoLlenoSqlite.h"

#include <sqlite3.h>

#include <string_view>

namespace salvix::test {

// The layer: a VFS whose files hold the usual VFS's file right after their
// own header, every call passed on to it.
struct DiscoLlenoSqlite::Capa
{
    sqlite3_vfs vfs {};
    sqlite3_io_methods metodos {};
    // The VFS that was the default when the object was made; it is borrowed, not owned.
    sqlite3_vfs *usual = nullptr;
    std::string carpeta;
    // Points into the owning object, which cannot be copied, so the address holds for its whole
    // life.
    std::atomic<bool> *lleno = nullptr;
    std::atomic<int> *rechazadas = nullptr;
};

namespace {

// Header of each open file. SQLite allocates the block and sees only a `sqlite3_file`, so `base`
// must stay the first member for the casts to hold.
struct Archivo
{
    sqlite3_file base;
    DiscoLlenoSqlite::Capa *capa;
    sqlite3_file *real;
    // Decided once, at open, from the file's name; the switch itself is read again at each write.
    bool llenable;
};

sqlite3_file *Real(sqlite3_file *f)
{
    return reinterpret_cast<Archivo *>(f)->real;
}

int Cerrar(sqlite3_file *f)
{
    // Closes the inner file only: the memory of both belongs to SQLite.
    return Real(f)->pMethods->xClose(Real(f));
}
int Leer(sqlite3_file *f, void *datos, int n, sqlite3_int64 desde)
{
    return Real(f)->pMethods->xRead(Real(f), datos, n, desde);
}
int Escribir(sqlite3_file *f, const void *datos, int n, sqlite3_int64 desde)
{
    const Archivo *archivo = reinterpret_cast<Archivo *>(f);
    const DiscoLlenoSqlite::Capa *capa = archivo->capa;
    // Turning the switch affects files that are already open. A refused write never reaches the
    // real file, so no part of it is stored; truncating, syncing and deleting still go through.
    if (archivo->llenable && *capa->lleno) {
        ++*capa->rechazadas;
        return SQLITE_FULL;
    }
    return Real(f)->pMethods->xWrite(Real(f), datos, n, desde);
}
int Truncar(sqlite3_file *f, sqlite3_int64 n)
{
    return Real(f)->pMethods->xTruncate(Real(f), n);
}
int Sincronizar(sqlite3_file *f, int banderas)
{
    return Real(f)->pMethods->xSync(Real(f), banderas);
}
int Tamano(sqlite3_file *f, sqlite3_int64 *n)
{
    return Real(f)->pMethods->xFileSize(Real(f), n);
}
int Bloquear(sqlite3_file *f, int nivel)
{
    return Real(f)->pMethods->xLock(Real(f), nivel);
}
int Desbloquear(sqlite3_file *f, int nivel)
{
    return Real(f)->pMethods->xUnlock(Real(f), nivel);
}
int Reservado(sqlite3_file *f, int *hay)
{
    return Real(f)->pMethods->xCheckReservedLock(Real(f), hay);
}
int Control(sqlite3_file *f, int op, void *arg)
{
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int Sector(sqlite3_file *f)
{
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int Caracteristicas(sqlite3_file *f)
{
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file *f, int region, int tamano, int extender, void volatile **p)
{
    return Real(f)->pMethods->xShmMap(Real(f), region, tamano, extender, p);
}
int ShmLock(sqlite3_file *f, int desde, int n, int banderas)
{
    return Real(f)->pMethods->xShmLock(Real(f), desde, n, banderas);
}
void ShmBarrier(sqlite3_file *f)
{
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file *f, int borrar)
{
    return Real(f)->pMethods->xShmUnmap(Real(f), borrar);
}
int Fetch(sqlite3_file *f, sqlite3_int64 desde, int n, void **p)
{
    return Real(f)->pMethods->xFetch(Real(f), desde, n, p);
}
int Unfetch(sqlite3_file *f, sqlite3_int64 desde, void *p)
{
    return Real(f)->pMethods->xUnfetch(Real(f), desde, p);
}

int Abrir(sqlite3_vfs *vfs, const char *nombre, sqlite3_file *f, int banderas, int *salida)
{
    auto *capa = static_cast<DiscoLlenoSqlite::Capa *>(vfs->pAppData);
    auto *archivo = reinterpret_cast<Archivo *>(f);
    archivo->capa = capa;
    // The real file starts just past the header, in the extra space that `szOsFile` asks for.
    archivo->real = reinterpret_cast<sqlite3_file *>(archivo + 1);
    // Cleared first, so that an open that fails without setting the methods is not taken below for
    // an open file.
    archivo->real->pMethods = nullptr;
    // A plain text prefix test on the name SQLite passes. SQLite gives temporary files a null
    // name, so those can be filled only when `carpeta` is empty.
    archivo->llenable = capa->carpeta.empty() || (nombre && std::string_view(nombre).starts_with(capa->carpeta));
    const int codigo = capa->usual->xOpen(capa->usual, nombre, archivo->real, banderas, salida);
    // SQLite closes a file only when its methods are set.
    archivo->base.pMethods = archivo->real->pMethods ? &capa->metodos : nullptr;
    return codigo;
}

// The rest of the VFS is the usual one's.
int Borrar(sqlite3_vfs *vfs, const char *nombre, int sincronizar)
{
    sqlite3_vfs *u = static_cast<DiscoLlenoSqlite::Capa *>(vfs->pAppData)->usual;
    return u->xDelete(u, nombre, sincronizar);
}
int Acceso(sqlite3_vfs *vfs, const char *nombre, int banderas, int *salida)
{
    sqlite3_vfs *u = static_cast<DiscoLlenoSqlite::Capa *>(vfs->pAppData)->usual;
    return u->xAccess(u, nombre, banderas, salida);
}
int Completa(sqlite3_vfs *vfs, const char *nombre, int n, char *salida)
{
    sqlite3_vfs *u = static_cast<DiscoLlenoSqlite::Capa *>(vfs->pAppData)->usual;
    return u->xFullPathname(u, nombre, n, salida);
}
int Azar(sqlite3_vfs *vfs, int n, char *salida)
{
    sqlite3_vfs *u = static_cast<DiscoLlenoSqlite::Capa *>(vfs->pAppData)->usual;
    return u->xRandomness(u, n, salida);
}
int Dormir(sqlite3_vfs *vfs, int micro)
{
    sqlite3_vfs *u = static_cast<DiscoLlenoSqlite::Capa *>(vfs->pAppData)->usual;
    return u->xSleep(u, micro);
}
int Hora(sqlite3_vfs *vfs, double *salida)
{
    sqlite3_vfs *u = static_cast<DiscoLlenoSqlite::Capa *>(vfs->pAppData)->usual;
    return u->xCurrentTime(u, salida);
}
int UltimoError(sqlite3_vfs *vfs, int n, char *salida)
{
    sqlite3_vfs *u = static_cast<DiscoLlenoSqlite::Capa *>(vfs->pAppData)->usual;
    // The wrapped VFS may leave this method null, so 0 is answered in its place.
    return u->xGetLastError ? u->xGetLastError(u, n, salida) : 0;
}
int HoraEntera(sqlite3_vfs *vfs, sqlite3_int64 *salida)
{
    sqlite3_vfs *u = static_cast<DiscoLlenoSqlite::Capa *>(vfs->pAppData)->usual;
    return u->xCurrentTimeInt64(u, salida);
}

} // namespace

DiscoLlenoSqlite::DiscoLlenoSqlite(std::string carpeta)
    : m_capa(std::make_unique<Capa>())
{
    // Registers the built-in VFSs if nothing has used SQLite yet; otherwise the lookup below could
    // find none.
    sqlite3_initialize();
    Capa &c = *m_capa;
    c.carpeta = std::move(carpeta);
    // Must come before the registration below, or the layer would find itself and call itself
    // without end.
    c.usual = sqlite3_vfs_find(nullptr);
    c.lleno = &m_lleno;
    c.rechazadas = &m_rechazadas;
    c.vfs.iVersion = 2;
    // Room for both files in one block: with a header of 32 bytes and a usual file of 120, SQLite
    // allocates 152 and the real file starts at byte 32.
    c.vfs.szOsFile = int(sizeof(Archivo)) + c.usual->szOsFile;
    c.vfs.mxPathname = c.usual->mxPathname;
    c.vfs.zName = "salvix-disco-lleno";
    c.vfs.pAppData = m_capa.get();
    c.vfs.xOpen = Abrir;
    c.vfs.xDelete = Borrar;
    c.vfs.xAccess = Acceso;
    c.vfs.xFullPathname = Completa;
    c.vfs.xRandomness = Azar;
    c.vfs.xSleep = Dormir;
    c.vfs.xCurrentTime = Hora;
    c.vfs.xGetLastError = UltimoError;
    c.vfs.xCurrentTimeInt64 = HoraEntera;
    // Version 3 tells SQLite that the shared-memory and fetch methods exist. They are forwarded
    // without a check, so the usual VFS's files must have them too.
    c.metodos.iVersion = 3;
    c.metodos.xClose = Cerrar;
    c.metodos.xRead = Leer;
    c.metodos.xWrite = Escribir;
    c.metodos.xTruncate = Truncar;
    c.metodos.xSync = Sincronizar;
    c.metodos.xFileSize = Tamano;
    c.metodos.xLock = Bloquear;
    c.metodos.xUnlock = Desbloquear;
    c.metodos.xCheckReservedLock = Reservado;
    c.metodos.xFileControl = Control;
    c.metodos.xSectorSize = Sector;
    c.metodos.xDeviceCharacteristics = Caracteristicas;
    c.metodos.xShmMap = ShmMap;
    c.metodos.xShmLock = ShmLock;
    c.metodos.xShmBarrier = ShmBarrier;
    c.metodos.xShmUnmap = ShmUnmap;
    c.metodos.xFetch = Fetch;
    c.metodos.xUnfetch = Unfetch;
    // The 1 makes it the default, so connections that name no VFS pass through it.
    sqlite3_vfs_register(&c.vfs, 1);
}

DiscoLlenoSqlite::~DiscoLlenoSqlite()
{
    // Runs before `m_capa` is destroyed, so SQLite never keeps a pointer to a freed VFS.
    sqlite3_vfs_unregister(&m_capa->vfs);
}

} // namespace salvix::test
