#pragma once

#include <QRect>
#include <QVector>

namespace controles {

// The window region of the button: the whole rectangle, or the rectangle with its corners rounded by a 3 x 3 or
// 4 x 4 ellipse. A rounded corner loses the corner pixel (3 x 3) or the corner pixel and its two neighbours along
// the edges (4 x 4), so the corner marks the looks draw at (1, 1) stay inside.
class ButtonRegion
{
public:
    enum class Shape { Rectangle, Round3, Round4 };

    ButtonRegion() = default;
    ButtonRegion(Shape forma, int ancho, int alto)
        : m_forma(forma)
        , m_ancho(ancho)
        , m_alto(alto)
    {
    }

    Shape Form() const { return m_forma; }
    int Width() const { return m_ancho; }
    int Height() const { return m_alto; }
    bool Contains(int x, int y) const;
    // The region as one rectangle per run of inside pixels of a row, for the widget's mask.
    QVector<QRect> Runs() const;

    bool operator==(const ButtonRegion &) const = default;

private:
    // Pixels cut from the row at each end.
    int Cut(int y) const;

    Shape m_forma = Shape::Rectangle;
    int m_ancho = 0;
    int m_alto = 0;
};

} // namespace controles
