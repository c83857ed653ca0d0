#pragma once

#include <QMetaType>
#include <QString>

namespace controles {

// The button's font as the property bag keeps it.
struct ButtonFont
{
    QString name = QStringLiteral("Tahoma");
    double size = 8.25;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;

    bool operator==(const ButtonFont &) const = default;
};

} // namespace controles

Q_DECLARE_METATYPE(controles::ButtonFont)
