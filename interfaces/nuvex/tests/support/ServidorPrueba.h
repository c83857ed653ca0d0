/*
 * Runs the server as a child process for as long as the object lives: Iniciar starts it and waits
 * for the port it prints, and the destructor ends it.
 */
#pragma once

#include "testsupport/Archivos.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace nuvex::prueba {

// salvix-servidor serving a repository on 127.0.0.1 with a port of the
// system's choosing, which it prints on its first line.
class ServidorPrueba
{
public:
    ~ServidorPrueba()
    {
        // The process is asked to end first and killed only if it is still running after five
        // seconds.
        if (m_proceso.state() != QProcess::NotRunning) {
            m_proceso.terminate();
            if (!m_proceso.waitForFinished(5000)) {
                m_proceso.kill();
                m_proceso.waitForFinished(5000);
            }
        }
    }

    // A failed ASSERT leaves only this method, so the calling test goes on, with Puerto() at 0 if
    // no port was read.
    void Iniciar(const QString &repositorio, const QStringList &extra = {})
    {
        const QString programa = salvix::test::CarpetaProgramas() + QStringLiteral("/salvix-servidor");
        ASSERT_TRUE(QFileInfo(programa).isExecutable()) << programa.toStdString();
        m_proceso.setProgram(programa);
        m_proceso.setArguments(QStringList {QStringLiteral("serve"), QStringLiteral("--repositorio"), repositorio,
                                   QStringLiteral("--escuchar"), QStringLiteral("127.0.0.1:0")}
            + extra);
        m_proceso.setProcessChannelMode(QProcess::SeparateChannels);
        m_proceso.start();
        ASSERT_TRUE(m_proceso.waitForStarted(10000));
        QByteArray linea;
        // The line may arrive in pieces, such as "54" and then "321\n". The time limit applies to
        // each wait, not to the whole loop.
        while (!linea.contains('\n') && m_proceso.waitForReadyRead(15000))
            linea += m_proceso.readAllStandardOutput();
        bool ok = false;
        m_puerto = linea.trimmed().toInt(&ok);
        ASSERT_TRUE(ok && m_puerto > 0) << "salida: " << linea.toStdString()
                                        << " errores: " << m_proceso.readAllStandardError().toStdString();
    }

    int Puerto() const { return m_puerto; }

private:
    QProcess m_proceso;
    int m_puerto = 0;
};

} // namespace nuvex::prueba
