#pragma once

#include <QString>

// The system event log of the service: entries with a type (1 error,
// 2 warning, 4 information), an identifier and a text.
class RegistroEventos
{
public:
    static constexpr int TipoError = 1;
    static constexpr int TipoAviso = 2;
    static constexpr int TipoInformacion = 4;

    virtual ~RegistroEventos();
    virtual void Escribir(int tipo, int identificador, const QString &texto) = 0;
};
