#include "plataforma/PerfilPrivado.h"

#include "plataforma/BloqueoArchivo.h"
#include "plataforma/EscrituraAtomica.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plataforma {

namespace {

// One line of an INI file. `crudo` keeps the bytes exactly as read so that a
// write reproduces every line it does not touch byte for byte, whatever its
// encoding; the decoded name and value serve only to find keys.
struct Linea
{
    enum class Tipo { Vacia, Comentario, Seccion, Clave, Otra };
    QByteArray crudo;
    QByteArray fin; // "\n", "\r\n" or "" for a last line without end
    Tipo tipo = Tipo::Otra;
    QString nombre;
    QString valor;
};

struct Documento
{
    QByteArray bom;
    std::vector<Linea> lineas;
    QByteArray finPreferido = "\n";
};

bool EsBlanco(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\v')
        || c == QLatin1Char('\f');
}

QString Recortar(const QString &s)
{
    qsizetype i = 0;
    qsizetype j = s.size();
    while (i < j && EsBlanco(s.at(i)))
        ++i;
    while (j > i && EsBlanco(s.at(j - 1)))
        --j;
    return s.mid(i, j - i);
}

// Files written on Windows hold text in its ANSI code page; a line that is
// not valid UTF-8 is read as Windows-1252 so that it stays legible and a key
// on it can still be found.
QString DesdeWindows1252(const QByteArray &bytes)
{
    static const char16_t tabla[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString s;
    s.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        s.append(b >= 0x80 && b < 0xA0 ? QChar(tabla[b - 0x80]) : QChar(b));
    }
    return s;
}

QString Decodificar(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(bytes);
    if (utf8.hasError())
        return DesdeWindows1252(bytes);
    return s;
}

void Clasificar(Linea &l)
{
    const QString t = Recortar(Decodificar(l.crudo));
    if (t.isEmpty()) {
        l.tipo = Linea::Tipo::Vacia;
    } else if (t.startsWith(QLatin1Char(';'))) {
        l.tipo = Linea::Tipo::Comentario;
    } else if (t.startsWith(QLatin1Char('['))) {
        l.tipo = Linea::Tipo::Seccion;
        const qsizetype cierre = t.indexOf(QLatin1Char(']'));
        l.nombre = Recortar(cierre < 0 ? t.mid(1) : t.mid(1, cierre - 1));
    } else {
        const qsizetype igual = t.indexOf(QLatin1Char('='));
        if (igual < 0) {
            l.tipo = Linea::Tipo::Otra;
        } else {
            l.tipo = Linea::Tipo::Clave;
            l.nombre = Recortar(t.left(igual));
            l.valor = Recortar(t.mid(igual + 1));
        }
    }
}

Documento Analizar(QByteArray datos)
{
    Documento doc;
    if (datos.startsWith("\xEF\xBB\xBF")) {
        doc.bom = datos.left(3);
        datos.remove(0, 3);
    }
    bool finDecidido = false;
    qsizetype inicio = 0;
    while (inicio < datos.size()) {
        const qsizetype nl = datos.indexOf('\n', inicio);
        Linea l;
        if (nl < 0) {
            l.crudo = datos.mid(inicio);
            inicio = datos.size();
        } else {
            l.crudo = datos.mid(inicio, nl - inicio);
            l.fin = "\n";
            if (l.crudo.endsWith('\r')) {
                l.crudo.chop(1);
                l.fin = "\r\n";
            }
            inicio = nl + 1;
            if (!finDecidido) {
                // New lines follow the file's own line ends.
                doc.finPreferido = l.fin;
                finDecidido = true;
            }
        }
        Clasificar(l);
        doc.lineas.push_back(std::move(l));
    }
    return doc;
}

QByteArray Serializar(const Documento &doc)
{
    QByteArray s = doc.bom;
    for (const Linea &l : doc.lineas) {
        s += l.crudo;
        s += l.fin;
    }
    return s;
}

bool Iguales(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Calls `f(indice)` for every key line that lies in a section named `seccion`,
// in file order; stops when `f` answers false.
void RecorrerClaves(const Documento &doc, const QString &seccion, const std::function<bool(size_t)> &f)
{
    bool dentro = false;
    for (size_t i = 0; i < doc.lineas.size(); ++i) {
        const Linea &l = doc.lineas[i];
        if (l.tipo == Linea::Tipo::Seccion)
            dentro = Iguales(l.nombre, seccion);
        else if (dentro && l.tipo == Linea::Tipo::Clave && !f(i))
            return;
    }
}

bool LeerDocumento(const QString &archivo, Documento &doc)
{
    QFile f(archivo);
    if (!QFileInfo(archivo).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    doc = Analizar(f.readAll());
    return true;
}

// The read of a write: the file itself, never what a link put in its place
// points at (its content would end up in the file written).
bool LeerDocumentoSinSeguir(const QString &archivo, Documento &doc)
{
    const int fd = ::open(QFile::encodeName(archivo).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile f;
    struct stat datos
    {
    };
    if (::fstat(fd, &datos) != 0 || !S_ISREG(datos.st_mode)
        || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    doc = Analizar(f.readAll());
    return true;
}

// Names become lines of their own kind: a section name may not close its
// brackets early, a key may not hold "=" or look like a comment or a section,
// and nothing may hold a line end (which would inject lines of its own).
bool TieneSaltoONulo(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}

bool SeccionValida(const QString &seccion)
{
    const QString t = Recortar(seccion);
    return !t.isEmpty() && !TieneSaltoONulo(t) && !t.contains(QLatin1Char(']'));
}

bool ClaveValida(const QString &clave)
{
    const QString t = Recortar(clave);
    return !t.isEmpty() && !TieneSaltoONulo(t) && !t.contains(QLatin1Char('=')) && !t.startsWith(QLatin1Char(';'))
        && !t.startsWith(QLatin1Char('['));
}

Linea NuevaLinea(const QByteArray &crudo, const QByteArray &fin)
{
    Linea l;
    l.crudo = crudo;
    l.fin = fin;
    Clasificar(l);
    return l;
}

// Read-modify-write under the side-file lock. `cambio` edits the document and
// answers whether anything changed; an unchanged document is not rewritten.
bool Modificar(const QString &archivo, bool crearSiFalta, const std::function<bool(Documento &)> &cambio)
{
    // Links are never followed, neither at the file nor at its side file: the
    // scheduler writes as the installation's owner (or root) into folders
    // other accounts may write, and a planted link would aim that write
    // elsewhere.
    const QString real = QFileInfo(archivo).absoluteFilePath();
    const QFileInfo info(real);
    if (!info.dir().exists()) {
        qWarning("PerfilPrivado: la carpeta de %s no existe", qUtf8Printable(real));
        return false;
    }
    if (info.isSymLink()) {
        qWarning("PerfilPrivado: %s es un enlace simbólico: no se escribe a través de él", qUtf8Printable(real));
        return false;
    }
    BloqueoArchivo bloqueo(real + QStringLiteral(".lock"));
    if (!bloqueo.Obtenido()) {
        qWarning("PerfilPrivado: %s", qUtf8Printable(bloqueo.Error()));
        return false;
    }
    // Whether the file exists is decided under the lock: another writer may
    // have created it meanwhile.
    const bool existe = QFileInfo::exists(real);
    Documento doc;
    if (existe) {
        if (!LeerDocumentoSinSeguir(real, doc)) {
            qWarning("PerfilPrivado: no se puede leer %s", qUtf8Printable(real));
            return false;
        }
    } else if (!crearSiFalta) {
        return true; // nothing to remove from a file that is not there
    }
    if (!cambio(doc) && existe)
        return true;
    QString error;
    if (!EscrituraAtomica::Reemplazar(real, Serializar(doc), &error, EscrituraAtomica::Enlaces::Rechazar)) {
        qWarning("PerfilPrivado: %s", qUtf8Printable(error));
        return false;
    }
    return true;
}

// Index after the last key line of the first section named `seccion`, or -1
// when there is no such section. New keys go there, so that comments and
// blank lines that open the next section stay with it.
qsizetype FinDeSeccion(const Documento &doc, const QString &seccion)
{
    qsizetype fin = -1;
    bool dentro = false;
    for (size_t i = 0; i < doc.lineas.size(); ++i) {
        const Linea &l = doc.lineas[i];
        if (l.tipo == Linea::Tipo::Seccion) {
            if (dentro)
                break;
            dentro = Iguales(l.nombre, seccion);
            if (dentro)
                fin = static_cast<qsizetype>(i) + 1;
        } else if (dentro && (l.tipo == Linea::Tipo::Clave || l.tipo == Linea::Tipo::Otra)) {
            fin = static_cast<qsizetype>(i) + 1;
        }
    }
    return fin;
}

// Appends names to a list in file order, each once whatever its letter case.
// The set of folded names keeps a listing linear in the file's size: the
// service log holds one key per line and grows without bound.
class NombresUnicos
{
public:
    explicit NombresUnicos(QStringList &destino)
        : m_destino(destino)
    {
    }
    void Agregar(const QString &nombre)
    {
        if (nombre.isEmpty())
            return;
        const qsizetype antes = m_vistos.size();
        m_vistos.insert(nombre.toCaseFolded());
        if (m_vistos.size() != antes)
            m_destino.append(nombre);
    }

private:
    QStringList &m_destino;
    QSet<QString> m_vistos;
};

void AsegurarFinDeLinea(Documento &doc, qsizetype antesDe)
{
    // The line before an insertion point must end, or the new line would join it.
    if (antesDe > 0 && doc.lineas[static_cast<size_t>(antesDe - 1)].fin.isEmpty())
        doc.lineas[static_cast<size_t>(antesDe - 1)].fin = doc.finPreferido;
}

} // namespace

QString PerfilPrivado::Leer(
    const QString &archivo, const QString &seccion, const QString &clave, const QString &porDefecto, int maximo)
{
    QString valor = porDefecto;
    Documento doc;
    const QString s = Recortar(seccion);
    const QString c = Recortar(clave);
    if (!s.isEmpty() && !c.isEmpty() && LeerDocumento(archivo, doc)) {
        RecorrerClaves(doc, s, [&](size_t i) {
            if (!Iguales(doc.lineas[i].nombre, c))
                return true;
            valor = doc.lineas[i].valor;
            return false; // the first of duplicate keys wins
        });
    }
    if (maximo <= 0)
        return QString(QLatin1String(""));
    if (valor.size() > maximo) {
        valor.truncate(maximo);
        if (valor.back().isHighSurrogate())
            valor.chop(1); // never hand out half a character
    }
    return Recortar(valor);
}

bool PerfilPrivado::Escribir(const QString &archivo, const QString &seccion, const QString &clave, const QString &valor)
{
    if (!SeccionValida(seccion) || !ClaveValida(clave) || TieneSaltoONulo(valor)) {
        qWarning("PerfilPrivado: escritura rechazada en %s: nombre o valor que rompería el archivo",
            qUtf8Printable(archivo));
        return false;
    }
    const QString s = Recortar(seccion);
    const QString c = Recortar(clave);
    return Modificar(archivo, true, [&](Documento &doc) {
        bool encontrada = false;
        bool cambiada = false;
        RecorrerClaves(doc, s, [&](size_t i) {
            Linea &l = doc.lineas[i];
            if (!Iguales(l.nombre, c))
                return true;
            // The key keeps the spelling it has in the file.
            Linea nueva = NuevaLinea((l.nombre + QLatin1Char('=') + valor).toUtf8(), l.fin);
            encontrada = true;
            cambiada = nueva.crudo != l.crudo;
            l = std::move(nueva);
            return false;
        });
        if (encontrada)
            return cambiada;
        const Linea lineaClave = NuevaLinea((c + QLatin1Char('=') + valor).toUtf8(), doc.finPreferido);
        const qsizetype fin = FinDeSeccion(doc, s);
        if (fin >= 0) {
            AsegurarFinDeLinea(doc, fin);
            doc.lineas.insert(doc.lineas.begin() + fin, lineaClave);
            return true;
        }
        AsegurarFinDeLinea(doc, static_cast<qsizetype>(doc.lineas.size()));
        if (!doc.lineas.empty() && doc.lineas.back().tipo != Linea::Tipo::Vacia)
            doc.lineas.push_back(NuevaLinea(QByteArray(), doc.finPreferido));
        doc.lineas.push_back(NuevaLinea((QLatin1Char('[') + s + QLatin1Char(']')).toUtf8(), doc.finPreferido));
        doc.lineas.push_back(lineaClave);
        return true;
    });
}

bool PerfilPrivado::BorrarClave(const QString &archivo, const QString &seccion, const QString &clave)
{
    const QString s = Recortar(seccion);
    const QString c = Recortar(clave);
    return Modificar(archivo, false, [&](Documento &doc) {
        std::vector<size_t> quitar;
        RecorrerClaves(doc, s, [&](size_t i) {
            if (Iguales(doc.lineas[i].nombre, c))
                quitar.push_back(i);
            return true;
        });
        // Every duplicate goes, or the next one would surface as the value.
        for (auto it = quitar.rbegin(); it != quitar.rend(); ++it)
            doc.lineas.erase(doc.lineas.begin() + static_cast<std::ptrdiff_t>(*it));
        return !quitar.empty();
    });
}

bool PerfilPrivado::BorrarSeccion(const QString &archivo, const QString &seccion)
{
    const QString s = Recortar(seccion);
    return Modificar(archivo, false, [&](Documento &doc) {
        bool cambiado = false;
        for (;;) {
            qsizetype inicio = -1;
            for (size_t i = 0; i < doc.lineas.size(); ++i) {
                if (doc.lineas[i].tipo == Linea::Tipo::Seccion && Iguales(doc.lineas[i].nombre, s)) {
                    inicio = static_cast<qsizetype>(i);
                    break;
                }
            }
            if (inicio < 0)
                return cambiado;
            // The section ends at its last key line: comments and blank lines
            // after it introduce whatever follows and stay.
            const qsizetype fin = FinDeSeccion(doc, s);
            doc.lineas.erase(doc.lineas.begin() + inicio, doc.lineas.begin() + fin);
            cambiado = true;
        }
    });
}

QStringList PerfilPrivado::Claves(const QString &archivo, const QString &seccion)
{
    QStringList claves;
    Documento doc;
    if (!LeerDocumento(archivo, doc))
        return claves;
    NombresUnicos unicos(claves);
    RecorrerClaves(doc, Recortar(seccion), [&](size_t i) {
        unicos.Agregar(doc.lineas[i].nombre);
        return true;
    });
    return claves;
}

QStringList PerfilPrivado::Secciones(const QString &archivo)
{
    QStringList secciones;
    Documento doc;
    if (!LeerDocumento(archivo, doc))
        return secciones;
    NombresUnicos unicos(secciones);
    for (const Linea &l : doc.lineas) {
        if (l.tipo == Linea::Tipo::Seccion)
            unicos.Agregar(l.nombre);
    }
    return secciones;
}

bool PerfilPrivado::Accesible(const QString &archivo)
{
    // Opening a folder for reading succeeds on Linux; only a file counts.
    QFile f(archivo);
    return QFileInfo(archivo).isFile() && f.open(QIODevice::ReadOnly);
}

} // namespace plataforma
