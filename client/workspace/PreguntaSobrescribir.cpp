/*
 * Asks about one file at a time through the given callback and remembers a for-all answer, which
 * then settles later calls without asking.
 */
#include "client/workspace/PreguntaSobrescribir.h"

PreguntaSobrescribir::PreguntaSobrescribir(Preguntar preguntar)
    : m_preguntar(std::move(preguntar))
{
}

bool PreguntaSobrescribir::Sobrescribir(const QString &ruta)
{
    if (m_paraTodos)
        return *m_paraTodos;
    // With no callback the file is kept.
    if (!m_preguntar)
        return false;
    switch (m_preguntar(ruta)) {
    case Respuesta::Si:
        return true;
    case Respuesta::SiATodo:
        m_paraTodos = true;
        return true;
    case Respuesta::NoATodo:
        m_paraTodos = false;
        return false;
    case Respuesta::No:
        break;
    }
    return false;
}
