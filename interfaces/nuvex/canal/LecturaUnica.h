#pragma once

#include <QByteArray>
#include <QIODevice>

namespace nuvex {

// A request body that can be read only once, front to back. Qt's HTTP layer
// sends a request again on its own when the connection closes before the
// answer, unless it cannot read the body a second time: a request that
// must not be done twice goes out through this device, so that such a
// close ends it with ContentReSendError instead.
class LecturaUnica : public QIODevice
{
public:
    explicit LecturaUnica(QByteArray datos);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *datos, qint64 maximo) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_datos;
    qint64 m_leidos = 0;
};

} // namespace nuvex
