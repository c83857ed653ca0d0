// The shell namespace: the virtual desktop, the computer's volumes, folders
// of the file system, and what is never listed or descended.
#include "ArbolPrueba.h"

#include "plataforma/Rutas.h"
#include "selector/EspacioNombres.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace archpick;
using archpick::prueba::ArbolPrueba;

namespace {

// Keeps the order of the elements, so comparing the result with a list of names checks the sorting
// as well as the content.
QStringList Nombres(const QList<ElementoShell> &elementos)
{
    QStringList nombres;
    for (const ElementoShell &e : elementos)
        nombres.append(e.nombre);
    return nombres;
}

// The name must match exactly, and the first match is returned. The pointer leads into the given
// list, so it is valid only while that list lives unchanged; null means that the name is not
// there.
const ElementoShell *Buscar(const QList<ElementoShell> &elementos, const QString &nombre)
{
    for (const ElementoShell &e : elementos) {
        if (e.nombre == nombre)
            return &e;
    }
    return nullptr;
}

// A mount table of the test's own, put back when the case ends.
class TablaMontajes
{
public:
    // The file is written before its path is set, so nobody can read a table that does not exist
    // yet. The path is a static setting shared by the whole process, so two of these objects must
    // not be alive at once.
    explicit TablaMontajes(const QByteArray &texto)
    {
        salvix::test::EscribirArchivo(m_carpeta.ruta("mounts"), texto);
        plataforma::Rutas::EstablecerTablaMontajes(m_carpeta.ruta("mounts"));
    }
    // The destructor's body runs before the members are destroyed, so the setting stops pointing
    // into m_carpeta while the folder still exists.
    ~TablaMontajes() { plataforma::Rutas::EstablecerTablaMontajes(QString()); }

private:
    salvix::test::CarpetaTemporal m_carpeta;
};

} // namespace

TEST(SelectorEspacio, ElEscritorioTieneLaCarpetaPersonalYElEquipo)
{
    EspacioNombres espacio;
    const auto raiz = espacio.Describir(ItemIdLista::Escritorio());
    ASSERT_TRUE(raiz);
    EXPECT_EQ(raiz->nombre, "Escritorio");
    EXPECT_FALSE(raiz->sistemaArchivos);

    // The second argument asks for files as well as folders; with false only folders come back, as
    // the tree needs them.
    const auto hijos = espacio.Enumerar(ItemIdLista::Escritorio(), true);
    ASSERT_TRUE(hijos);
    ASSERT_EQ(Nombres(*hijos), QStringList({"Carpeta personal", "Equipo"}));
    EXPECT_EQ((*hijos)[0].nombreAnalisis, QDir::cleanPath(QDir::homePath()));
    EXPECT_TRUE((*hijos)[0].sistemaArchivos);
    EXPECT_EQ((*hijos)[1].nombreAnalisis, "::Equipo");
    EXPECT_FALSE((*hijos)[1].sistemaArchivos);
    // The computer has a name for parsing but no place in the file system, so its path is empty.
    // Callers have to allow for that before they use a path.
    EXPECT_EQ(espacio.RutaDe((*hijos)[1].absoluta), QString());
}

TEST(SelectorEspacio, ElEquipoMuestraLosVolumenesRealesYNuncaLosPseudosistemas)
{
    ArbolPrueba arbol;
    arbol.Carpeta("vol");
    arbol.Carpeta("grupos");
    arbol.Carpeta("tapado");
    arbol.Archivo("hosts", 3);
    // Each line gives device, mount point, type and options. The order counts for tapado: its ext4
    // line is followed by a proc line on the same point, and the later mount is the one in view.
    // vol appears in two lines and hosts is a file, not a folder.
    const QByteArray tabla = "overlay / overlay rw 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "sysfs /sys sysfs rw 0 0\n"
                             "tmpfs /run tmpfs rw 0 0\n"
                             "devtmpfs /dev devtmpfs rw 0 0\n"
                             "/dev/sdb1 "
        + arbol.Ruta("vol").toUtf8() + " ext4 rw 0 0\n" + "cgroup2 " + arbol.Ruta("grupos").toUtf8()
        + " cgroup2 rw 0 0\n" + "/dev/sdc1 " + arbol.Ruta("tapado").toUtf8() + " ext4 rw 0 0\n" + "proc "
        + arbol.Ruta("tapado").toUtf8() + " proc rw 0 0\n" + "/dev/sda1 " + arbol.Ruta("hosts").toUtf8()
        + " ext4 rw 0 0\n" + "/dev/sdb1 " + arbol.Ruta("vol").toUtf8() + " ext4 rw 0 0\n";
    // Has to be in place before the volumes are listed, and stays until the end of the test
    // because the later listings depend on it too.
    TablaMontajes montajes(tabla);
    EspacioNombres espacio;
    const auto volumenes = espacio.Enumerar(ItemIdLista::DeComponente(ItemIdLista::ComponenteEquipo), false);
    ASSERT_TRUE(volumenes);
    // "/" first; a kernel file system, a mount hidden under a later kernel
    // mount and a file mounted over a file are no volumes; a mount point
    // named twice shows once.
    EXPECT_EQ(Nombres(*volumenes), QStringList({"/", arbol.Ruta("vol")}));
    EXPECT_EQ(espacio.RutaDe((*volumenes)[1].absoluta), arbol.Ruta("vol"));

    const auto raiz = espacio.Enumerar((*volumenes)[0].absoluta, true);
    ASSERT_TRUE(raiz);
    for (const char *pseudo : {"proc", "sys", "dev", "run"})
        EXPECT_EQ(Buscar(*raiz, pseudo), nullptr) << pseudo;
    // Nor below a kernel mount elsewhere.
    EXPECT_TRUE(espacio.EsVirtual(arbol.Ruta("grupos/x")));
    // Leaving proc out of the listing of "/" is not enough: an identifier that names it directly
    // must be refused as well.
    EXPECT_FALSE(espacio.Enumerar(ItemIdLista::DeComponentes({ItemIdLista::ComponenteEquipo, "/", "proc"}), true));
}

