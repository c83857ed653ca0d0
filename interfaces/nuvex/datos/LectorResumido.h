#pragma once

#include "nuvex/datos/ResumenContenido.h"

#include <QFile>
#include <QIODevice>

#include <functional>

namespace nuvex {

// A file read front to back through a QIODevice that digests what passes
// (the content hash of ResumenContenido), so a difference can be computed and
// the new content hashed in one reading. Only sequential reading is meant:
// a seek away from the read position makes Completo false.
class LectorResumido : public QIODevice
{
public:
    explicit LectorResumido(const QString &ruta);
    ~LectorResumido() override;

    bool open(OpenMode modo) override;
    void close() override;
    qint64 size() const override;
    bool seek(qint64 pos) override;
    // Why open failed, and whether it was because the path is no regular
    // file (it is opened as AperturaLectura opens).
    QString errorArchivo() const { return m_motivo; }
    bool NoRegular() const { return m_noRegular; }

    // The content hash of everything read; valid when the file was read
    // whole and in order.
    QString Final() { return m_resumen.Final(); }
    bool Completo() const { return m_enOrden; }
    qint64 Leidos() const { return m_resumen.Bytes(); }

protected:
    qint64 readData(char *datos, qint64 maximo) override;
    qint64 writeData(const char *datos, qint64 largo) override;

private:
    QFile m_archivo;
    QString m_motivo;
    bool m_noRegular = false;
    ResumenContenido m_resumen;
    bool m_enOrden = true;
};

} // namespace nuvex
