// How long the file selector takes to list and to check a folder of many
// files, and to check a wide tree of folders, with and without a window; and
// the longest stretch in which the window delivered no events. A program,
// never a test: it prints what it measured.
//
//   archpick-bench [archivos] [ancho] [carpeta]
//
// With a folder (an absolute path, /usr for example), the check of that
// folder at depth 8 is measured as well, reached through "Equipo", and a
// check of it stopped after a second, with the time from the stop request to
// the end of the check.
#include "nuvex/catalogo/CatalogoCopia.h"
#include "selector/NucleoSelector.h"
#include "selector/SelectorArchivos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <functional>
#include <memory>

using archpick::NodoSelector;
using archpick::NucleoSelector;

namespace {

bool EscribirArchivos(const QString &carpeta, int cuantos)
{
    if (!QDir().mkpath(carpeta))
        return false;
    for (int i = 0; i < cuantos; ++i) {
        QFile f(carpeta + QStringLiteral("/f%1.dat").arg(i, 6, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write("0123456789") != 10)
            return false;
    }
    return true;
}

bool EscribirRamas(const QString &carpeta, int ancho, int niveles)
{
    if (niveles == 0)
        return true;
    for (int i = 0; i < ancho; ++i) {
        const QString hija = carpeta + QStringLiteral("/r%1").arg(i);
        if (!QDir().mkpath(hija) || !EscribirRamas(hija, ancho, niveles - 1))
            return false;
    }
    return true;
}

// The child of a node whose text or tag is `nombre`, once the node's children
// were read; null when there is none.
NodoSelector *Hijo(NucleoSelector &nucleo, NodoSelector *nodo, const QString &nombre)
{
    if (!nodo)
        return nullptr;
    nucleo.ExpandirNodo(nodo);
    for (const auto &h : nodo->hijos) {
        if (h->texto == nombre || h->etiqueta == nombre)
            return h.get();
    }
    return nullptr;
}

// The folder `relativa` below a node, expanding each folder on the way.
NodoSelector *Descender(NucleoSelector &nucleo, NodoSelector *nodo, const QString &relativa)
{
    for (const QString &parte : relativa.split(u'/', Qt::SkipEmptyParts))
        nodo = Hijo(nucleo, nodo, parte);
    return nodo;
}

NodoSelector *Abrir(NucleoSelector &nucleo, const QString &ruta)
{
    NodoSelector *personal = Hijo(nucleo, nucleo.Arbol()->Superior(0), QStringLiteral("Carpeta personal"));
    return Descender(nucleo, personal, ruta.mid(nucleo.Espacio().CarpetaPersonal().size()));
}

// A folder reached from "Equipo", expanding each folder on the way.
NodoSelector *AbrirDesdeEquipo(NucleoSelector &nucleo, const QString &ruta)
{
    NodoSelector *equipo = Hijo(nucleo, nucleo.Arbol()->Superior(0), QStringLiteral("Equipo"));
    return Descender(nucleo, Hijo(nucleo, equipo, QStringLiteral("/")), ruta);
}

// The time an action takes and the longest gap between two deliveries of
// window events meanwhile (the whole action when it delivers none).
struct Medida
{
    double ms = 0;
    double huecoMaximoMs = 0;
};

Medida Medir(NucleoSelector &nucleo, const std::function<void()> &accion)
{
    Medida m;
    QElapsedTimer total;
    QElapsedTimer hueco;
    const std::function<void()> bombeo = nucleo.Ganchos().bombear;
    nucleo.Ganchos().bombear = [&] {
        m.huecoMaximoMs = std::max(m.huecoMaximoMs, hueco.nsecsElapsed() / 1e6);
        if (bombeo)
            bombeo();
        hueco.restart();
    };
    total.start();
    hueco.start();
    accion();
    m.huecoMaximoMs = std::max(m.huecoMaximoMs, hueco.nsecsElapsed() / 1e6);
    m.ms = total.nsecsElapsed() / 1e6;
    nucleo.Ganchos().bombear = bombeo;
    return m;
}

void Imprimir(const char *que, const Medida &m)
{
    std::printf("%-44s %10.1f ms   (longest stretch without events %8.1f ms)\n", que, m.ms, m.huecoMaximoMs);
}

void Medir(NucleoSelector &nucleo, const QString &mucho, const QString &ancho, const char *donde)
{
    std::printf("-- %s\n", donde);
    NodoSelector *nodoMucho = Abrir(nucleo, mucho);
    NodoSelector *nodoAncho = Abrir(nucleo, ancho);
    if (!nodoMucho || !nodoAncho) {
        std::printf("   the fixture folders are not in the tree\n");
        return;
    }
    Imprimir("list the folder of many files", Medir(nucleo, [&] { nucleo.SeleccionarNodo(nodoMucho); }));
    Imprimir("check it", Medir(nucleo, [&] { nucleo.PulsarCasillaNodo(nodoMucho); }));
    Imprimir("uncheck it", Medir(nucleo, [&] { nucleo.PulsarCasillaNodo(nodoMucho); }));
    Imprimir("check the wide tree (depth 8)", Medir(nucleo, [&] { nucleo.PulsarCasillaNodo(nodoAncho); }));
    Imprimir("uncheck it", Medir(nucleo, [&] { nucleo.PulsarCasillaNodo(nodoAncho); }));
}

// Checks and unchecks the folder; then checks it again and asks the check to
// stop after a second: the time from that request to the end of the check.
void MedirCarpeta(NucleoSelector &nucleo, const QString &ruta, const char *donde)
{
    std::printf("-- %s: %s\n", donde, qPrintable(ruta));
    NodoSelector *nodo = AbrirDesdeEquipo(nucleo, ruta);
    if (!nodo) {
        std::printf("   the folder is not in the tree\n");
        return;
    }
    Imprimir("check it (depth 8)", Medir(nucleo, [&] { nucleo.PulsarCasillaNodo(nodo); }));
    std::printf("   %lld folders, %lld files counted\n",
        static_cast<long long>(nucleo.ObtenerCatalogo()->NumCarpetas()),
        static_cast<long long>(nucleo.ObtenerCatalogo()->NumArchivos()));
    Imprimir("uncheck it", Medir(nucleo, [&] { nucleo.PulsarCasillaNodo(nodo); }));

    // A fresh catalogue, so that nothing of the first check is counted yet.
    const quint8 profundidad = nucleo.GetTVProfundidadExpand();
    nucleo.CargarCatalogo(std::make_shared<nuvex::CatalogoCopia>());
    nucleo.SetTVProfundidadExpand(profundidad);
    nodo = AbrirDesdeEquipo(nucleo, ruta);
    QElapsedTimer reloj;
    QElapsedTimer desdeParada;
    const std::function<void()> bombeo = nucleo.Ganchos().bombear;
    nucleo.Ganchos().bombear = [&] {
        if (!desdeParada.isValid() && reloj.elapsed() >= 1000) {
            desdeParada.start();
            nucleo.Detener();
        }
        if (bombeo)
            bombeo();
    };
    reloj.start();
    nucleo.PulsarCasillaNodo(nodo);
    nucleo.Ganchos().bombear = bombeo;
    std::printf("%-44s %10.1f ms   (from the stop request to the end %8.1f ms)\n", "check it, stopped after 1 s",
        reloj.nsecsElapsed() / 1e6, desdeParada.isValid() ? desdeParada.nsecsElapsed() / 1e6 : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir casa;
    if (!casa.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // The selector's "Carpeta personal" is the home folder: the fixture's.
    qputenv("HOME", QFile::encodeName(casa.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int archivos = args.size() > 1 ? args[1].toInt() : 20000;
    const int ancho = args.size() > 2 ? args[2].toInt() : 8;
    const QString carpeta = args.size() > 3 ? QDir::cleanPath(args[3]) : QString();
    const QString mucho = QDir::cleanPath(casa.path()) + QStringLiteral("/mucho");
    const QString arbol = QDir::cleanPath(casa.path()) + QStringLiteral("/ancho");
    if (archivos <= 0 || ancho <= 0 || !EscribirArchivos(mucho, archivos) || !EscribirRamas(arbol, ancho, 3)) {
        std::fprintf(stderr, "could not write the fixture\n");
        return 1;
    }
    std::printf("a folder of %d files; a tree of %d folders (%d wide, 3 levels)\n", archivos,
        ancho + ancho * ancho + ancho * ancho * ancho, ancho);

    {
        NucleoSelector nucleo;
        if (!nucleo.CargarCatalogo(std::make_shared<nuvex::CatalogoCopia>()))
            return 1;
        nucleo.SetTVProfundidadExpand(8);
        Medir(nucleo, mucho, arbol, "logic alone, no window");
        if (!carpeta.isEmpty())
            MedirCarpeta(nucleo, carpeta, "logic alone, no window");
    }
    {
        archpick::SelectorArchivos selector;
        selector.resize(800, 500);
        selector.show();
        if (!selector.CargarCatalogo(std::make_shared<nuvex::CatalogoCopia>()))
            return 1;
        selector.SetTVProfundidadExpand(8);
        Medir(*selector.Nucleo(), mucho, arbol, "the control on an offscreen window");
        if (!carpeta.isEmpty())
            MedirCarpeta(*selector.Nucleo(), carpeta, "the control on an offscreen window");
    }
    return 0;
}
