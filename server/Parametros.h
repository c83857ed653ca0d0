#pragma once

#include <QHash>
#include <QString>

namespace servicio {

// The named text parameters of one request. Every accessor that finds a
// missing or unusable value raises ErrorPeticion (30) naming the parameter.
class Parametros
{
public:
    Parametros() = default;
    explicit Parametros(QHash<QString, QString> valores)
        : m_valores(std::move(valores))
    {
    }

    bool Tiene(const QString &nombre) const { return m_valores.contains(nombre); }
    QString Texto(const QString &nombre) const;
    QString Opcional(const QString &nombre, const QString &porDefecto = {}) const;
    // Plain decimal digits (an optional leading "-" only when minimo < 0),
    // within [minimo, maximo].
    qint64 Entero(const QString &nombre, qint64 minimo, qint64 maximo) const;
    qint64 EnteroOpcional(const QString &nombre, qint64 minimo, qint64 maximo, qint64 porDefecto) const;
    // "1" or "0".
    bool Bandera(const QString &nombre) const;
    // "yyyy-MM-dd", answered in the same form.
    QString Dia(const QString &nombre) const;
    // "yyyy-MM-dd HH:mm:ss" (or with "T"), answered with a blank.
    QString Momento(const QString &nombre) const;

    // Plain digits within range, or nothing.
    static bool EsEntero(const QString &texto, qint64 minimo, qint64 maximo, qint64 *valor);
    // A moment in nanoseconds since 1970 (19 digits for today's, a leading
    // "-" allowed): read whole, not through EsEntero.
    static bool EsInstante(const QString &texto, qint64 *valor);
    // A text with no control character (below 32, or 127).
    static bool SinControl(const QString &texto);

private:
    QHash<QString, QString> m_valores;
};

} // namespace servicio
