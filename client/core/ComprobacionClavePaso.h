#pragma once

#include <QString>

// The checking of the password prompt: the typed text must be non-blank and
// equal the expected password exactly; the attempts are counted from the
// start of each showing.
class ComprobacionClavePaso
{
public:
    enum class Resultado { Correcta, Reintentar, Agotada };

    QString ClaveCompara() const { return m_claveCompara; }
    void setClaveCompara(const QString &clave) { m_claveCompara = clave; }
    // 1 to 255.
    int MaxIntentos() const { return m_maxIntentos; }
    void setMaxIntentos(int maximo);
    int Intentos() const { return m_intentos; }

    void Reiniciar() { m_intentos = 0; }
    Resultado Comprobar(const QString &texto);

private:
    QString m_claveCompara;
    int m_maxIntentos = 3;
    int m_intentos = 0;
};
