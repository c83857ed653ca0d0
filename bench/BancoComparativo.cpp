/*
 * Times three backup tools through the same phases and prints a table and a line of ratios.
 * Salvix, Restic and Borg each fill a Herramienta with commands, environment and folders;
 * PrimerasFases and FaseCambios run them through MedirFase and store the measures in the same
 * object, from which Ejecutar builds its output. Order matters: the source is read into the cache
 * first, our restore is compared before FaseCambios edits the source, and repository sizes are
 * taken after the last backup. A failed phase does not stop the run; it is marked in its cell and
 * left out of the time ratios.
 */
#include "BancoComparativo.h"

#include "ArbolArchivos.h"
#include "CambiosConjunto.h"
#include "MedidaProceso.h"
#include "RecorridoArbol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <vector>

namespace salvix::banco {

namespace {

// The seed of the `cambios` edits, the same run after run.
constexpr quint64 SemillaCambios = 20240503;

// The default value stands for a phase that did not run. hecha says that the program started and
// bien that it also ended with code 0, so bien implies hecha.
struct Medida
{
    bool hecha = false;
    bool bien = false;
    double segundos = 0;
    double memoriaMB = 0;
};

// How one tool is driven: the program and environment of each phase. An empty
// program list means the tool is not there.
struct Herramienta
{
    QString nombre;
    QString programa;
    QProcessEnvironment entorno;
    QString repositorio; // the folder whose size is the tool's stored bytes
    QString restaurado; // the restore's target folder
    // Commands run in turn before the first backup; each list on the next line is a single
    // command.
    QList<QStringList> preparar;
    QStringList completa, sinCambios, restauracion, cambios;
    bool restaurarDentro = false; // the restore runs inside `restaurado`
    // Decides whether the tool runs: without it PrimerasFases returns at once and FaseCambios
    // passes the tool over, so its measures keep hecha = false and print as "-".
    bool disponible = false;

