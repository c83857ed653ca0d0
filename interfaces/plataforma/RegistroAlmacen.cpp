/*
 * Stores registry-style values in one INI file per hive, while the values of the current user's
 * Run key become desktop autostart entries. Ubicar splits a key into hive and subkey, and
 * EsClaveInicio then picks the branch in Leer, Escribir and Borrar. On the INI branch the subkey
 * becomes the section, the value name the key, and the data a text whose prefix tells its type;
 * percent codes protect what the INI format would misread. The autostart branch accepts only an
 * absolute path to an executable program. Missing or unreadable values read as nullopt.
 */
#include "plataforma/RegistroAlmacen.h"

#include "plataforma/EscrituraAtomica.h"
#include "plataforma/PerfilPrivado.h"
#include "plataforma/ProgramasInstalacion.h"
#include "plataforma/Rutas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace plataforma {

namespace {

// Limit handed to PerfilPrivado::Leer, whose default of 254 characters would cut longer data. It
// counts the stored form, type prefix and percent codes included.
constexpr int kLongitudMaxima = 1 << 20;
// The subkey without its hive, spelled as Ubicar joins it: single backslashes, none at either end.
const QString kClaveInicio = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

struct Ubicacion
{
    RegistroAlmacen::Colmena colmena;
    QString subclave; // below the hive, empty parts removed
};

// Dropping empty parts makes differently written paths meet in one section: "HKCU\Software\\X\"
// gives the current user's hive and "Software\X". A bare hive or an unknown first part gives
// nullopt, which the public methods treat as a key outside the store.
std::optional<Ubicacion> Ubicar(const QString &clave)
{
    QStringList partes = clave.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (partes.size() < 2)
        return std::nullopt; // values straight under a hive have no place here
    const std::optional<RegistroAlmacen::Colmena> colmena = RegistroAlmacen::ColmenaDe(partes.first());
    if (!colmena)
        return std::nullopt;
    partes.removeFirst();
    return Ubicacion {*colmena, partes.join(QLatin1Char('\\'))};
}

// Only the current user's Run key leads to autostart entries; the same subkey under
// HKEY_LOCAL_MACHINE is kept in that hive's INI file like any other.
bool EsClaveInicio(const Ubicacion &u)
{
    return u.colmena == RegistroAlmacen::Colmena::HKEY_CURRENT_USER
        && QString::compare(u.subclave, kClaveInicio, Qt::CaseInsensitive) == 0;
}

bool EsBlanco(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Two upper-case hex digits, padded, so a tab becomes "%09" and "%" becomes "%25". Desescapar
// reads exactly two digits, so this must be given characters below 0x100 only.
QString CodigoPorCiento(QChar c)
{
    return QLatin1Char('%') + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

// "%XX" for "%", control characters, the characters in `extra` and blanks at
// either end (which an INI read would trim away).
QString Escapar(const QString &texto, QLatin1String extra = QLatin1String(""))
{
    QString s;
    s.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // Blanks inside the text stay legible and only the outermost one on each side is coded: "
        // a b " becomes "%20a b%20". That is enough, since trimming stops at the first character
        // that is not blank.
        const bool extremo = (i == 0 || i == texto.size() - 1) && EsBlanco(c);
        if (c == QLatin1Char('%') || c.unicode() < 0x20 || c.unicode() == 0x7F || extremo || extra.contains(c))
            s += CodigoPorCiento(c);
        else
            s += c;
    }
    return s;
}

bool EsHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// Reverses Escapar in a single pass, so decoded output is never decoded again: "%2541" gives
// "%41", not "A".
QString Desescapar(const QString &texto)
{
    QString s;
    s.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // Both digits must lie within the text; a "%" with fewer than two characters after it is
        // copied as it stands.
        if (texto.at(i) == QLatin1Char('%') && i + 2 < texto.size() && EsHex(texto.at(i + 1))
            && EsHex(texto.at(i + 2))) {
            bool ok = false;
            const ushort codigo = texto.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                s += QChar(codigo);
                i += 2;
                continue;
            }
        }
        s += texto.at(i); // a "%" written by hand stays what it is
    }
    return s;
}

// An unescaped "]" would close the section header early, and PerfilPrivado::Escribir refuses such
// names. Reads, writes and deletions must all go through here to reach the same section.
QString Seccion(const Ubicacion &u)
{
    return Escapar(u.subclave, QLatin1String("]"));
}

