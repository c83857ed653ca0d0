// Renders every button style in four states (normal, hot, pressed, disabled) and a checked toggle, plus the main
// window's toolbar, into one PNG for a person to look at: vxbutton-muestrario [file.png]. Runs offscreen.
#include "client/controls/CajaImagen.h"
#include "client/controls/button/ButtonModel.h"
#include "client/controls/button/ButtonPainter.h"
#include "client/controls/button/PaletteColours.h"
#include "client/controls/button/QtTextEngine.h"
#include "client/controls/button/QtThemeEngine.h"
#include "client/controls/button/ToolbarButtons.h"
#include "client/controls/button/ToolbarIcons.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdio>

using namespace controles;

namespace {

// A host that asks nothing of anyone.
class HostMudo : public IButtonHost
{
public:
    void RaiseEvent(ButtonEventArgs &) override { }
    void Redraw() override { }
    void RegionChanged() override { }
    void PropertyChanged(const QString &) override { }
    void AppearanceChanged() override { }
    void TooltipChanged(const TipContents &) override { }
    bool PopupMenu(const MenuRequest &) override { return false; }
    void FocusPrevious() override { }
    void FocusNext() override { }
    std::vector<ButtonModel *> Siblings() override { return {}; }
    void QueueClick() override { }
    ButtonFont AmbientFont() const override { return ButtonFont {}; }
};

// One button painted in a state: 0 normal, 1 hot, 2 pressed, 3 disabled, 4 checked toggle.
QImage Celda(const PropertyBag &bolsa, int estado, int ancho, int alto, const SystemColours &colores, QWidget &tema)
{
    // The host is declared before the model built on it, and the painter after both, so
    // destruction in reverse order lets none outlive what it works on.
    HostMudo host;
    ButtonModel modelo(host, colores);
    modelo.ReadProperties(bolsa);
    modelo.OnResize(ancho, alto);
    if (estado == 3)
        modelo.SetEnabled(false);
    if (estado == 4) {
        modelo.SetMode(1);
        modelo.SetValue(true);
    }
    // Pressed passes through hot first: state 2 runs this branch and the next, so the press lands
    // on a button that already has the pointer over it.
    if (estado == 1 || estado == 2)
        modelo.OnMouseMove(true);
    if (estado == 2)
        modelo.OnMouseDown(1, 0, 5, 5);
    ButtonPainter pintor(modelo);
    pintor.CreateButtonRegion(ancho, alto);
    QtTextEngine texto;
    QtThemeEngine temaQt(&tema);
    BufferPixeles superficie(ancho, alto);
    pintor.Paint(superficie, texto, &temaQt);
    // The clearing below needs a format with alpha: a pixel set to qRgba(0, 0, 0, 0) lets the
    // sheet's grey show through when the cell is drawn on it.
    QImage imagen = CajaImagen::AImagen(superficie).convertToFormat(QImage::Format_ARGB32);
    // What lies outside the window region is not part of the button.
    for (int y = 0; y < alto; ++y)
        for (int x = 0; x < ancho; ++x)
            if (!pintor.Region().Contains(x, y))
                imagen.setPixel(x, y, qRgba(0, 0, 0, 0));
    return imagen;
}

} // namespace

// Lays out a grid with a row per style and a column per state, paints the cells through Celda,
// adds two toolbar rows, and answers 1 when the file cannot be written.
int main(int argc, char **argv)
{
    // Qt picks its platform while the QApplication is constructed, so the variable has to be set
    // before that. A platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString salida = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vxbutton-estilos.png");
    // A widget can only be created once the QApplication exists. This one is never shown; it is
    // there for the theme engine that Celda builds.
    QWidget tema;
    const SystemColours colores = PaletteColours::From(app.palette());

    const int ancho = 104;
    const int alto = 34;
    const int margen = 8;
    const int etiqueta = 70;
    const QStringList estados = {QStringLiteral("normal"), QStringLiteral("hot"), QStringLiteral("pressed"),
        QStringLiteral("disabled"), QStringLiteral("checked")};
    const int filas = 14;
    // The width is 70 for the labels, five columns of 104 + 8 and a margin of 8, 638 in all; the
    // height is 24 for the headings, fourteen rows of 34 + 8 and 100 for the toolbar, 712 in all.
    QImage hoja(etiqueta + estados.size() * (ancho + margen) + margen, 24 + filas * (alto + margen) + 100,
        QImage::Format_ARGB32);
    hoja.fill(QColor(0xF4, 0xF4, 0xF4));
    QPainter p(&hoja);
    p.setPen(Qt::black);
    for (int e = 0; e < estados.size(); ++e)
        p.drawText(etiqueta + e * (ancho + margen), 16, estados[e]);
    for (int estilo = 0; estilo < filas; ++estilo) {
        const int y = 24 + estilo * (alto + margen);
        p.drawText(8, y + alto / 2 + 5, QStringLiteral("style %1").arg(estilo));
        // The column number is also the state Celda takes, so the order of estados must match its
        // numbers 0 to 4.
        for (int e = 0; e < estados.size(); ++e) {
            PropertyBag b;
            b.Set(QStringLiteral("ButtonStyle"), estilo);
            b.Set(QStringLiteral("ColorScheme"), estilo == 3 || estilo == 9 ? 2 : 0);
            b.Set(QStringLiteral("Caption"), QStringLiteral("&Guardar"));
            b.Set(QStringLiteral("PictureAlign"), 0);
            b.Set(QStringLiteral("CaptionAlign"), 1);
            b.Set(QStringLiteral("DropDownSymbol"), estilo % 3 == 0 ? 6 : 0);
            QImage icono = ToolbarIcons::Image(2).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            b.Set(QStringLiteral("PictureNormal"), QVariant::fromValue(ToolbarIcons::FromImage(icono)));
            p.drawImage(etiqueta + e * (ancho + margen), y, Celda(b, e, ancho, alto, colores, tema));
        }
    }
    // The main window's toolbar: the seven buttons normal, and below them all seven hot.
    const int yBarra = 24 + filas * (alto + margen) + 4;
    p.drawText(8, yBarra + 14, QStringLiteral("toolbar"));
    for (int fila = 0; fila < 2; ++fila)
        for (int i = 0; i < ToolbarButtons::Count; ++i) {
            const QRect g = ToolbarButtons::Geometry(i);
            // The row number doubles as the state, 0 normal and 1 hot. The geometry's top is not
            // used: the rows start at yBarra, which is 616.
            p.drawImage(etiqueta + g.left(), yBarra + fila * (g.height() + 4),
                Celda(ToolbarButtons::SavedKeys(i), fila, g.width(), g.height(), colores, tema));
        }
    p.end();
    // The format follows from the file name's suffix, so a name without a known one fails here
    // just like a path that cannot be written.
    if (!hoja.save(salida)) {
        std::fprintf(stderr, "vxbutton-muestrario: cannot write %s\n", qPrintable(salida));
        return 1;
    }
    return 0;
}
