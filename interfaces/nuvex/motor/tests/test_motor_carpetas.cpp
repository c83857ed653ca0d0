// The folders of a backup come back with the files: the empty ones too, each
// with its mode and modification moment, and a stored copy made before
// folders were recorded still restores.
#include "nuvex/motor/tests/ArbolBytes.h"
#include "nuvex/motor/tests/EntornoMotor.h"

#include "nuvex/motor/CarpetasRestauracion.h"

#include <gtest/gtest.h>

using namespace nuvex::prueba;

namespace {

QByteArray B(const QString &ruta)
{
    return QFile::encodeName(ruta);
}

void Carpeta(const QString &ruta)
{
    ASSERT_TRUE(QDir().mkpath(ruta)) << ruta.toStdString();
}

void Modo(const QString &ruta, mode_t modo)
{
    ASSERT_EQ(::chmod(B(ruta).constData(), modo), 0) << ruta.toStdString();
}

void Fecha(const QString &ruta, qint64 segundos)
{
    const struct timespec tiempos[2] = {{segundos, 0}, {segundos, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, B(ruta).constData(), tiempos, AT_SYMLINK_NOFOLLOW), 0) << ruta.toStdString();
}

// The modification moment of every folder below `raiz`, by path relative to it.
QMap<QString, qint64> FechasCarpetas(const QString &raiz)
{
    QMap<QString, qint64> fechas;
    QDirIterator it(raiz, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        struct stat st
        {
        };
        if (::lstat(B(ruta).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            fechas.insert(
                QDir(raiz).relativeFilePath(ruta), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    }
    return fechas;
}

// A tree whose folders say something: empty ones (one inside another),
// modes of every kind, one without write permission holding a file, and
// moments in the past, set once everything inside is written.
void ArbolDeCarpetas(const QString &d)
{
    Escribir(d + QStringLiteral("/a.txt"), "arriba");
    Carpeta(d + QStringLiteral("/vacía/honda"));
    Carpeta(d + QStringLiteral("/otra_vacía"));
    Escribir(d + QStringLiteral("/privada/secreto.txt"), "solo mío");
    Escribir(d + QStringLiteral("/lectura/fijo.txt"), "no cambia");
    Carpeta(d + QStringLiteral("/grupo"));
    Modo(d + QStringLiteral("/vacía/honda"), 0751);
    Modo(d + QStringLiteral("/privada"), 0700);
    Modo(d + QStringLiteral("/grupo"), 02775);
    Modo(d + QStringLiteral("/lectura"), 0555);
    qint64 segundos = 1500000000;
    for (const char *relativa : {"vacía/honda", "vacía", "otra_vacía", "privada", "lectura", "grupo", ""})
        Fecha(d + QLatin1Char('/') + QString::fromUtf8(relativa), segundos += 86400);
}

void Liberar(const QString &d)
{
    ::chmod(B(d + QStringLiteral("/lectura")).constData(), 0755);
}

} // namespace

TEST(MotorCarpetas, LasCarpetasVuelvenConSuModoYSuFecha)
{
    EntornoMotor e;
    const QString d = e.Datos();
    ArbolDeCarpetas(d);
    const QMap<QByteArray, Nodo> antes = ArbolBytes(B(d));
    const QMap<QString, qint64> fechasAntes = FechasCarpetas(d);

    const Relato copia = e.Copiar(e.Catalogo(QStringLiteral("Carpetas"), {d}));
    ASSERT_TRUE(copia.resultado) << copia.Errores();
    const Relato vuelta
        = e.RestaurarTodo(e.UltimaCopia(QStringLiteral("Carpetas")), QStringLiteral("Carpetas"), QStringLiteral("r"));
    EXPECT_TRUE(vuelta.resultado) << vuelta.Errores();
    const QString restaurado = e.BajoBase(e.Ruta(QStringLiteral("r")));
    EXPECT_EQ(ArbolBytes(B(restaurado)), antes);
    EXPECT_EQ(FechasCarpetas(restaurado), fechasAntes);
    // The catalogue's folder itself is part of the selection.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(B(restaurado).constData(), &st), 0);
    EXPECT_EQ(qint64(st.st_mtim.tv_sec), 1500000000 + 7 * 86400);
    Liberar(d);
    Liberar(restaurado);
}

// A copy made before folders were recorded: its files come back in the
// folders they need, the empty ones are simply not there.
TEST(MotorCarpetas, UnaCopiaSinCarpetasRegistradasSeRestaura)
{
    EntornoMotor e;
    const QString d = e.Datos();
    ArbolDeCarpetas(d);
    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Antigua"), {d})).resultado);
    {
        auto bd = dao::Database::Abrir(e.Repositorio() + QStringLiteral("/repositorio.db"));
        ASSERT_GT(bd->Ejecutar(QStringLiteral("DELETE FROM carpetas_copia")), 0);
    }
    const Relato vuelta
        = e.RestaurarTodo(e.UltimaCopia(QStringLiteral("Antigua")), QStringLiteral("Antigua"), QStringLiteral("r"));
    EXPECT_TRUE(vuelta.resultado) << vuelta.Errores();
    const QString restaurado = e.BajoBase(e.Ruta(QStringLiteral("r")));
    for (const char *archivo : {"a.txt", "privada/secreto.txt", "lectura/fijo.txt"})
        EXPECT_TRUE(QFileInfo::exists(restaurado + QLatin1Char('/') + QLatin1String(archivo))) << archivo;
    EXPECT_FALSE(QFileInfo::exists(restaurado + QStringLiteral("/vacía")));
    Liberar(d);
}

// Which recorded folders a restore of some files puts back.
TEST(MotorCarpetas, UnaRestauracionParcialTraeLasCarpetasDeLoMarcado)
{
    using C = nuvex::CarpetasRestauracion;
    const QList<C::Carpeta> registradas
        = {{"/d", 0755, 1, {}}, {"/d/a", 0700, 2, {}}, {"/d/a/vacía", 0750, 3, {}}, {"/d/a/vacía/honda", 0750, 4, {}},
            {"/d/b", 0755, 5, {}}, {"/d/b/vacía", 0755, 6, {}}, {"/d/vacía", 0755, 7, {}}, {"/d/a/con", 0755, 8, {}}};
    const QStringList todas = {"/d/raíz.txt", "/d/a/uno.txt", "/d/a/con/dos.txt", "/d/b/tres.txt"};
    struct Caso
    {
        const char *nombre;
        QStringList marcadas;
        QStringList esperadas;
    };
    const Caso casos[] = {
        {"nothing marked", {}, {}},
        {"everything marked", todas,
            {"/d", "/d/a", "/d/a/vacía", "/d/a/vacía/honda", "/d/b", "/d/b/vacía", "/d/vacía", "/d/a/con"}},
        {"a file of a: its folders and the empty ones below a", {"/d/a/uno.txt"},
            {"/d", "/d/a", "/d/a/vacía", "/d/a/vacía/honda"}},
        {"a file deeper down: not the empty folders of a", {"/d/a/con/dos.txt"}, {"/d", "/d/a", "/d/a/con"}},
        {"a file of the root: the empty folders beside it", {"/d/raíz.txt"}, {"/d", "/d/vacía"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QStringList elegidas;
        for (const C::Carpeta &carpeta : C::Elegir(registradas, todas, c.marcadas))
            elegidas << carpeta.ruta;
        EXPECT_EQ(elegidas, c.esperadas);
    }
}
