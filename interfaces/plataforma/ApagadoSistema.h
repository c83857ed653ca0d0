#pragma once

#include "plataforma/Apagado.h"

#include <QString>
#include <QStringList>

namespace plataforma {

// Power-off through the service manager: "/usr/bin/systemctl poweroff" by
// default, started through LanzadorProcesos::Actual() by absolute path with
// an argument list. The session's policy decides whether the user may.
class ApagadoSistema : public Apagado
{
public:
    explicit ApagadoSistema(const QString &programa = QStringLiteral("/usr/bin/systemctl"),
        const QStringList &argumentos = {QStringLiteral("poweroff")});

    bool Apagar() override;

    QString Programa() const { return m_programa; }
    QStringList Argumentos() const { return m_argumentos; }

private:
    QString m_programa;
    QStringList m_argumentos;
};

} // namespace plataforma
