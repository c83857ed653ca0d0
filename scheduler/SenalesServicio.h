#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// The service's controls on Linux: SIGTERM and SIGINT stop it, SIGUSR1 pauses
// and SIGUSR2 continues it, SIGRTMIN+n (n from 0 to 7) is control code 128+n.
// The handler only writes the signal's number into a pipe; a notifier reads
// it on the event loop, where the events are delivered, so no work ever runs
// inside a signal handler. One object at a time per process.
class SenalesServicio : public QObject
{
    Q_OBJECT
public:
    explicit SenalesServicio(QObject *parent = nullptr);
    ~SenalesServicio() override;

    bool Instalada() const { return m_instalada; }
    // True once a stop signal arrived, before the event loop delivers it: a
    // start still running (a compaction, say) checks it before it starts
    // anything new.
    static bool DetencionRecibida();

    // Copy and housekeeping instances ignore the service's pause, continue
    // and hang-up controls (a signal sent to the whole service group must
    // not end a running backup); a copy instance's own stop cancels its run.
    static void IgnorarControles();

signals:
    void Detener();
    void Pausar();
    void Continuar();
    void Control(int codigo);

private:
    void Leer();

    bool m_instalada = false;
    std::unique_ptr<QSocketNotifier> m_notificador;
};
