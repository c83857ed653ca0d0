/*
 * Writes two-member JSON objects through TextoJson::Miembro, parses them with Qt and compares them
 * with what QJsonDocument prints for the same values. The braces are added by hand around the
 * members, so a missing separator or a bad escape shows up either as a parse error or as a
 * difference in bytes.
 */
#include "nuvex/canal/TextoJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using nuvex::TextoJson;

namespace {

// Every character class that needs escaping, and a few that must not be
// touched, in the middle and at both ends of a value.
TEST(TextoJson, EveryValueReadsBackExactlyAndAsQtWritesIt)
{
    QString controles;
    // Starts at 0, so the text holds 32 characters with U+0000 first; a writer that stops at a
    // null would lose the rest.
    for (char16_t c = 0; c < 0x20; ++c)
        controles += QChar(c);
    const QString valores[] = {
        QString(),
        QStringLiteral("/srv/a.txt"),
        QStringLiteral("\"comillas\" y \\barra\\"),
        controles,
        QStringLiteral("\x7f borrar"),
        QStringLiteral("ñandú € 日本"),
        QString::fromUtf8("\xf0\x9f\x98\x80 fuera del plano básico"),
        QStringLiteral("/"),
        QStringLiteral("\\xFF\\x0A forma almacenada"),
        QStringLiteral("\u2028\u2029"),
    };
    for (const QString &v : valores) {
        SCOPED_TRACE(qPrintable(v.toHtmlEscaped()));
        QString texto = QStringLiteral("{");
        TextoJson::Miembro(texto, QLatin1String("a"), v, true);
        TextoJson::Miembro(texto, QLatin1String("b"), v + v);
        texto += QLatin1Char('}');
        QJsonParseError error {};
        const QJsonDocument leido = QJsonDocument::fromJson(texto.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(texto);
        EXPECT_EQ(leido.object().value(QStringLiteral("a")).toString(), v);
        EXPECT_EQ(leido.object().value(QStringLiteral("b")).toString(), v + v);
        EXPECT_EQ(leido.object().size(), 2);
        // QJsonObject writes its keys sorted, so the byte comparison needs the members appended
        // above in the order a, b.
        const QJsonObject qt {{QStringLiteral("a"), v}, {QStringLiteral("b"), v + v}};
        EXPECT_EQ(texto.toUtf8(), QJsonDocument(qt).toJson(QJsonDocument::Compact));
    }
}

} // namespace
