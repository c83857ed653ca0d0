// The dialogs' picture box: a loaded picture shows in it, blended over its own background, and stays when the box
// repaints.
#include "client/controls/CajaImagen.h"
#include "client/controls/LoadPNG.h"

#include "CreadorPNG.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/MensajesGrabados.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using controles::CajaImagen;
using controles::LoadPNG;
using controles::prueba::CreadorPNG;
using controles::prueba::ImagenPrueba;
using controles::prueba::Rgba;

namespace {

const QColor Amarillo(0xFF, 0xFF, 0xC0);

// A dialog with its picture box, loading a picture as the log-on dialog does.
class PngCajaImagen : public ::testing::Test
{
protected:
    PngCajaImagen()
    {
        ventana.resize(200, 150);
        caja = new CajaImagen(&ventana);
        caja->setObjectName(QStringLiteral("Picture1"));
        QPalette paleta = caja->palette();
        paleta.setColor(QPalette::Window, Amarillo);
        caja->setPalette(paleta);
        caja->setGeometry(10, 10, 40, 30);
        ventana.show();
    }

    void Cargar(const QByteArray &bytes)
    {
        const QString ruta = carpeta.ruta(QStringLiteral("img/password.png"));
        salvix::test::EscribirArchivo(ruta, bytes);
        auto *picture1 = ventana.findChild<CajaImagen *>(QStringLiteral("Picture1"));
        ASSERT_TRUE(picture1);
        picture1->VaciarImagen();
        cargador.PicBox(picture1);
        cargador.SetToBkgrnd(false, 0, 0);
        cargador.BackgroundPicture(picture1);
        cargador.SetAlpha(true);
        cargador.SetTrans(true);
        cargador.OpenPNG(ruta);
    }

    salvix::test::CarpetaTemporal carpeta;
    QWidget ventana;
    CajaImagen *caja = nullptr;
    LoadPNG cargador;
};

QRgb Mezcla(const Rgba &c, const QColor &fondo)
{
    const auto canal = [&](int s, int b) {
        return c.a == 255 ? s : c.a == 0 ? b : (s * c.a + b * (255 - c.a) + 255) / 256;
    };
    return qRgb(canal(c.r, fondo.red()), canal(c.g, fondo.green()), canal(c.b, fondo.blue()));
}

} // namespace

TEST_F(PngCajaImagen, LaCajaMuestraLaImagenMezcladaConSuFondo)
{
    const ImagenPrueba imagen = CreadorPNG::Generar(7, 5, 8, 6, 11);
    Cargar(CreadorPNG::Png(imagen, {}));
    ASSERT_FALSE(cargador.UltimoError().Hay()) << cargador.UltimoError().Descripcion.toStdString();
    EXPECT_EQ(caja->size(), QSize(7, 5));

    const auto esperado = CreadorPNG::Esperado(imagen, {}, {});
    for (int vez = 0; vez < 2; ++vez) {
        // The drawing became the box's own picture: clearing the drawing and repainting shows it again.
        const QImage vista = caja->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(vista.size(), QSize(7, 5));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(vista.pixel(x, y), Mezcla(esperado[static_cast<size_t>(y * 7 + x)], Amarillo))
                    << "x " << x << " y " << y;
        caja->Cls();
        QCoreApplication::processEvents();
    }

    caja->VaciarImagen();
    EXPECT_EQ(caja->grab().toImage().pixel(3, 3), Amarillo.rgb());
}

TEST_F(PngCajaImagen, UnaCajaConBordeGuardaDentroElTamanoDeLaImagen)
{
    caja->setFrameShape(QFrame::Box);
    caja->setLineWidth(2);
    const ImagenPrueba imagen = CreadorPNG::Generar(6, 4, 8, 2, 5);
    Cargar(CreadorPNG::Png(imagen, {}));
    EXPECT_EQ(caja->size(), QSize(10, 8));
    EXPECT_EQ(caja->contentsRect(), QRect(2, 2, 6, 4));
    const auto esperado = CreadorPNG::Esperado(imagen, {}, {});
    const QImage vista = caja->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(vista.pixel(x + 2, y + 2), Mezcla(esperado[static_cast<size_t>(y * 6 + x)], Amarillo));
}