// The unnamed default value is stored under "@", so a value really named "@" becomes "%40". "=" is
// coded because the first one on a line ends the key: "a=b" is stored as "a%3Db".
QString NombreClave(const QString &nombre)
{
    if (nombre.isEmpty())
        return QStringLiteral("@");
    QString s = Escapar(nombre, QLatin1String("="));
    // A first ";" or "[" would turn the line into a comment or a section, and a
    // first "@" would pass for the default value.
    const QChar primero = s.at(0);
    if (primero == QLatin1Char(';') || primero == QLatin1Char('[') || primero == QLatin1Char('@'))
        s = CodigoPorCiento(primero) + s.mid(1);
    return s;
}

// The prefix keeps the type across a round trip and lets an empty text be stored as "sz:",
// distinct from a missing value. Numbers are written in decimal, 255 as "dword:255", and
// AnalizarDatos reads them in base 10. A type outside the enum gives nullopt, and Escribir then
// fails.
std::optional<QString> Datos(const RegistroAlmacen::Valor &v)
{
    switch (v.tipo) {
    case RegistroAlmacen::Tipo::Texto:
        return QStringLiteral("sz:") + Escapar(v.texto);
    case RegistroAlmacen::Tipo::TextoExpandible:
        return QStringLiteral("expand_sz:") + Escapar(v.texto);
    case RegistroAlmacen::Tipo::Numero:
        return QStringLiteral("dword:%1").arg(v.numero);
    }
    return std::nullopt;
}

// `donde` serves only the warning. The offsets 3, 10 and 6 are the lengths of the prefixes and
// must change with them.
std::optional<RegistroAlmacen::Valor> AnalizarDatos(const QString &datos, const QString &donde)
{
    if (datos.startsWith(QLatin1String("sz:")))
        return RegistroAlmacen::Valor {RegistroAlmacen::Tipo::Texto, Desescapar(datos.mid(3)), 0};
    if (datos.startsWith(QLatin1String("expand_sz:")))
        return RegistroAlmacen::Valor {RegistroAlmacen::Tipo::TextoExpandible, Desescapar(datos.mid(10)), 0};
    if (datos.startsWith(QLatin1String("dword:"))) {
        bool ok = false;
        const qulonglong n = datos.mid(6).toULongLong(&ok, 10);
        // Parsing in 64 bits lets a number above 4294967295 be noticed and refused instead of
        // being cut down to 32 bits.
        if (!ok || n > 0xFFFFFFFFull) {
            qWarning(
                "RegistroAlmacen: valor numérico ilegible en %s: %s", qUtf8Printable(donde), qUtf8Printable(datos));
            return std::nullopt;
        }
        return RegistroAlmacen::Valor::DeNumero(static_cast<quint32>(n));
    }
    // Data without a known prefix, such as a line typed by hand, counts as text and is taken
    // literally, percent codes included.
    return RegistroAlmacen::Valor::DeTexto(datos);
}

QString CarpetaConfiguracion()
{
    // The XDG rule: a relative XDG_CONFIG_HOME is to be ignored.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (xdg.startsWith(QLatin1Char('/')))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// ---- autostart entries ----------------------------------------------------

bool NombreEntradaValido(const QString &nombre)
{
    // The name becomes a file name, so "/" must not lead out of the autostart folder. The limit of
    // 200 counts UTF-16 units and leaves room for the ".desktop" ending.
    if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String("..") || nombre.size() > 200)
        return false;
    for (const QChar c : nombre) {
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// The program a Run value names: one absolute path, optionally in quotes.
std::optional<QString> ProgramaDeValor(const QString &texto)
{
    QString p = texto.trimmed();
    if (p.size() >= 2 && p.startsWith(QLatin1Char('"')) && p.endsWith(QLatin1Char('"')))
        p = p.mid(1, p.size() - 2);
    // After a quoted program with arguments the text does not end in a quote, so the opening one
    // is still there and fails this test. An unquoted "/opt/x -a" passes as one path, and
    // EscribirEntrada then accepts it only if a file of that whole name is executable.
    if (!p.startsWith(QLatin1Char('/')))
        return std::nullopt; // a relative name, or a quoted program followed by arguments
    for (const QChar c : p) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return std::nullopt;
    }
    return p;
}

// Exec quoting of desktop entries: inside double quotes, '"', '`', '$' and
// '\' take a backslash and '%' is doubled; then the value as a whole escapes
// its backslashes once more, as every string value of the file does.
QString CitarExec(const QString &programa)
{
    // The order matters: quoting comes first and the doubling of backslashes last, so that it also
    // covers those just added. The path /opt/a$b ends up as "/opt/a\\$b" within its quotes;
    // ProgramaDeExec undoes the layers in reverse.
    QString q;
    for (const QChar c : programa) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        q += c;
    }
    q.replace(QLatin1String("%"), QLatin1String("%%"));
    q = QLatin1Char('"') + q + QLatin1Char('"');
    q.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return q;
}

