// How long the dialogs' picture loader takes to decode a large picture, beside
// Qt's own PNG reader on the same file. A program, never a test: it prints
// what it measured.
//
//   png-bench [lado] [veces]
#include "client/controls/ICajaImagen.h"
#include "client/controls/LoadPNG.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A picture box that only takes what the loader draws.
class CajaMedida : public controles::ICajaImagen
{
public:
    void Cls() override { }
    QSize TamanoExterior() const override { return m_tamano; }
    void FijarTamanoExterior(QSize tamano) override { m_tamano = tamano; }
    QSize TamanoInterior() const override { return m_tamano; }
    // 15 twips per pixel is a 96 dpi screen: 1440 twips to the inch divided by 96.
    QSize TwipsPorPixel() const override { return {15, 15}; }
    // Hands back one flat colour in the size asked for, so the loader has a background to blend on
    // and no real screen capture enters the timing.
    std::optional<controles::BufferPixeles> CapturarPixeles(QRect zona) const override
    {
        return controles::BufferPixeles(zona.width(), zona.height(), 0x00C0FFFF);
    }
    // Keeps just the pixel count of the latest drawing; the timed action compares it with the
    // picture's area to see that all of it arrived.
    void PintarMapa(const controles::BufferPixeles &mapa, QRect) override { pixeles = mapa.Ancho() * mapa.Alto(); }
    void ConservarDibujo() override { }

    qint64 pixeles = 0;

private:
    QSize m_tamano {1, 1};
};

// A photograph-like picture: smooth gradients with noise, so that it
// compresses about as a photograph does.
QImage Imagen(int lado, bool alfa)
{
    QImage imagen(lado, lado, alfa ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A fixed seed, so that every run measures the same picture.
    QRandomGenerator azar(7);
    for (int y = 0; y < lado; ++y) {
        // Both formats hold 32 bits per pixel, which is what makes writing the line as QRgb valid.
        auto *fila = reinterpret_cast<QRgb *>(imagen.scanLine(y));
        for (int x = 0; x < lado; ++x) {
            const int ruido = static_cast<int>(azar.bounded(24));
            // The noise can pass the top of the range: with lado 4000 and x 3999 the gradient
            // gives 254, and up to 23 more is cut to 255.
            const int r = std::min(255, x * 255 / lado + ruido);
            const int g = std::min(255, y * 255 / lado + ruido);
            const int b = std::min(255, (x + y) * 127 / lado + ruido);
            fila[x] = qRgba(r, g, b, alfa ? (x * 7 + y) % 256 : 255);
        }
    }
    return imagen;
}

// Returns the fastest run in milliseconds, the one least disturbed by other work on the machine,
// or -1 at the first run whose action fails. With `veces` below 1 it would return the 1e300 start
// value, so main raises the count to at least 1.
double Mejor(int veces, const std::function<bool()> &accion)
{
    double mejor = 1e300;
    for (int i = 0; i < veces; ++i) {
        QElapsedTimer t;
        t.start();
        if (!accion())
            return -1;
        mejor = std::min(mejor, t.nsecsElapsed() / 1e6);
    }
    return mejor;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Text that is not a number converts to 0, which the check below turns into the usage message.
    const int lado = args.size() > 1 ? args[1].toInt() : 4000;
    const int veces = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    QTemporaryDir carpeta;
    if (lado <= 0 || !carpeta.isValid()) {
        std::fprintf(stderr, "usage: png-bench [side] [runs]\n");
        return 1;
    }
    std::printf("%d x %d pixels, best of %d runs\n", lado, lado, veces);
    for (const bool alfa : {false, true}) {
        const QString ruta = carpeta.filePath(alfa ? QStringLiteral("rgba.png") : QStringLiteral("rgb.png"));
        if (!Imagen(lado, alfa).save(ruta, "PNG")) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(ruta));
            return 1;
        }
        QFile archivo(ruta);
        const qint64 bytes = archivo.size();

        const double qt = Mejor(veces, [&] {
            QImage leida;
            return leida.load(ruta, "PNG") && leida.width() == lado;
        });
        // The box and the loader are new in each run, so their construction is timed too and no
        // state passes from one run to the next.
        const double propio = Mejor(veces, [&] {
            CajaMedida caja;
            controles::LoadPNG cargador;
            cargador.PicBox(&caja);
            cargador.BackgroundPicture(&caja);
            cargador.SetAlpha(true);
            cargador.SetTrans(true);
            cargador.OpenPNG(ruta);
            // The product is taken in 64 bits, since a large side squared does not fit in an int.
            return !cargador.UltimoError().Hay() && cargador.ErrorNumber() == 0 && caja.pixeles == qint64 {lado} * lado;
        });
        // A ratio above 1 means LoadPNG was slower than Qt. A failed measurement shows as -1 ms,
        // with the ratio printed as 0.
        std::printf("%-5s %9.1f KB   Qt %8.1f ms   LoadPNG %8.1f ms   ratio %5.2f\n", alfa ? "RGBA" : "RGB",
            bytes / 1024.0, qt, propio, qt > 0 && propio > 0 ? propio / qt : 0.0);
    }
    return 0;
}