    Medida mCompleta, mSinCambios, mRestauracion, mCambios;
    // Stays at -1 until Ejecutar sizes the repository; CeldaAlmacen prints that as "-" and Ratio
    // skips it.
    qint64 almacen = -1;
};

// One shared stream, so that a single buffer keeps the text of the different phases in order.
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

// fase only labels the message of a failed run; fromUtf8 is needed for names with accents, such as
// "restauración". An empty folder is passed unless the command has to start inside restaurado.
Medida MedirFase(const Herramienta &h, const char *fase, const QStringList &argumentos, bool enRestaurado = false)
{
    return Medir(h.nombre + QLatin1Char(' ') + QString::fromUtf8(fase), h.programa, argumentos, h.entorno,
        enRestaurado ? h.restaurado : QString());
}

// A new password for each run, shared by the three tools: a B and 24 base-36 digits from the
// system's random source, about 124 bits (24 x 5.17). It reaches the tools through their
// environment and not as an argument.
QString ClaveAleatoria()
{
    QString clave = QStringLiteral("B");
    for (int i = 0; i < 24; ++i)
        clave += QString::number(QRandomGenerator::system()->bounded(36), 36);
    return clave;
}

// mkpath is tried only after Borrar reports success, so a new folder is not laid over a tree that
// could not be removed.
bool Vaciar(const QString &carpeta)
{
    return RecorridoArbol::Borrar(AT_FDCWD, QFile::encodeName(carpeta).constData()) && QDir().mkpath(carpeta);
}

// A failed run keeps its figures but is marked: 12.5 seconds and 410 MB give "12.50 s 410 MB
// (fallo)".
QString Celda(const Medida &m)
{
    if (!m.hecha)
        return QStringLiteral("-");
    return QStringLiteral("%1 s %2 MB%3")
        .arg(m.segundos, 0, 'f', 2)
        .arg(m.memoriaMB, 0, 'f', 0)
        .arg(m.bien ? QString() : QStringLiteral(" (fallo)"));
}

// A megabyte here is a million bytes: 1234500000 gives "1234.5 MB".
QString CeldaAlmacen(qint64 bytes)
{
    return bytes < 0 ? QStringLiteral("-") : QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
}

// Divides our value by the smallest positive peer value, so above 1 means that we are slower or
// larger: 12 against peers of 10 and 15 gives 12 / 10 = 1.2. Values of 0 or less, such as an
// almacen of -1, are skipped. With no peer left mejor stays infinite and the answer is NaN, as it
// is when our own figure is not good.
double Ratio(double nuestro, bool bien, const std::vector<double> &pares)
{
    double mejor = std::numeric_limits<double>::infinity();
    for (const double v : pares) {
        if (v > 0)
            mejor = std::min(mejor, v);
    }
    if (!bien || !std::isfinite(mejor))
        return std::numeric_limits<double>::quiet_NaN();
    return nuestro / mejor;
}

// The member pointer picks the phase, so one function serves the four. Failed peer runs are left
// out here, since a tool that stopped early would otherwise look the fastest.
double RatioFase(const Herramienta &nuestra, const std::vector<Herramienta> &pares, Medida Herramienta::*fase)
{
    std::vector<double> tiempos;
    for (const Herramienta &h : pares) {
        if ((h.*fase).bien)
            tiempos.push_back((h.*fase).segundos);
    }
    return Ratio((nuestra.*fase).segundos, (nuestra.*fase).bien, tiempos);
}

QString TextoRatio(double r)
{
    return std::isnan(r) ? QStringLiteral("nd") : QString::number(r, 'f', 2);
}

// The three backups share one command, because what differs between them is the state of the
// repository and of the source, not the arguments.
Herramienta Salvix(const QString &trabajo, const QString &programa, const QString &origen, const QString &clave)
{
    const QDir t(trabajo);
    Herramienta h;
    h.nombre = QStringLiteral("salvix");
    h.programa = programa;
    h.disponible = true;
    const QString carpeta = t.filePath(QStringLiteral("salvix"));
    h.repositorio = QDir(carpeta).filePath(QStringLiteral("repositorio"));
    h.restaurado = t.filePath(QStringLiteral("restaurado-salvix"));
    h.entorno = QProcessEnvironment::systemEnvironment();
    h.entorno.insert(QStringLiteral("SALVIX_BANCO_CLAVE"), clave);
    // The offscreen platform lets a Qt program run without a display. FaseMonitores passes this
    // same environment on.
    h.entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QStringList comun {QStringLiteral("--trabajo"), carpeta, QStringLiteral("--origen"), origen};
    const QStringList copia = QStringList {QStringLiteral("--fase"), QStringLiteral("copia")} + comun;
    h.preparar = {QStringList {QStringLiteral("--fase"), QStringLiteral("preparar")} + comun};
    h.completa = h.sinCambios = h.cambios = copia;
    h.restauracion = QStringList {QStringLiteral("--fase"), QStringLiteral("restauracion"), QStringLiteral("--destino"),
                         h.restaurado}
        + comun;
    return h;
}

// A peer program: its own folder in the work folder, with its repository in
// repo/ and its restore in restaurado-<nombre>.
Herramienta Par(const QString &nombre, const QString &trabajo)
{
    const QDir t(trabajo);
    Herramienta h;
    h.nombre = nombre;
    h.programa = nombre;
    // Looked up when the object is made, so the peers have to be installed before Ejecutar builds
    // its list.
    h.disponible = !QStandardPaths::findExecutable(h.programa).isEmpty();
    h.repositorio = QDir(t.filePath(nombre)).filePath(QStringLiteral("repo"));
    h.restaurado = t.filePath(QStringLiteral("restaurado-") + nombre);
    h.entorno = QProcessEnvironment::systemEnvironment();
    return h;
}

Herramienta Restic(const QString &trabajo, const QString &origen, const QString &clave)
{
    Herramienta h = Par(QStringLiteral("restic"), trabajo);
    h.entorno.insert(QStringLiteral("RESTIC_REPOSITORY"), h.repositorio);
    h.entorno.insert(QStringLiteral("RESTIC_PASSWORD"), clave);
    // The cache lies in the tool's own folder, which PrimerasFases empties, so the full backup
    // gains nothing from an earlier run. It is beside repo/ and not in it, which keeps it out of
    // the stored size.
    h.entorno.insert(QStringLiteral("RESTIC_CACHE_DIR"), QDir(trabajo).filePath(QStringLiteral("restic/cache")));
    h.preparar = {{QStringLiteral("init")}};
    h.completa = h.sinCambios = h.cambios = QStringList {QStringLiteral("backup"), QStringLiteral("--quiet"), origen};
    h.restauracion
        = QStringList {QStringLiteral("restore"), QStringLiteral("latest"), QStringLiteral("--target"), h.restaurado};
    return h;
}

Herramienta Borg(const QString &trabajo, const QString &origen, const QString &clave)
{
    Herramienta h = Par(QStringLiteral("borg"), trabajo);
    h.entorno.insert(QStringLiteral("BORG_REPO"), h.repositorio);
    h.entorno.insert(QStringLiteral("BORG_PASSPHRASE"), clave);
    h.entorno.insert(QStringLiteral("BORG_BASE_DIR"), QDir(trabajo).filePath(QStringLiteral("borg/base")));
    h.preparar = {{QStringLiteral("init"), QStringLiteral("--encryption=repokey")}};
    // Archive names must be unique within a Borg repository, hence one for each backup. The empty
    // part before "::" leaves the repository to BORG_REPO.
    h.completa = QStringList {QStringLiteral("create"), QStringLiteral("::uno"), origen};
    h.sinCambios = QStringList {QStringLiteral("create"), QStringLiteral("::dos"), origen};
    h.cambios = QStringList {QStringLiteral("create"), QStringLiteral("::tres"), origen};
    h.restauracion = QStringList {QStringLiteral("extract"), QStringLiteral("::dos")};
    // borg extract writes into the current folder, so this phase has to start inside restaurado.
    h.restaurarDentro = true;
    return h;
}

// Runs the phases in the order that gives them their meaning: "sin cambios" needs the repository
// that "completa" filled, and the restore reads the latest backup. The restore folder lies outside
// the tool's own, so it is emptied separately.
void PrimerasFases(Herramienta &h, const QString &trabajo)
{
    if (!h.disponible)
        return;
    Vaciar(QDir(trabajo).filePath(h.nombre));
    Vaciar(h.restaurado);
    // The measures of the preparation are dropped; a failure shows only through the message that
    // Medir prints.
    for (const QStringList &p : h.preparar)
        MedirFase(h, "preparar", p);
    h.mCompleta = MedirFase(h, "completa", h.completa);
    h.mSinCambios = MedirFase(h, "sin cambios", h.sinCambios);
    h.mRestauracion = MedirFase(h, "restauración", h.restauracion, h.restaurarDentro);
}

// Edits the set, backs it up with every tool and undoes the edits; false
// when the set could not be edited or put back. A set whose edit stopped
// half-way stays marked as unfinished, so the next run makes it again.
bool FaseCambios(std::vector<Herramienta> &herramientas, const ConjuntoDatos &conjunto)
{
    QTextStream &out = Salida();
    CambiosConjunto cambios;
    QString error;
    // Invalidar has to succeed before the first edit, so that a run cut short cannot leave an
    // edited set that passes for a finished one. The && keeps Aplicar from running without that
    // mark.
    const bool aplicados = conjunto.Invalidar() && cambios.Aplicar(conjunto.Carpeta(), SemillaCambios, &error);
    if (!aplicados) {
        out << "No se pudieron hacer los cambios: " << error << "\n";
    } else {
        out << "Cambios: " << cambios.Archivos() << " archivos, " << cambios.Bytes() << " bytes\n";
        out.flush();
        for (Herramienta &h : herramientas) {
            // A tool without a good full backup is left out, since it would not be timing a backup
            // of the changes alone.
            if (h.disponible && h.mCompleta.bien)
                h.mCambios = MedirFase(h, "cambios", h.cambios);
        }
    }
    // Called after a failed Aplicar too, as some files may have been edited before it stopped.
    if (!cambios.Deshacer(&error)) {
        out << "No se pudieron deshacer los cambios (el conjunto se creará de nuevo): " << error << "\n";
        return false;
    }
    // The set is confirmed again only when the edits were both applied in full and undone;
    // otherwise the && skips Confirmar and the mark stays.
    return aplicados && conjunto.Confirmar();
}

// The backup and the restore through the monitors beside the engine alone,
// run by their own program beside this one: prints its figures and answers
// the larger of its two ratios ("nd" without them).
QString FaseMonitores(const Herramienta &salvix, const QString &trabajo, const QString &programa, const QString &origen)
{
    QTextStream &out = Salida();
    const QString monitores = QFileInfo(programa).dir().filePath(QStringLiteral("salvix-bench-monitor"));
    if (!QFileInfo::exists(monitores)) {
        out << "Monitores: falta " << monitores << "\n";
        return QStringLiteral("nd");
    }
    const QString carpeta = QDir(trabajo).filePath(QStringLiteral("salvix-monitores"));
    Vaciar(carpeta);
    ::sync();
    const MedidaProceso::Resultado r = MedidaProceso::Ejecutar(
        monitores, {QStringLiteral("--trabajo"), carpeta, QStringLiteral("--origen"), origen}, salvix.entorno);
    QString ratio = QStringLiteral("nd");
    for (const QString &linea : r.salida.split(QLatin1Char('\n'))) {
        if (linea.startsWith(QLatin1String("copia:")) || linea.startsWith(QLatin1String("restauracion:"))
            || linea.startsWith(QLatin1String("monitor:")))
            out << "Monitores, " << linea << "\n";
        // The leading space tells the field from the "monitor:" that opens the line, and 9 is the
        // length of " monitor=". From "monitor: copia=1.10 restauracion=1.05 monitor=1.10
        // cancelacion=0.42" the part up to the next space is taken, "1.10".
        const qsizetype en = linea.indexOf(QLatin1String(" monitor="));
        if (linea.startsWith(QLatin1String("monitor:")) && en >= 0)
            ratio = linea.mid(en + 9).section(QLatin1Char(' '), 0, 0);
    }
    // A failure code does not discard the ratio read above: that program also ends with 1 when
    // only its cancel time is missing.
    if (!r.lanzado || r.codigo != 0)
        out << "  monitores: terminó con código " << r.codigo << "\n" << r.salida << "\n";
    out.flush();
    Vaciar(carpeta);
    return ratio;
}

} // namespace

// Answers 0 when our restore matched and the set was edited and put back, 1 when either failed,
// and 2 when the work folder or the data set could not be prepared. Peer failures and poor ratios
// leave the code as it is.
int BancoComparativo::Ejecutar(const Opciones &o)
{
    QTextStream &out = Salida();
    if (!QDir().mkpath(o.trabajo)) {
        out << "No se puede crear la carpeta de trabajo " << o.trabajo << "\n";
        return 2;
    }
    // Made absolute because the Borg restore starts in another folder, where a relative repository
    // path would point elsewhere.
    const QString trabajo = QDir(o.trabajo).absolutePath();
    ConjuntoDatos conjunto(o.conjunto, o.datos);
    out << "Preparando el conjunto " << o.conjunto.Descripcion() << " en " << conjunto.Carpeta() << "\n";
    out.flush();
    bool reutilizado = false;
    QString error;
    if (!conjunto.Preparar(&reutilizado, &error)) {
        out << "No se pudo preparar el conjunto: " << error << "\n";
        return 2;
    }
    if (reutilizado)
        out << "  (ya estaba hecho: se reutiliza)\n";
    const QString origen = conjunto.Carpeta();

    if (QStandardPaths::findExecutable(QStringLiteral("restic")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("borg")).isEmpty()) {
        out << "Instalando restic y borg...\n";
        out.flush();
        // The outcome is not tested here: Par looks for the programs again, and a peer that is
        // still absent leaves its cells as "-".
        MedidaProceso::Ejecutar(QStringLiteral(SALVIX_INSTALAR_PARES), {}, QProcessEnvironment::systemEnvironment());
    }

    // Has to come before the first timed phase, or the tool that runs first would alone pay for
    // reading the source from disk.
    const qint64 bytes = ArbolArchivos::Leer(origen);
    out << "Origen: " << origen << " (" << bytes << " bytes)\n";
    out.flush();

    const QString clave = ClaveAleatoria();
    std::vector<Herramienta> herramientas {
        Salvix(trabajo, o.programa, origen, clave), Restic(trabajo, origen, clave), Borg(trabajo, origen, clave)};
    // Refers into the vector, so herramientas must not grow or be reordered from here on.
    Herramienta &salvix = herramientas.front();

    PrimerasFases(salvix, trabajo);
    // The restored tree keeps the source's whole path below its target: with the source at /d/set,
    // the copy is looked for in restaurado-salvix/d/set. The comparison must come before
    // FaseCambios, which alters the source.
    const ArbolArchivos::Comparacion comparacion = ArbolArchivos::Comparar(origen, salvix.restaurado + origen);
    if (comparacion.iguales) {
        out << QStringLiteral("Verificación de la restauración: idénticos %1 archivos (%2 bytes, fechas incluidas), "
                              "%3 carpetas, %4 enlaces y %5 especiales")
                   .arg(comparacion.archivos)
                   .arg(comparacion.bytes)
                   .arg(comparacion.carpetas)
                   .arg(comparacion.enlaces)
                   .arg(comparacion.otros)
            << "\n";
    } else {
        out << "Verificación de la restauración: " << comparacion.numeroDiferencias << " diferencias\n";
        for (const QString &d : comparacion.diferencias)
            out << "  " << d << "\n";
        if (comparacion.numeroDiferencias > comparacion.diferencias.size())
            out << "  ...\n";
    }
    out.flush();
    for (size_t i = 1; i < herramientas.size(); ++i)
        PrimerasFases(herramientas[i], trabajo);

    const bool cambiado = FaseCambios(herramientas, conjunto);
    const QString monitor = FaseMonitores(salvix, trabajo, o.programa, origen);
    // Sized after the changes phase, so the figure covers the full, the unchanged and the edited
    // backup together.
    for (Herramienta &h : herramientas) {
        if (h.disponible && h.mCompleta.bien)
            h.almacen = ArbolArchivos::Tamano(h.repositorio);
    }

    out << "\n";
    out << QStringLiteral("%1%2%3%4\n")
               .arg(QStringLiteral("fase"), -16)
               .arg(QStringLiteral("salvix"), -24)
               .arg(QStringLiteral("restic"), -24)
               .arg(QStringLiteral("borg"), -24);
    // Pairs each row's label with the measure it shows, so that a new phase needs one more entry
    // here and no more table code.
    const struct
    {
        const char *nombre;
        Medida Herramienta::*medida;
    } fases[] = {{"completa", &Herramienta::mCompleta}, {"sin_cambios", &Herramienta::mSinCambios},
        {"restauracion", &Herramienta::mRestauracion}, {"cambios", &Herramienta::mCambios}};
    for (const auto &f : fases) {
        out << QStringLiteral("%1").arg(QLatin1String(f.nombre), -16);
        for (const Herramienta &h : herramientas)
            out << QStringLiteral("%1").arg(Celda(h.*f.medida), -24);
        out << "\n";
    }
    out << QStringLiteral("%1").arg(QStringLiteral("almacen"), -16);
    for (const Herramienta &h : herramientas)
        out << QStringLiteral("%1").arg(CeldaAlmacen(h.almacen), -24);
    out << "\n";

    // These are copies, so they must be made after the measures and almacen are filled in.
    const std::vector<Herramienta> pares(herramientas.begin() + 1, herramientas.end());
    // A phase that did not run counts as 0 and cannot be the largest.
    const double memoria = std::max({salvix.mCompleta.memoriaMB, salvix.mSinCambios.memoriaMB,
        salvix.mRestauracion.memoriaMB, salvix.mCambios.memoriaMB});
    std::vector<double> almacenes;
    for (const Herramienta &h : pares)
        almacenes.push_back(double(h.almacen));
    // A matching tree is not enough: the restore must also have ended with code 0.
    const bool verificado = comparacion.iguales && salvix.mRestauracion.bien;
    out << "ratios: completa=" << TextoRatio(RatioFase(salvix, pares, &Herramienta::mCompleta))
        << " sin_cambios=" << TextoRatio(RatioFase(salvix, pares, &Herramienta::mSinCambios))
        << " restauracion=" << TextoRatio(RatioFase(salvix, pares, &Herramienta::mRestauracion))
        << " cambios=" << TextoRatio(RatioFase(salvix, pares, &Herramienta::mCambios))
        << " memoria_mb=" << QString::number(memoria, 'f', 0)
        << " almacen=" << TextoRatio(Ratio(double(salvix.almacen), salvix.almacen >= 0, almacenes))
        << " monitor=" << monitor << " verificado=" << (verificado ? "si" : "no") << "\n";
    out.flush();
    return verificado && cambiado ? 0 : 1;
}

} // namespace salvix::banco