// Undoes the string-value layer only: "\s", "\n", "\t" and "\r" become the characters they stand
// for, and a backslash before anything else yields that character. A lone backslash at the end is
// kept.
QString DesescaparCadena(const QString &v)
{
    QString s;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v.at(i) == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v.at(++i);
            if (n == QLatin1Char('s'))
                s += QLatin1Char(' ');
            else if (n == QLatin1Char('n'))
                s += QLatin1Char('\n');
            else if (n == QLatin1Char('t'))
                s += QLatin1Char('\t');
            else if (n == QLatin1Char('r'))
                s += QLatin1Char('\r');
            else
                s += n;
        } else {
            s += v.at(i);
        }
    }
    return s;
}

// The program of an Exec line: its first argument, quoted or not.
std::optional<QString> ProgramaDeExec(const QString &exec)
{
    const QString v = DesescaparCadena(exec).trimmed();
    QString programa;
    if (v.startsWith(QLatin1Char('"'))) {
        qsizetype i = 1;
        for (; i < v.size(); ++i) {
            const QChar c = v.at(i);
            // Within quotes a backslash makes the next character literal, so an escaped quote does
            // not end the program.
            if (c == QLatin1Char('\\') && i + 1 < v.size())
                programa += v.at(++i);
            else if (c == QLatin1Char('"'))
                break;
            else
                programa += c;
        }
        if (i >= v.size())
            return std::nullopt; // no closing quote
    } else {
        // Unquoted, the program ends at the first space and its arguments are dropped.
        programa = v.section(QLatin1Char(' '), 0, 0);
    }
    programa.replace(QLatin1String("%%"), QLatin1String("%"));
    if (programa.isEmpty())
        return std::nullopt;
    return programa;
}

// The entry file of a value: the exact name first, else one that differs only
// in letter case, as value names of the registry do.
QString ArchivoEntrada(const QString &nombre)
{
    const QDir carpeta(RegistroAlmacen::CarpetaAutoarranque());
    const QString exacto = carpeta.filePath(nombre + QStringLiteral(".desktop"));
    if (QFileInfo::exists(exacto))
        return exacto;
    const QStringList entradas = carpeta.entryList({QStringLiteral("*.desktop")}, QDir::Files);
    for (const QString &e : entradas) {
        // The 8 characters dropped are ".desktop". With several matches the first in the listing
        // wins.
        if (QString::compare(e.chopped(8), nombre, Qt::CaseInsensitive) == 0)
            return carpeta.filePath(e);
    }
    return QString();
}

// Reads back what EscribirEntrada stores, and also entries other software put in the folder. The
// result is the bare program path as Texto, without quotes or arguments.
std::optional<RegistroAlmacen::Valor> LeerEntrada(const QString &nombre)
{
    if (!NombreEntradaValido(nombre))
        return std::nullopt;
    const QString archivo = ArchivoEntrada(nombre);
    if (archivo.isEmpty())
        return std::nullopt;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("RegistroAlmacen: no se puede leer %s", qUtf8Printable(archivo));
        return std::nullopt;
    }
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    bool enEntrada = false;
    std::optional<QString> exec;
    for (const QString &bruta : lineas) {
        // Trimming also removes the "\r" of files with Windows line ends, which would otherwise
        // spoil the group and "true" comparisons.
        const QString linea = bruta.trimmed();
        if (linea.startsWith(QLatin1Char('['))) {
            // Only keys of the main group count; an Exec under another group, such as a desktop
            // action, is passed over.
            enEntrada = linea == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!enEntrada)
            continue;
        const qsizetype igual = linea.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString clave = linea.left(igual).trimmed();
        const QString valor = linea.mid(igual + 1).trimmed();
        if (clave == QLatin1String("Hidden") && valor == QLatin1String("true"))
            return std::nullopt; // an entry hidden by the desktop counts as removed
        // The first Exec that yields a program wins. The loop goes on after it because a Hidden
        // line may still follow.
        if (clave == QLatin1String("Exec") && !exec)
            exec = ProgramaDeExec(valor);
    }
    if (!exec) {
        qWarning("RegistroAlmacen: entrada de inicio sin programa: %s", qUtf8Printable(archivo));
        return std::nullopt;
    }
    return RegistroAlmacen::Valor::DeTexto(*exec);
}

