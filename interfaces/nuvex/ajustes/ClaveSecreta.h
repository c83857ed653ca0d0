#pragma once

#include <QString>

#include <memory>

namespace nuvex {

// Holder of one secret text (service password, pass key, cipher key). The
// settings object hands out its own holders, so setting `Valor` on one of
// them changes the settings. The text is wiped from memory when it is
// replaced and when the holder goes; it is never logged.
class ClaveSecreta
{
public:
    ClaveSecreta() = default;
    explicit ClaveSecreta(const QString &valor)
        : m_valor(valor)
    {
    }
    ~ClaveSecreta();
    ClaveSecreta(const ClaveSecreta &) = delete;
    ClaveSecreta &operator=(const ClaveSecreta &) = delete;

    QString Valor() const { return m_valor; }
    void setValor(const QString &valor);

private:
    QString m_valor;
};

using ClaveSecretaPtr = std::shared_ptr<ClaveSecreta>;

} // namespace nuvex
