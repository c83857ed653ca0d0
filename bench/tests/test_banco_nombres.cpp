// The benchmark run whole on a tree of hard names: its restore must come back
// byte for byte (verificado=si) and its own texts must read as written. The
// peers are stand-ins that fail every phase, so the run needs neither of them
// and shows a failed phase's line.
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/NombresDificiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(BancoNombres, LaRestauracionVuelveIgualYLosTextosSeLeenBien)
{
    salvix::test::CarpetaTemporal t;
    ASSERT_TRUE(t.valida());
    const QByteArray origen = QFile::encodeName(t.ruta(QStringLiteral("origen")));
    ASSERT_EQ(::mkdir(origen.constData(), 0755), 0);
    ASSERT_TRUE(salvix::test::HacerArbolDificil(origen));
    const QString pares = t.ruta(QStringLiteral("pares"));
    ASSERT_TRUE(QDir().mkpath(pares));
    for (const QString &par : {QStringLiteral("restic"), QStringLiteral("borg")}) {
        QFile guion(pares + QLatin1Char('/') + par);
        ASSERT_TRUE(guion.open(QIODevice::WriteOnly));
        guion.write("#!/bin/sh\nexit 3\n");
        guion.close();
        ASSERT_TRUE(guion.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QProcess banco;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("PATH"), pares + QLatin1Char(':') + entorno.value(QStringLiteral("PATH")));
    banco.setProcessEnvironment(entorno);
    banco.setProcessChannelMode(QProcess::MergedChannels);
    banco.start(QStringLiteral(SALVIX_BENCH),
        {QStringLiteral("--trabajo"), t.ruta(QStringLiteral("trabajo")), QStringLiteral("--conjunto"),
            QStringLiteral("usr"), QStringLiteral("--origen"), QFile::decodeName(origen), QStringLiteral("--datos"),
            t.ruta(QStringLiteral("datos"))});
    ASSERT_TRUE(banco.waitForFinished(10 * 60 * 1000)); // a hang guard only
    const QString salida = QString::fromUtf8(banco.readAll());
    SCOPED_TRACE(salida.toStdString());
    EXPECT_EQ(banco.exitCode(), 0);
    EXPECT_TRUE(salida.contains(QStringLiteral("verificado=si")));
    EXPECT_TRUE(salida.contains(QStringLiteral("Verificación de la restauración: idénticos")));
    EXPECT_TRUE(salida.contains(QStringLiteral("restic restauración: terminó con código 3")));
    // Latin-1 read of UTF-8 ("Ã³" for "ó"), or an undecodable byte.
    EXPECT_FALSE(salida.contains(QChar(0xC3)));
    EXPECT_FALSE(salida.contains(QChar::ReplacementCharacter));
}

} // namespace
