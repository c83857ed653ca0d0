#pragma once

#include "scheduler/RegistroEventos.h"

// The event log on syslog, ident "ProgramadorSALVIX", facility daemon: type 1
// is an error, 2 a warning, 4 information; the message is the identifier and
// the text ("109 Service paused").
class RegistroEventosSyslog : public RegistroEventos
{
public:
    RegistroEventosSyslog();
    ~RegistroEventosSyslog() override;
    RegistroEventosSyslog(const RegistroEventosSyslog &) = delete;
    RegistroEventosSyslog &operator=(const RegistroEventosSyslog &) = delete;

    void Escribir(int tipo, int identificador, const QString &texto) override;
    static int Prioridad(int tipo);
};