// Checks everything before touching the disk, so a refused value leaves an existing entry as it
// was. Only Texto is accepted, the type LeerEntrada gives back.
bool EscribirEntrada(const QString &nombre, const RegistroAlmacen::Valor &valor)
{
    if (!NombreEntradaValido(nombre) || valor.tipo != RegistroAlmacen::Tipo::Texto) {
        qWarning("RegistroAlmacen: valor de inicio rechazado: %s", qUtf8Printable(nombre));
        return false;
    }
    std::optional<QString> programa = ProgramaDeValor(valor.texto);
    if (!programa) {
        qWarning("RegistroAlmacen: el valor de inicio %s no es un programa con ruta absoluta", qUtf8Printable(nombre));
        return false;
    }
    // Callers write the installation's programs by the names they had on the
    // system the values come from ("<folder>TrayBQZ.exe"); the entry must
    // start the executable that name stands for in that folder.
    if (!ProgramasInstalacion::EsEjecutable(*programa)) {
        // For "/opt/x/TrayBQZ.exe" this tries "/opt/x/TrayBQZ". A file name that is none of the
        // installation's programs gives "" and leaves the path unchanged for the check below.
        const QFileInfo escrito(*programa);
        const QString propio = ProgramasInstalacion::Ruta(escrito.fileName(), escrito.absolutePath());
        if (!propio.isEmpty())
            programa = propio;
    }
    // An entry that could never start anything is a failure to report, not
    // a success the person finds out about at the next log-in.
    if (!ProgramasInstalacion::EsEjecutable(*programa)) {
        qWarning("RegistroAlmacen: el valor de inicio %s no nombra un programa que exista: %s", qUtf8Printable(nombre),
            qUtf8Printable(*programa));
        return false;
    }
    const QString carpeta = RegistroAlmacen::CarpetaAutoarranque();
    if (!QDir().mkpath(carpeta)) {
        qWarning("RegistroAlmacen: no se puede crear %s", qUtf8Printable(carpeta));
        return false;
    }
    // An entry whose name differs only in letter case is replaced under its present file name; a
    // second file would give one value two entries.
    const QString previo = ArchivoEntrada(nombre);
    const QString archivo = previo.isEmpty() ? QDir(carpeta).filePath(nombre + QStringLiteral(".desktop")) : previo;
    QString nombreEscapado = nombre;
    nombreEscapado.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    // Both texts go in through a single arg call, so a "%1" or "%2" within the name or the path is
    // not taken for a placeholder.
    const QString contenido = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                                  .arg(nombreEscapado, CitarExec(*programa));
    QString error;
    if (!EscrituraAtomica::Reemplazar(archivo, contenido.toUtf8(), &error)) {
        qWarning("RegistroAlmacen: %s", qUtf8Printable(error));
        return false;
    }
    return true;
}

// An entry that is not there counts as deleted, so repeating the call succeeds; only an invalid
// name or a failed removal answers false.
bool BorrarEntrada(const QString &nombre)
{
    if (!NombreEntradaValido(nombre))
        return false;
    const QString archivo = ArchivoEntrada(nombre);
    if (archivo.isEmpty())
        return true;
    if (!QFile::remove(archivo)) {
        qWarning("RegistroAlmacen: no se puede borrar %s", qUtf8Printable(archivo));
        return false;
    }
    return true;
}

} // namespace

// The variable is read once, at construction. Unset or empty, it leaves m_raiz empty and
// ArchivoColmena uses the standard folders.
RegistroAlmacen::RegistroAlmacen()
    : m_raiz(qEnvironmentVariable("SALVIX_REGISTRO"))
{
}

// Puts both hive files under `raiz`. Autostart entries do not follow it: CarpetaAutoarranque is
// static and depends only on the configuration folder.
RegistroAlmacen::RegistroAlmacen(const QString &raiz)
    : m_raiz(raiz)
{
}

