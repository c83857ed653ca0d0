#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace nuvex {

// Reads a file as consecutive pieces of at most `tamanoPieza` bytes (every
// piece full but the last), holding no more than the piece it hands out,
// whatever the file's size. An empty file has no pieces.
class LectorPiezas
{
public:
    static constexpr qsizetype TamanoPorDefecto = qsizetype(4) * 1024 * 1024;

    // Raises nuvex::Error (ErroresDatos::Archivo) when the file cannot be
    // opened, or for a piece size outside 1..TamanoPorDefecto.
    explicit LectorPiezas(const QString &ruta, qsizetype tamanoPieza = TamanoPorDefecto);

    // The next piece into `pieza` (its old content is dropped); false at the
    // end of the file. Raises when the file cannot be read.
    bool Siguiente(QByteArray &pieza);

    // Size of the file when it was opened, and bytes handed out so far.
    qint64 Tamano() const { return m_tamano; }
    qint64 Leidos() const { return m_leidos; }
    qsizetype TamanoPieza() const { return m_tamanoPieza; }

private:
    QFile m_archivo;
    qsizetype m_tamanoPieza;
    qint64 m_tamano = 0;
    qint64 m_leidos = 0;
};

} // namespace nuvex
