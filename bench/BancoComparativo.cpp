#include "BancoComparativo.h"

#include "ArbolArchivos.h"
#include "MedidaProceso.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <unistd.h>
#include <vector>

namespace salvix::banco {

namespace {

struct Medida
{
    bool hecha = false;
    bool bien = false;
    double segundos = 0;
    double memoriaMB = 0;
};

struct Herramienta
{
    QString nombre;
    Medida completa;
    Medida sinCambios;
    Medida restauracion;
};

QTextStream &Salida()
{
    static QTextStream s(stdout);
    return s;
}

Medida Medir(const QString &que, const QString &programa, const QStringList &argumentos,
    const QProcessEnvironment &entorno, const QString &carpeta = QString())
{
    // What earlier phases left to write back goes to disk first, outside the
    // measure, so that no program pays for another's writes.
    ::sync();
    const MedidaProceso::Resultado r = MedidaProceso::Ejecutar(programa, argumentos, entorno, carpeta);
    Medida m;
    m.hecha = r.lanzado;
    m.bien = r.lanzado && r.codigo == 0;
    m.segundos = r.segundos;
    m.memoriaMB = r.memoriaMB;
    if (!m.bien)
        Salida() << "  " << que << ": terminó con código " << r.codigo << "\n" << r.salida << "\n";
    Salida().flush();
    return m;
}

QString ClaveAleatoria()
{
    QString clave = QStringLiteral("B");
    for (int i = 0; i < 24; ++i)
        clave += QString::number(QRandomGenerator::system()->bounded(36), 36);
    return clave;
}

bool Vaciar(const QString &carpeta)
{
    QDir d(carpeta);
    if (d.exists() && !d.removeRecursively())
        return false;
    return QDir().mkpath(carpeta);
}

// A file of `mib` MiB that compresses about as ordinary data does: stretches
// of random bytes between stretches of repeated text.
bool CrearGrande(const QString &ruta, qint64 mib)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937_64 azar(20240501);
    QByteArray bloque(1024 * 1024, Qt::Uninitialized);
    const QByteArray texto = QByteArrayLiteral("Registro de movimientos de la cuenta 0001, importe 125,50 EUR. ");
    for (qint64 i = 0; i < mib; ++i) {
        if (i % 2 == 0) {
            for (qsizetype j = 0; j + 8 <= bloque.size(); j += 8) {
                const quint64 v = azar();
                std::memcpy(bloque.data() + j, &v, 8);
            }
        } else {
            for (qsizetype j = 0; j < bloque.size(); ++j)
                bloque[j] = texto[j % texto.size()];
        }
        if (f.write(bloque) != bloque.size())
            return false;
    }
    return f.flush();
}

QString Celda(const Medida &m)
{
    if (!m.hecha)
        return QStringLiteral("-");
    return QStringLiteral("%1 s %2 MB%3")
        .arg(m.segundos, 0, 'f', 2)
        .arg(m.memoriaMB, 0, 'f', 0)
        .arg(m.bien ? QString() : QStringLiteral(" (fallo)"));
}

double Ratio(const Medida &nuestra, const std::vector<const Medida *> &pares)
{
    double mejor = std::numeric_limits<double>::infinity();
    for (const Medida *m : pares) {
        if (m->hecha && m->bien)
            mejor = std::min(mejor, m->segundos);
    }
    if (!nuestra.bien || !std::isfinite(mejor) || mejor <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    return nuestra.segundos / mejor;
}

QString TextoRatio(double r)
{
    return std::isnan(r) ? QStringLiteral("nd") : QString::number(r, 'f', 2);
}

} // namespace

int BancoComparativo::Ejecutar(const Opciones &o)
{
    QTextStream &out = Salida();
    const QDir trabajo(o.trabajo);
    if (!QDir().mkpath(o.trabajo)) {
        out << "No se puede crear la carpeta de trabajo " << o.trabajo << "\n";
        return 2;
    }
    QString origen = QDir(o.origen).absolutePath();
    if (o.grandeMiB > 0) {
        origen = trabajo.filePath(QStringLiteral("origen-grande"));
        Vaciar(origen);
        out << "Creando un archivo de " << o.grandeMiB << " MiB en " << origen << "\n";
        out.flush();
        if (!CrearGrande(QDir(origen).filePath(QStringLiteral("archivo.bin")), o.grandeMiB)) {
            out << "No se pudo crear el archivo grande\n";
            return 2;
        }
    }
    if (!QDir(origen).exists()) {
        out << "La carpeta de origen no existe: " << origen << "\n";
        return 2;
    }

    if (QStandardPaths::findExecutable(QStringLiteral("restic")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("borg")).isEmpty()) {
        out << "Instalando restic y borg...\n";
        out.flush();
        MedidaProceso::Ejecutar(QStringLiteral(SALVIX_INSTALAR_PARES), {}, QProcessEnvironment::systemEnvironment());
    }

    const qint64 bytes = ArbolArchivos::Leer(origen);
    out << "Origen: " << origen << " (" << bytes << " bytes)\n";
    out.flush();

    const QString clave = ClaveAleatoria();
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();

    // --- Salvix ---
    Herramienta salvix {QStringLiteral("salvix"), {}, {}, {}};
    const QString ts = trabajo.filePath(QStringLiteral("salvix"));
    const QString restauradoSalvix = trabajo.filePath(QStringLiteral("restaurado-salvix"));
    Vaciar(ts);
    Vaciar(restauradoSalvix);
    QProcessEnvironment es = base;
    es.insert(QStringLiteral("SALVIX_BANCO_CLAVE"), clave);
    es.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QStringList comun {QStringLiteral("--trabajo"), ts, QStringLiteral("--origen"), origen};
    Medir(QStringLiteral("preparar"), o.programa,
        QStringList {QStringLiteral("--fase"), QStringLiteral("preparar")} + comun, es);
    salvix.completa = Medir(QStringLiteral("salvix completa"), o.programa,
        QStringList {QStringLiteral("--fase"), QStringLiteral("copia")} + comun, es);
    salvix.sinCambios = Medir(QStringLiteral("salvix sin cambios"), o.programa,
        QStringList {QStringLiteral("--fase"), QStringLiteral("copia")} + comun, es);
    salvix.restauracion = Medir(QStringLiteral("salvix restauración"), o.programa,
        QStringList {
            QStringLiteral("--fase"), QStringLiteral("restauracion"), QStringLiteral("--destino"), restauradoSalvix}
            + comun,
        es);
    const ArbolArchivos::Comparacion comparacion = ArbolArchivos::Comparar(origen, restauradoSalvix + origen);
    out << "Verificación de la restauración: "
        << (comparacion.iguales ? QStringLiteral("%1 entradas (archivos, carpetas, enlaces) y %2 bytes idénticos, fechas y permisos incluidos")
                                      .arg(comparacion.archivos)
                                      .arg(comparacion.bytes)
                                : comparacion.diferencia)
        << "\n";

    // --- restic ---
    Herramienta restic {QStringLiteral("restic"), {}, {}, {}};
    const QString tr = trabajo.filePath(QStringLiteral("restic"));
    const QString restauradoRestic = trabajo.filePath(QStringLiteral("restaurado-restic"));
    Vaciar(tr);
    Vaciar(restauradoRestic);
    QProcessEnvironment er = base;
    er.insert(QStringLiteral("RESTIC_REPOSITORY"), QDir(tr).filePath(QStringLiteral("repo")));
    er.insert(QStringLiteral("RESTIC_PASSWORD"), clave);
    er.insert(QStringLiteral("RESTIC_CACHE_DIR"), QDir(tr).filePath(QStringLiteral("cache")));
    if (!QStandardPaths::findExecutable(QStringLiteral("restic")).isEmpty()) {
        Medir(QStringLiteral("restic init"), QStringLiteral("restic"), {QStringLiteral("init")}, er);
        restic.completa = Medir(QStringLiteral("restic completa"), QStringLiteral("restic"),
            {QStringLiteral("backup"), QStringLiteral("--quiet"), origen}, er);
        restic.sinCambios = Medir(QStringLiteral("restic sin cambios"), QStringLiteral("restic"),
            {QStringLiteral("backup"), QStringLiteral("--quiet"), origen}, er);
        restic.restauracion = Medir(QStringLiteral("restic restauración"), QStringLiteral("restic"),
            {QStringLiteral("restore"), QStringLiteral("latest"), QStringLiteral("--target"), restauradoRestic}, er);
    }

    // --- borg ---
    Herramienta borg {QStringLiteral("borg"), {}, {}, {}};
    const QString tb = trabajo.filePath(QStringLiteral("borg"));
    const QString restauradoBorg = trabajo.filePath(QStringLiteral("restaurado-borg"));
    Vaciar(tb);
    Vaciar(restauradoBorg);
    QProcessEnvironment eb = base;
    eb.insert(QStringLiteral("BORG_REPO"), QDir(tb).filePath(QStringLiteral("repo")));
    eb.insert(QStringLiteral("BORG_PASSPHRASE"), clave);
    eb.insert(QStringLiteral("BORG_BASE_DIR"), QDir(tb).filePath(QStringLiteral("base")));
    if (!QStandardPaths::findExecutable(QStringLiteral("borg")).isEmpty()) {
        Medir(QStringLiteral("borg init"), QStringLiteral("borg"),
            {QStringLiteral("init"), QStringLiteral("--encryption=repokey")}, eb);
        borg.completa = Medir(QStringLiteral("borg completa"), QStringLiteral("borg"),
            {QStringLiteral("create"), QStringLiteral("::uno"), origen}, eb);
        borg.sinCambios = Medir(QStringLiteral("borg sin cambios"), QStringLiteral("borg"),
            {QStringLiteral("create"), QStringLiteral("::dos"), origen}, eb);
        borg.restauracion = Medir(QStringLiteral("borg restauración"), QStringLiteral("borg"),
            {QStringLiteral("extract"), QStringLiteral("::dos")}, eb, restauradoBorg);
    }

    out << "\n";
    out << QStringLiteral("%1%2%3%4\n")
               .arg(QStringLiteral("fase"), -16)
               .arg(QStringLiteral("salvix"), -24)
               .arg(QStringLiteral("restic"), -24)
               .arg(QStringLiteral("borg"), -24);
    const struct
    {
        const char *nombre;
        Medida Herramienta::*medida;
    } fases[] = {{"completa", &Herramienta::completa}, {"sin_cambios", &Herramienta::sinCambios},
        {"restauracion", &Herramienta::restauracion}};
    for (const auto &f : fases) {
        out << QStringLiteral("%1%2%3%4\n")
                   .arg(QLatin1String(f.nombre), -16)
                   .arg(Celda(salvix.*f.medida), -24)
                   .arg(Celda(restic.*f.medida), -24)
                   .arg(Celda(borg.*f.medida), -24);
    }
    const double memoria
        = std::max({salvix.completa.memoriaMB, salvix.sinCambios.memoriaMB, salvix.restauracion.memoriaMB});
    const bool verificado = comparacion.iguales && salvix.restauracion.bien;
    out << "ratios: completa=" << TextoRatio(Ratio(salvix.completa, {&restic.completa, &borg.completa}))
        << " sin_cambios=" << TextoRatio(Ratio(salvix.sinCambios, {&restic.sinCambios, &borg.sinCambios}))
        << " restauracion=" << TextoRatio(Ratio(salvix.restauracion, {&restic.restauracion, &borg.restauracion}))
        << " memoria_mb=" << QString::number(memoria, 'f', 0) << " verificado=" << (verificado ? "si" : "no") << "\n";
    out.flush();
    return verificado ? 0 : 1;
}

} // namespace salvix::banco
