/*
 * Answers which mount, server and kind of file system a path belongs to. The mount table is read
 * and parsed into Montaje entries when a question needs it; MontajeDe resolves the links of the
 * path and picks the entry that holds it, and the network, server and virtual checks build on that
 * choice. Paths written as "//server/..." are recognised by their text alone, before the disk or
 * the table is touched. The name of the table file is the one piece of state that changes, and a
 * mutex guards it.
 */
#include "plataforma/Rutas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace plataforma {

namespace {

std::mutex &MutexTabla()
{
    static std::mutex m;
    return m;
}

// Hands out a reference, so callers hold MutexTabla() for as long as they use it.
QString &TablaEstablecida()
{
    static QString tabla;
    return tabla;
}

const QString kTablaSistema = QStringLiteral("/proc/self/mounts");

// The kernel writes blanks, tabs, line ends and backslashes in mount fields as
// three-digit octal escapes.
QString Desescapar(const QByteArray &campo)
{
    QByteArray s;
    s.reserve(campo.size());
    for (qsizetype i = 0; i < campo.size(); ++i) {
        // An escape needs three characters after the backslash; one cut short at the end of the
        // field is copied as it stands.
        if (campo[i] == '\\' && i + 3 < campo.size()) {
            const QByteArray oct = campo.mid(i + 1, 3);
            bool ok = oct.size() == 3;
            for (const char c : oct)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                // "040" in octal is 32, a blank. An escape stands for one byte, not one character,
                // so the bytes are gathered first and decoded as UTF-8 together at the end.
                s.append(static_cast<char>(oct.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        s.append(campo[i]);
    }
    return QString::fromUtf8(s);
}

// The added slash keeps "/mnt/ab" from counting as below "/mnt/a". The root needs its own branch
// because "/" plus a slash would match only paths that begin with "//".
bool Debajo(const QString &ruta, const QString &raiz)
{
    if (raiz == QLatin1String("/"))
        return ruta.startsWith(QLatin1Char('/'));
    return ruta == raiz || ruta.startsWith(raiz + QLatin1Char('/'));
}

// The absolute, clean form of a path with the links of its existing part
// resolved, so that a link into a share counts as a path on the share.
QString Resolver(const QString &ruta)
{
    const QString limpia = QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
    QString existente = limpia;
    QString resto;
    // Climbs to the deepest ancestor that exists and gathers the missing tail: with only "/mnt/a"
    // present, "/mnt/a/x/y" leaves resto as "/y", then "/x/y". A dangling link counts as missing,
    // so its own name stays in the tail.
    while (existente != QLatin1String("/") && !QFileInfo::exists(existente)) {
        const qsizetype barra = existente.lastIndexOf(QLatin1Char('/'));
        resto.prepend(existente.mid(barra));
        existente = barra <= 0 ? QStringLiteral("/") : existente.left(barra);
    }
    const QString canonica = QFileInfo(existente).canonicalFilePath();
    if (canonica.isEmpty())
        return limpia;
    // Joining "/" and "/x" would give "//x", which reads as a network path, so the tail alone is
    // the answer.
    if (canonica == QLatin1String("/"))
        return resto.isEmpty() ? canonica : resto;
    return canonica + resto;
}

bool BajoRaizVirtual(const QString &ruta)
{
    static const QStringList raices
        = {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"), QStringLiteral("/run")};
    for (const QString &r : raices) {
        if (Debajo(ruta, r))
            return true;
    }
    return false;
}

// The third character must exist and not be a slash: "//" and "///tmp" are local paths.
bool EsRutaUncTextual(const QString &ruta)
{
    return ruta.size() > 2 && ruta.startsWith(QLatin1String("//")) && ruta.at(2) != QLatin1Char('/');
}

} // namespace

QString Rutas::CarpetaPrograma()
{
    return QCoreApplication::applicationDirPath();
}

QString Rutas::TablaMontajes()
{
    std::lock_guard<std::mutex> guarda(MutexTabla());
    return TablaEstablecida().isEmpty() ? kTablaSistema : TablaEstablecida();
}

void Rutas::EstablecerTablaMontajes(const QString &archivo)
{
    std::lock_guard<std::mutex> guarda(MutexTabla());
    TablaEstablecida() = archivo;
}

// A table that cannot be opened gives an empty list after the warning, so MontajeDe then finds no
// mount and EsRutaRed is true only for "//server" paths.
QList<Montaje> Rutas::Montajes()
{
    // /proc files report size 0: read until the end rather than by size.
    QFile f(TablaMontajes());
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("Rutas: no se puede leer la tabla de montajes %s", qUtf8Printable(f.fileName()));
        return {};
    }
    return AnalizarTablaMontajes(f.readAll());
}

QList<Montaje> Rutas::AnalizarTablaMontajes(const QByteArray &texto)
{
    QList<Montaje> montajes;
    const QList<QByteArray> lineas = texto.split('\n');
    for (const QByteArray &linea : lineas) {
        // Blanks inside a name are still escaped here, so splitting comes before Desescapar; the
        // other order would break such names apart.
        const QList<QByteArray> campos = linea.simplified().split(' ');
        if (campos.size() < 3 || campos[0].isEmpty())
            continue;
        montajes.append({Desescapar(campos[0]), Desescapar(campos[1]), Desescapar(campos[2])});
    }
    return montajes;
}

std::optional<Montaje> Rutas::MontajeDe(const QString &ruta)
{
    if (ruta.isEmpty() || EsRutaUncTextual(ruta))
        return std::nullopt;
    const QString real = Resolver(ruta);
    std::optional<Montaje> mejor;
    const QList<Montaje> montajes = Montajes();
    for (const Montaje &m : montajes) {
        const QString punto = QDir::cleanPath(m.punto);
        if (!Debajo(real, punto))
            continue;
        // All candidates lie above the same path, so the longest is the deepest: "/mnt/nas" beats
        // "/mnt" and "/". With equal length they are the same point, and ">=" lets the later line
        // win.
        if (!mejor || punto.size() >= QDir::cleanPath(mejor->punto).size())
            mejor = m;
    }
    return mejor;
}

QString Rutas::PuntoMontaje(const QString &ruta)
{
    const std::optional<Montaje> m = MontajeDe(ruta);
    return m ? QDir::cleanPath(m->punto) : QString();
}

bool Rutas::EsTipoRed(const QString &tipo)
{
    static const QStringList tipos = {QStringLiteral("cifs"), QStringLiteral("smb3"), QStringLiteral("nfs"),
        QStringLiteral("nfs4"), QStringLiteral("fuse.sshfs")};
    return tipos.contains(tipo);
}

bool Rutas::EsRutaRed(const QString &ruta)
{
    if (EsRutaUncTextual(ruta))
        return true;
    const std::optional<Montaje> m = MontajeDe(ruta);
    return m && EsTipoRed(m->tipo);
}

QString Rutas::ServidorDeOrigen(const QString &origen)
{
    if (EsRutaUncTextual(origen)) {
        const qsizetype barra = origen.indexOf(QLatin1Char('/'), 2);
        // For "//srv/share" the slash is at 5, so three characters from index 2 give "srv".
        return barra < 0 ? origen.mid(2) : origen.mid(2, barra - 2);
    }
    // "host:/export", "[fe80::1]:/export", "usuario@host:/ruta"
    const qsizetype dosPuntos = origen.startsWith(QLatin1Char('[')) ? origen.indexOf(QLatin1String("]:")) + 1
                                                                    : origen.indexOf(QLatin1Char(':'));
    // A missing colon gives -1, and a missing "]:" gives -1 + 1 = 0; both mean no host. In
    // "[fe80::1]:/export" the "]:" is at 8, so 9 is the colon after the address.
    if (dosPuntos <= 0)
        return QString();
    QString host = origen.left(dosPuntos);
    const qsizetype arroba = host.lastIndexOf(QLatin1Char('@'));
    if (arroba >= 0)
        host = host.mid(arroba + 1);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // A slash before the colon means that the colon belongs to a local path, as in "/dev/x:1".
    return host.contains(QLatin1Char('/')) ? QString() : host;
}

QString Rutas::ServidorDeRuta(const QString &ruta)
{
    if (EsRutaUncTextual(ruta))
        return ServidorDeOrigen(ruta);
    const std::optional<Montaje> m = MontajeDe(ruta);
    if (!m || !EsTipoRed(m->tipo))
        return QString();
    return ServidorDeOrigen(m->origen);
}

bool Rutas::EsTipoVirtual(const QString &tipo)
{
    static const QStringList tipos = {
        QStringLiteral("proc"),
        QStringLiteral("sysfs"),
        QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),
        QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"),
        QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),
        QStringLiteral("configfs"),
        QStringLiteral("fusectl"),
        QStringLiteral("pstore"),
        QStringLiteral("bpf"),
        QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"),
        QStringLiteral("binfmt_misc"),
        QStringLiteral("efivarfs"),
        QStringLiteral("autofs"),
        QStringLiteral("rpc_pipefs"),
        QStringLiteral("nsfs"),
        QStringLiteral("selinuxfs"),
    };
    return tipos.contains(tipo);
}

bool Rutas::EsMontajeVirtual(const Montaje &montaje)
{
    if (EsTipoVirtual(montaje.tipo))
        return true;
    // The place alone is enough: a tmpfs on "/run/user/1000" counts as virtual although
    // EsTipoVirtual does not list tmpfs.
    return BajoRaizVirtual(QDir::cleanPath(montaje.punto));
}

QStringList Rutas::PuntosVirtuales()
{
    QStringList puntos
        = {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"), QStringLiteral("/run")};
    // The later line of a mount point hides the earlier ones (an automounter's
    // placeholder under the real mount, for instance).
    QHash<QString, bool> virtuales;
    for (const Montaje &montaje : Montajes())
        virtuales.insert(QDir::cleanPath(montaje.punto), EsMontajeVirtual(montaje));
    // The order of the hash is unspecified and "/proc" can appear a second time; neither matters
    // to EnPuntos, which only looks for a match.
    for (auto it = virtuales.constBegin(); it != virtuales.constEnd(); ++it) {
        if (it.value() && it.key() != QLatin1String("/"))
            puntos.append(it.key());
    }
    return puntos;
}

// Compares text only, without resolving links or reading the table, so one list from
// PuntosVirtuales() can serve many paths.
bool Rutas::EnPuntos(const QString &ruta, const QStringList &puntos)
{
    for (const QString &punto : puntos) {
        if (punto == QLatin1String("/") || ruta == punto || ruta.startsWith(punto + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool Rutas::EsRutaVirtual(const QString &ruta)
{
    if (ruta.isEmpty() || EsRutaUncTextual(ruta))
        return false;
    // Checked before the table, so the fixed roots still count as virtual when the table cannot be
    // read.
    if (BajoRaizVirtual(Resolver(ruta)))
        return true;
    const std::optional<Montaje> m = MontajeDe(ruta);
    return m && EsMontajeVirtual(*m);
}

} // namespace plataforma
