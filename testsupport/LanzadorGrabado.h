#pragma once

#include "plataforma/LanzadorProcesos.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace salvix::test {

// The process launcher of a test: records every program it is asked to start
// or run and starts nothing, unless it was given the real launcher to pass the
// calls on to. Like the system's, it refuses a program not named by absolute
// path; such a program is not recorded, since it could never start.
class LanzadorGrabado : public plataforma::LanzadorProcesos
{
public:
    struct Llamada
    {
        QString programa;
        QStringList argumentos;
        QString carpeta;
        QByteArray entrada;
    };

    LanzadorGrabado() = default;
    explicit LanzadorGrabado(std::shared_ptr<plataforma::LanzadorProcesos> real);

    bool IniciarSeparado(
        const QString &programa, const QStringList &argumentos, const QString &carpeta, qint64 *pid) override;
    plataforma::ResultadoProceso Ejecutar(
        const QString &programa, const QStringList &argumentos, int esperaMs, const QByteArray &entrada) override;

    // The programs started, in order.
    QStringList Programas() const;
    // Each program started followed by its arguments.
    QList<QStringList> Ordenes() const;

    QList<Llamada> inicios; // IniciarSeparado
    QList<Llamada> ejecuciones; // Ejecutar
    // IniciarSeparado's answer; with the real launcher, false starts nothing.
    bool acepta = true;
    // Ejecutar's answer without the real launcher.
    plataforma::ResultadoProceso resultado;
    // Called at every start once it is recorded.
    std::function<void(const Llamada &)> alIniciar;

private:
    std::shared_ptr<plataforma::LanzadorProcesos> m_real;
};

} // namespace salvix::test
