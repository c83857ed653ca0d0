#pragma once

#include <QDateTime>

#include <memory>

namespace plataforma {

// The source of the current moment. Code that decides by the time asks
// Reloj::Actual() instead of the system clock, so a test can fix the time.
class Reloj
{
public:
    virtual ~Reloj();
    // The current local date and time.
    virtual QDateTime Ahora() const = 0;

    static std::shared_ptr<Reloj> Actual();
    // nullptr restores the system clock.
    static void Establecer(std::shared_ptr<Reloj> reloj);
};

} // namespace plataforma