// Takes a whole key or just its hive, in long or short form and any letter case; leading
// backslashes are skipped.
std::optional<RegistroAlmacen::Colmena> RegistroAlmacen::ColmenaDe(const QString &clave)
{
    const QString colmena = clave.section(QLatin1Char('\\'), 0, 0, QString::SectionSkipEmpty);
    if (colmena.compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) == 0
        || colmena.compare(QLatin1String("HKLM"), Qt::CaseInsensitive) == 0)
        return Colmena::HKEY_LOCAL_MACHINE;
    if (colmena.compare(QLatin1String("HKEY_CURRENT_USER"), Qt::CaseInsensitive) == 0
        || colmena.compare(QLatin1String("HKCU"), Qt::CaseInsensitive) == 0)
        return Colmena::HKEY_CURRENT_USER;
    return std::nullopt;
}

QString RegistroAlmacen::ArchivoColmena(Colmena colmena) const
{
    const QString nombre = colmena == Colmena::HKEY_LOCAL_MACHINE ? QStringLiteral("HKEY_LOCAL_MACHINE.ini")
                                                                  : QStringLiteral("HKEY_CURRENT_USER.ini");
    if (!m_raiz.isEmpty())
        return QDir(m_raiz).filePath(nombre);
    // The machine hive lies beside the programs, shared by whoever runs them from that folder,
    // while the user hive lies in that user's configuration folder.
    if (colmena == Colmena::HKEY_LOCAL_MACHINE)
        return Rutas::CarpetaPrograma() + QStringLiteral("/registro/") + nombre;
    return CarpetaConfiguracion() + QStringLiteral("/salvix/registro/") + nombre;
}

QString RegistroAlmacen::CarpetaAutoarranque()
{
    return CarpetaConfiguracion() + QStringLiteral("/autostart");
}

std::optional<RegistroAlmacen::Valor> RegistroAlmacen::Leer(const QString &clave, const QString &nombre) const
{
    const std::optional<Ubicacion> u = Ubicar(clave);
    if (!u)
        return std::nullopt;
    if (EsClaveInicio(*u))
        return LeerEntrada(nombre);
    const QString archivo = ArchivoColmena(u->colmena);
    // A line end can never be a stored value, so it marks a missing one.
    const QString falta = QStringLiteral("\n");
    // The marker comes back intact because PerfilPrivado trims blanks but not line feeds. Section
    // and key must be encoded just as Escribir encodes them, or the value would not be found.
    const QString datos = PerfilPrivado::Leer(archivo, Seccion(*u), NombreClave(nombre), falta, kLongitudMaxima);
    if (datos == falta)
        return std::nullopt;
    return AnalizarDatos(datos, archivo);
}

// No conversion takes place: a number or a TextoExpandible gives nullopt, just like a missing
// value.
std::optional<QString> RegistroAlmacen::LeerTexto(const QString &clave, const QString &nombre) const
{
    const std::optional<Valor> v = Leer(clave, nombre);
    if (!v || v->tipo != Tipo::Texto)
        return std::nullopt;
    return v->texto;
}

bool RegistroAlmacen::Escribir(const QString &clave, const QString &nombre, const Valor &valor)
{
    const std::optional<Ubicacion> u = Ubicar(clave);
    if (!u) {
        qWarning("RegistroAlmacen: clave fuera del almacén: %s", qUtf8Printable(clave));
        return false;
    }
    if (EsClaveInicio(*u))
        return EscribirEntrada(nombre, valor);
    const std::optional<QString> datos = Datos(valor);
    if (!datos)
        return false;
    const QString archivo = ArchivoColmena(u->colmena);
    // PerfilPrivado creates a missing file but refuses one whose folder does not exist, so the
    // folder has to come first.
    if (!QDir().mkpath(QFileInfo(archivo).absolutePath())) {
        qWarning("RegistroAlmacen: no se puede crear la carpeta de %s", qUtf8Printable(archivo));
        return false;
    }
    return PerfilPrivado::Escribir(archivo, Seccion(*u), NombreClave(nombre), *datos);
}

bool RegistroAlmacen::EscribirTexto(const QString &clave, const QString &nombre, const QString &texto)
{
    return Escribir(clave, nombre, Valor::DeTexto(texto));
}

// Removes the value alone; its section header stays in the INI file even when no keys are left
// under it.
bool RegistroAlmacen::Borrar(const QString &clave, const QString &nombre)
{
    const std::optional<Ubicacion> u = Ubicar(clave);
    if (!u)
        return false;
    if (EsClaveInicio(*u))
        return BorrarEntrada(nombre);
    return PerfilPrivado::BorrarClave(ArchivoColmena(u->colmena), Seccion(*u), NombreClave(nombre));
}

} // namespace plataforma
