/*
 * Turns the delta engine's exceptions and byte counts into a bool, a kept error text and a
 * progress signal. Both operations hand a lambda to Ejecutar, which resets the shared error and
 * progress state before running it. Engine callbacks then pass through Tramo and Avisar, so one
 * run must end before another starts on the same object.
 */
#include "nuvex/datos/ParcheDelta.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ArchivosDatos.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/MotorDelta.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <exception>

namespace nuvex {

namespace {

// A share of the run, between `desde` and `hasta`, for the bytes done so far;
// 100 is kept for the end.
int Tramo(qint64 hechos, qint64 total, int desde, int hasta)
{
    if (total <= 0)
        return desde;
    // With 1 of 4 bytes done between 50 and 100, 50 * 1 / 4 gives 12 and the result is 62; a
    // finished input gives 99.
    return std::min(99, desde + int((hasta - desde) * std::min(hechos, total) / total));
}

} // namespace

ParcheDelta::ParcheDelta(QObject *parent)
    : QObject(parent)
{
}

void ParcheDelta::Avisar(int porcentaje)
{
    if (porcentaje > m_ultimo) {
        m_ultimo = porcentaje;
        emit Progreso(porcentaje);
    }
}

bool ParcheDelta::Ejecutar(const std::function<void()> &trabajo)
{
    m_textoError.clear();
    m_stdErr.clear();
    // Below zero, so that the opening Avisar(0) gets past the filter on a reused object too.
    m_ultimo = -1;
    try {
        Avisar(0);
        trabajo();
        Avisar(100);
        return true;
    } catch (const Error &e) {
        m_textoError = e.Descripcion();
    } catch (const std::exception &e) {
        m_textoError = QString::fromLocal8Bit(e.what());
    }
    return false;
}

bool ParcheDelta::CrearParche()
{
    return Ejecutar([this] {
        QFile base(m_base);
        ArchivosDatos::AbrirLectura(base);
        QFile nuevo(m_nuevo);
        ArchivosDatos::AbrirLectura(nuevo);
        QSaveFile parche(m_parche);
        ArchivosDatos::AbrirEscritura(parche);

        // The signature of the base is small (a few hundred bytes per MiB): it stays in memory.
        QBuffer firma;
        firma.open(QIODevice::ReadWrite);
        MotorDelta::Firma(base, firma, [&](qint64 h, qint64 t) { Avisar(Tramo(h, t, 0, 50)); });
        // Writing left the buffer at its end; the delta has to read the signature from the start.
        firma.seek(0);
        MotorDelta::Delta(firma, nuevo, parche, [&](qint64 h, qint64 t) { Avisar(Tramo(h, t, 50, 100)); });
        // An exception before this point destroys the QSaveFile uncommitted, which leaves an
        // earlier patch at that path as it was.
        ArchivosDatos::Confirmar(parche);
    });
}

bool ParcheDelta::AplicarParche()
{
    return Ejecutar([this] {
        QFile base(m_base);
        ArchivosDatos::AbrirLectura(base);
        QFile parche(m_parche);
        ArchivosDatos::AbrirLectura(parche);
        QSaveFile nuevo(m_nuevo);
        ArchivosDatos::AbrirEscritura(nuevo);
        MotorDelta::Parche(base, parche, nuevo, [&](qint64 h, qint64 t) { Avisar(Tramo(h, t, 0, 100)); });
        ArchivosDatos::Confirmar(nuevo);
    });
}

} // namespace nuvex