TEST_F(PngCajaImagen, UnaZonaDeLaCajaEsLoQueLaCajaMuestraAhi)
{
    // The box shows its background colour with a picture of its own over part of it (the box grew after the
    // picture was kept), and then a drawing: any zone gives what the box shows there, black outside it.
    controles::BufferPixeles mapa(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            mapa.FijarPixel(x, y, static_cast<uint32_t>(x * 12) | static_cast<uint32_t>(y * 25) << 8 | 0x400000u);
    caja->PintarMapa(mapa, QRect(5, 5, 20, 10));
    caja->ConservarDibujo();
    caja->FijarTamanoExterior(QSize(50, 36));
    caja->Cls();
    const QRect zonas[] = {{0, 0, 50, 36}, {3, 4, 30, 8}, {40, 30, 20, 10}, {-5, -3, 12, 9}, {60, 0, 4, 4}};
    for (const bool conDibujo : {false, true}) {
        if (conDibujo)
            caja->PintarMapa(mapa, QRect(30, 20, 10, 5));
        const QImage vista = caja->Imagen();
        ASSERT_EQ(vista.size(), QSize(50, 36));
        for (const QRect &zona : zonas) {
            SCOPED_TRACE(QStringLiteral("%1 %2,%3 %4x%5")
                             .arg(conDibujo ? "drawing" : "own picture")
                             .arg(zona.x())
                             .arg(zona.y())
                             .arg(zona.width())
                             .arg(zona.height())
                             .toStdString());
            const auto captura = caja->CapturarPixeles(zona);
            ASSERT_TRUE(captura);
            ASSERT_EQ(QSize(captura->Ancho(), captura->Alto()), zona.size());
            for (int y = 0; y < zona.height(); ++y)
                for (int x = 0; x < zona.width(); ++x) {
                    const QPoint p = zona.topLeft() + QPoint(x, y);
                    const QRgb c = vista.rect().contains(p) ? vista.pixel(p) : qRgb(0, 0, 0);
                    ASSERT_EQ(captura->Pixel(x, y),
                        static_cast<uint32_t>(qRed(c)) | static_cast<uint32_t>(qGreen(c)) << 8
                            | static_cast<uint32_t>(qBlue(c)) << 16)
                        << "x " << x << " y " << y;
                }
        }
    }
}

TEST_F(PngCajaImagen, UnArchivoQueFaltaDejaLaCajaVacia)
{
    cargador.PicBox(caja);
    EXPECT_EQ(cargador.OpenPNG(carpeta.ruta(QStringLiteral("img/salvix.png"))), 0);
    EXPECT_EQ(cargador.ErrorNumber(), 1);
    EXPECT_EQ(caja->size(), QSize(40, 30));
    EXPECT_EQ(caja->grab().toImage().pixel(20, 20), Amarillo.rgb());
}

// The loader's message goes through the programs' message seam, never a box of the picture box's own that a
// headless run could not answer; nothing is drawn.
TEST_F(PngCajaImagen, ElAvisoDelCargadorPasaPorLaCosturaDeMensajes)
{
    const auto mensajes = std::make_shared<salvix::test::MensajesGrabados>();
    plataforma::Mensajes::Establecer(mensajes);
    cargador.PicBox(caja);
    const QImage antes = caja->Imagen();
    Cargar(CreadorPNG::PngConTablaMala());
    EXPECT_EQ(mensajes->Textos(), QStringList {QStringLiteral("Error in tree creation (Static)")});
    EXPECT_EQ(caja->Imagen(), antes);
}

TEST_F(PngCajaImagen, UnaPulsacionEnLaCajaEsUnClick)
{
    QSignalSpy clicks(caja, &CajaImagen::Click);
    QTest::mouseClick(caja, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(caja, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
}

// The box keeps its drawing in logical pixels on every screen: at ratio 2 the drawing is shown enlarged smoothly, at
// the box's own logical size; at 1x pixel for pixel.
TEST_F(PngCajaImagen, AtRatioTwoTheDrawingIsEnlargedSmoothly)
{
    controles::BufferPixeles mapa(4, 4, 0x000000);
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            mapa.FijarPixel(x, y, 0xFFFFFF);
    caja->PintarMapa(mapa, QRect(0, 0, 4, 4));
    const auto pintado = [this](int escala) {
        QImage imagen(caja->size() * escala, QImage::Format_ARGB32_Premultiplied);
        imagen.setDevicePixelRatio(escala);
        caja->render(&imagen);
        imagen.setDevicePixelRatio(1);
        return imagen.convertToFormat(QImage::Format_RGB32);
    };
    const QImage uno = pintado(1);
    EXPECT_EQ(uno.copy(0, 0, 4, 4), caja->Imagen().copy(0, 0, 4, 4).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(uno.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(uno.pixel(2, 1), qRgb(255, 255, 255));

    const QImage dos = pintado(2);
    ASSERT_EQ(dos.size(), QSize(80, 60));
    EXPECT_EQ(caja->Imagen().size(), QSize(40, 30));
    EXPECT_EQ(dos.pixel(0, 4), qRgb(0, 0, 0));
    EXPECT_EQ(dos.pixel(6, 4), qRgb(255, 255, 255));
    // Across the edge between black and white the enlargement passes through greys.
    int grises = 0;
    for (int x = 2; x < 6; ++x) {
        const int g = qGray(dos.pixel(x, 4));
        grises += g > 10 && g < 245 ? 1 : 0;
    }
    EXPECT_GE(grises, 2);
}
