#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace nuvex {

// One entry of a log record, or one progress report of the engine: its
// moment, its type flags (one byte tested bit by bit: 1 information, 2 and 4
// the percentage is the current operation's or the total's, 8 or 64
// warning, 16 or 32 error, 128 an item completed) and its text.
class EntradaRegistro
{
public:
    static constexpr quint8 TipoInformacion = 1;

    // A new entry is information, with no moment (the record's save gives it
    // the record's moment) and no text.
    EntradaRegistro() = default;
    EntradaRegistro(quint8 tipo, const QString &texto, const QDateTime &fechaHora = QDateTime())
        : m_tipo(tipo)
        , m_fechaHora(fechaHora)
        , m_texto(texto)
    {
    }

    quint8 Tipo() const { return m_tipo; }
    void setTipo(quint8 tipo) { m_tipo = tipo; }
    QDateTime FechaHora() const { return m_fechaHora; }
    void setFechaHora(const QDateTime &fechaHora) { m_fechaHora = fechaHora; }
    QString Texto() const { return m_texto; }
    void setTexto(const QString &texto) { m_texto = texto; }

    bool operator==(const EntradaRegistro &otra) const = default;

private:
    quint8 m_tipo = TipoInformacion;
    QDateTime m_fechaHora;
    QString m_texto;
};

using EntradaRegistroPtr = std::shared_ptr<EntradaRegistro>;

} // namespace nuvex
