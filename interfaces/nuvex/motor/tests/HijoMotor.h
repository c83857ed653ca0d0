#pragma once

#include "nuvex/motor/tests/EntornoMotor.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace nuvex::prueba {

// Starts the engine's child program (salvix-motor-hijo) with `argumentos`
// and the account of EntornoMotor in its environment, never on its command
// line.
inline void IniciarHijo(QProcess &proceso, const QStringList &argumentos)
{
    const QString hijo = QCoreApplication::applicationDirPath() + QStringLiteral("/salvix-motor-hijo");
    ASSERT_TRUE(QFileInfo(hijo).isExecutable()) << hijo.toStdString();
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("SALVIX_PRUEBA_USUARIO"), EntornoMotor::Usuario);
    entorno.insert(QStringLiteral("SALVIX_PRUEBA_CLAVE_SERVICIO"), EntornoMotor::ClaveServicio);
    entorno.insert(QStringLiteral("SALVIX_PRUEBA_CLAVE"), EntornoMotor::ClaveCifrado);
    proceso.setProcessEnvironment(entorno);
    proceso.start(hijo, argumentos);
}

} // namespace nuvex::prueba
