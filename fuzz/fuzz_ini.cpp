// Reads every input as a private-profile INI file: the sections, their keys and values, then one write of a key
// into the first section and a second reading. Besides the sanitizers' findings, these abort: a listed key that
// does not read, a value longer than asked for or not trimmed, a write that loses or changes another key or
// section, a written value that does not read back, and a refused write that touched the file.
#include "plataforma/PerfilPrivado.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

using plataforma::PerfilPrivado;

constexpr int SeccionesLeidas = 4;
constexpr int ClavesLeidas = 8;
constexpr int Maximo = 40;

void Verificar(bool condicion)
{
    if (!condicion)
        std::abort();
}

// Writes sync the file and its folder; in memory that costs nothing, so the fuzzer runs many more inputs.
QString CarpetaBase()
{
    return QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

const QString &Archivo()
{
    static QTemporaryDir carpeta(CarpetaBase() + QStringLiteral("/fuzz_ini-XXXXXX"));
    static const QString archivo = carpeta.isValid() ? carpeta.filePath(QStringLiteral("perfil.ini")) : QString();
    Verificar(!archivo.isEmpty());
    return archivo;
}

QByteArray Contenido(const QString &archivo)
{
    QFile f(archivo);
    Verificar(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

bool Recortado(const QString &s)
{
    const auto blanco = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; };
    return s.isEmpty() || (!blanco(s.front()) && !blanco(s.back()));
}

struct Valor
{
    QString seccion;
    QString clave;
    QString valor;
};

// Every value of the first sections and keys, each read whole and cut short.
QList<Valor> LeerTodo(const QString &archivo, const QStringList &secciones)
{
    // A listed key is found: it answers its own value whatever the default.
    static const QString ausente = QStringLiteral("ausente");
    static const QString otroAusente = QStringLiteral("otro ausente");
    QList<Valor> valores;
    for (const QString &seccion : secciones.mid(0, SeccionesLeidas)) {
        for (const QString &clave : PerfilPrivado::Claves(archivo, seccion).mid(0, ClavesLeidas)) {
            const QString valor = PerfilPrivado::Leer(archivo, seccion, clave, ausente, 4096);
            Verificar(valor == PerfilPrivado::Leer(archivo, seccion, clave, otroAusente, 4096) && Recortado(valor));
            const QString corto = PerfilPrivado::Leer(archivo, seccion, clave, ausente, Maximo);
            Verificar(corto.size() <= Maximo && Recortado(corto));
            valores.append({seccion, clave, valor});
        }
    }
    return valores;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t tamano)
{
    const QString &archivo = Archivo();
    const QByteArray entrada(reinterpret_cast<const char *>(datos), static_cast<qsizetype>(tamano));
    {
        QFile f(archivo);
        Verificar(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(entrada) == entrada.size());
    }

    const QStringList secciones = PerfilPrivado::Secciones(archivo);
    const QList<Valor> antes = LeerTodo(archivo, secciones);

    const QString seccion = secciones.isEmpty() ? QStringLiteral("Nueva") : secciones.front();
    const QString clave = QStringLiteral("ClaveEscrita");
    const QString valor = QStringLiteral("valor escrito");
    if (!PerfilPrivado::Escribir(archivo, seccion, clave, valor)) {
        // Only a name the file format cannot hold is refused, and then nothing changes.
        Verificar(seccion.contains(QChar(0)) || seccion.contains(u'\r') || seccion.contains(u'\n'));
        Verificar(Contenido(archivo) == entrada);
        return 0;
    }
    Verificar(PerfilPrivado::Leer(archivo, seccion, clave) == valor);

    const QStringList despues = PerfilPrivado::Secciones(archivo);
    for (const QString &s : secciones)
        Verificar(despues.contains(s, Qt::CaseInsensitive));
    for (const Valor &v : antes) {
        if (QString::compare(v.seccion, seccion, Qt::CaseInsensitive) == 0
            && QString::compare(v.clave, clave, Qt::CaseInsensitive) == 0)
            continue;
        Verificar(PerfilPrivado::Leer(archivo, v.seccion, v.clave, QString(), 4096) == v.valor);
    }
    return 0;
}
