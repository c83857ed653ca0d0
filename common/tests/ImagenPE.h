#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <optional>

// Writes small Windows executables with a version resource, as the programs
// of integrated applications carry them, for the version reader's tests.
class ImagenPE
{
public:
    std::array<quint16, 4> producto {1, 0, 0, 0};
    bool pe32Mas = false;
    bool conRecursos = true;
    bool conVersion = true;
    // (language, code page) pairs of "\VarFileInfo\Translation"; none leaves
    // VarFileInfo out.
    QList<QPair<quint16, quint16>> traducciones {{0x0C0A, 0x04E4}};
    // String tables: key ("0C0A04E4") and its (name, value) pairs.
    QList<QPair<QString, QList<QPair<QString, QString>>>> tablas {
        {QStringLiteral("0C0A04E4"), {{QStringLiteral("FileDescription"), QStringLiteral("Gestión comercial")}}}};

    QByteArray Construir() const;
    // The offset of the version resource's data inside the built file.
    static constexpr int PosicionVersion = 0x258;
};
