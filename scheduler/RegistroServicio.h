#pragma once

#include "plataforma/Reloj.h"

#include <QString>
#include <functional>
#include <memory>

// The service log, log_serv.ini in the program folder: section LOG, one key
// per line, the key the tick count and the value the moment, the process id,
// the message and the suffix of the role. Every role of the scheduler writes
// it, from several processes at once. Two lines that fall on the same tick
// both stay: the later one gets the key followed by "." and the smallest free
// number.
class RegistroServicio
{
public:
    using Ticks = std::function<qint64()>;

    RegistroServicio(QString archivo, std::shared_ptr<plataforma::Reloj> reloj, Ticks ticks, qint64 idProceso);

    static inline const QString Seccion = QStringLiteral("LOG");
    static QString SufijoServicio();
    static QString SufijoBasurero();
    static QString SufijoCopia(const QString &tarea);

    QString Archivo() const { return m_archivo; }
    void setSufijo(const QString &sufijo) { m_sufijo = sufijo; }
    QString Sufijo() const { return m_sufijo; }

    // Appends "<moment> (<pid>): <mensaje><suffix>". False when the file
    // could not be written.
    bool Escribir(const QString &mensaje);
    // Appends a line whose value is `valor` alone.
    bool EscribirValor(const QString &valor);

private:
    QString m_archivo;
    std::shared_ptr<plataforma::Reloj> m_reloj;
    Ticks m_ticks;
    qint64 m_idProceso;
    QString m_sufijo;
};
