#include "plataforma/ApagadoSistema.h"

#include "plataforma/LanzadorProcesos.h"

namespace plataforma {

ApagadoSistema::ApagadoSistema(const QString &programa, const QStringList &argumentos)
    : m_programa(programa)
    , m_argumentos(argumentos)
{
}

bool ApagadoSistema::Apagar()
{
    // A program found through the search path could be a planted one.
    if (!LanzadorProcesos::EsProgramaAbsoluto(m_programa)) {
        qWarning("Apagado: programa sin ruta absoluta rechazado: %s", qUtf8Printable(m_programa));
        return false;
    }
    return LanzadorProcesos::Actual()->IniciarSeparado(m_programa, m_argumentos);
}

} // namespace plataforma
