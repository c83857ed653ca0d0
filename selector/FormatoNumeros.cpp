#include "selector/FormatoNumeros.h"

namespace archpick {

QString FormatoNumeros::Agrupado(qint64 valor)
{
    const bool negativo = valor < 0;
    // The magnitude as unsigned text, so that the smallest value survives.
    const quint64 magnitud = negativo ? 0 - static_cast<quint64>(valor) : static_cast<quint64>(valor);
    const QString cifras = QString::number(magnitud);
    QString texto;
    texto.reserve(cifras.size() + cifras.size() / 3 + 1);
    for (qsizetype i = 0; i < cifras.size(); ++i) {
        if (i > 0 && (cifras.size() - i) % 3 == 0)
            texto += u'.';
        texto += cifras[i];
    }
    return negativo ? u'-' + texto : texto;
}

} // namespace archpick
