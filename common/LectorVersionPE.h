#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

namespace Utilidades {

// Reads the version resource of a Windows executable (PE32 or PE32+): the
// product version of its fixed part and the FileDescription of its first
// translation. The bytes come from outside; every offset and length is
// checked against them, and a damaged file reads as one without a resource.
class LectorVersionPE
{
public:
    struct Version
    {
        std::array<quint16, 4> producto {};
        // "" when the resource has no translation or no FileDescription.
        QString descripcion;
    };

    // The version of the executable image in `datos`, or nothing when it has
    // no version resource or its fixed part cannot be read.
    static std::optional<Version> Leer(QByteArrayView datos);

    // The product version as four numbers joined by ".".
    static QString Texto(const Version &version);
};

} // namespace Utilidades
