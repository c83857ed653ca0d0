#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

namespace dao {

// A text parameter already in UTF-8, bound as TEXT exactly as the QString it
// came from would be. A caller that makes many rows' values before it takes
// a lock converts them there rather than while it holds the lock.
struct TextoUtf8
{
    QByteArray bytes;

    static QVariant De(const QString &texto) { return QVariant::fromValue(TextoUtf8 {texto.toUtf8()}); }
};

} // namespace dao

Q_DECLARE_METATYPE(dao::TextoUtf8)
