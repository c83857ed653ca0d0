#include "nuvex/ajustes/ClaveSecreta.h"

#include <algorithm>

namespace nuvex {

namespace {
// Overwrites the characters only when this holder is their sole owner:
// writing into shared data would detach and wipe a private copy instead.
void Borrar(QString &texto)
{
    if (!texto.isEmpty() && texto.isDetached())
        std::fill(texto.data(), texto.data() + texto.size(), QChar(0));
    texto.clear();
}
} // namespace

ClaveSecreta::~ClaveSecreta()
{
    Borrar(m_valor);
}

void ClaveSecreta::setValor(const QString &valor)
{
    if (valor.constData() == m_valor.constData())
        return;
    Borrar(m_valor);
    m_valor = valor;
}

} // namespace nuvex