TEST(SelectorEspacio, UnaCarpetaSeListaOrdenadaConOcultosYEnlacesQueNoSonCarpetas)
{
    ArbolPrueba arbol;
    arbol.Archivo("beta.txt", 5);
    arbol.Archivo("Alfa.doc", 1500);
    arbol.Archivo(".oculto", 1);
    arbol.Carpeta("con/dentro");
    arbol.Carpeta("sin");
    arbol.Archivo("sin/solo.txt", 1);
    // This folder holds nothing but a link to a folder, which separates "has a subfolder" from
    // "has something that leads to a folder".
    arbol.Carpeta("solo-enlace");
    arbol.Enlace("solo-enlace/fuera", arbol.Ruta("con"));
    arbol.Enlace("atajo", arbol.Ruta("con"));

    EspacioNombres espacio;
    const ItemIdLista datos = ItemIdLista::DeComponentes({ItemIdLista::ComponentePersonal, "datos"});
    // The component "datos" under the personal folder must lead to the test's own tree; otherwise
    // the checks below would read some other folder.
    ASSERT_EQ(espacio.RutaDe(datos), arbol.Raiz());
    const auto todo = espacio.Enumerar(datos, true);
    ASSERT_TRUE(todo);
    // Files and folders are sorted together by name: con comes after beta.txt instead of being
    // moved to the front. The link atajo is listed, but not as a folder, although its target is
    // one.
    EXPECT_EQ(Nombres(*todo), QStringList({".oculto", "Alfa.doc", "atajo", "beta.txt", "con", "sin", "solo-enlace"}));
    const ElementoShell *atajo = Buscar(*todo, "atajo");
    ASSERT_TRUE(atajo);
    EXPECT_TRUE(atajo->esEnlace);
    EXPECT_FALSE(atajo->esCarpeta);
    const ElementoShell *alfa = Buscar(*todo, "Alfa.doc");
    ASSERT_TRUE(alfa);
    EXPECT_EQ(alfa->tamano, 1500);
    EXPECT_EQ(alfa->nombreAnalisis, arbol.Ruta("Alfa.doc"));
    EXPECT_TRUE(alfa->modificado.isValid());

    // For the tree: folders only, never a link, and whether each holds one.
    const auto carpetas = espacio.Enumerar(datos, false);
    ASSERT_TRUE(carpetas);
    ASSERT_EQ(Nombres(*carpetas), QStringList({"con", "sin", "solo-enlace"}));
    // con holds the folder dentro, sin holds only a file and solo-enlace only a link, so only the
    // first can be expanded in the tree.
    EXPECT_TRUE((*carpetas)[0].tieneSubcarpetas);
    EXPECT_FALSE((*carpetas)[1].tieneSubcarpetas);
    EXPECT_FALSE((*carpetas)[2].tieneSubcarpetas);
}

TEST(SelectorEspacio, UnaCarpetaQueNoSePuedeAbrirNoTieneContenido)
{
    ArbolPrueba arbol;
    arbol.Archivo("f.txt", 1);
    EspacioNombres espacio;
    const QStringList base = {ItemIdLista::ComponentePersonal, "datos"};
    // Five ways to have no content: a name that does not exist, a file, a step up to the parent,
    // an unknown virtual root and an empty identifier. Each must give no result, which a caller
    // can tell from the empty list of an empty folder.
    const ItemIdLista casos[] = {
        ItemIdLista::DeComponentes(base + QStringList {"no-existe"}),
        ItemIdLista::DeComponentes(base + QStringList {"f.txt"}),
        ItemIdLista::DeComponentes(base + QStringList {".."}),
        ItemIdLista::DeComponentes({"::otro"}),
        ItemIdLista(),
    };
    for (const ItemIdLista &c : casos)
        EXPECT_FALSE(espacio.Enumerar(c, true)) << qPrintable(c.Componentes().join('|'));
    // The step up is already refused when the path is built, so ".." cannot be used to get a path
    // outside the folder.
    EXPECT_EQ(espacio.RutaDe(casos[2]), QString());
}
