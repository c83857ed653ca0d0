/*
 * Works out which pixels belong to the button from its shape and size. Cut gives the pixels lost
 * at both ends of a row, and the hit test and the row rectangles both rely on it, so they agree.
 */
#include "ButtonRegion.h"

namespace controles {

int ButtonRegion::Cut(int y) const
{
    const bool borde = y == 0 || y == m_alto - 1;
    const bool junto = y == 1 || y == m_alto - 2;
    switch (m_forma) {
    case Shape::Round3:
        return borde ? 1 : 0;
    case Shape::Round4:
        return borde ? 2 : (junto ? 1 : 0);
    default:
        return 0;
    }
}

bool ButtonRegion::Contains(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_ancho || y >= m_alto)
        return false;
    const int corte = Cut(y);
    return x >= corte && x < m_ancho - corte;
}

QVector<QRect> ButtonRegion::Runs() const
{
    QVector<QRect> filas;
    for (int y = 0; y < m_alto; ++y) {
        // A row narrower than its two cuts gives no rectangle.
        const int corte = Cut(y);
        if (m_ancho - 2 * corte > 0)
            filas.append(QRect(corte, y, m_ancho - 2 * corte, 1));
    }
    return filas;
}

} // namespace controles
