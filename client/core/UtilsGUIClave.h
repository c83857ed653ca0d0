#pragma once

#include "client/core/SesionBqz.h"

#include <QPoint>
#include <QSize>
#include <QString>

namespace UtilsGUI {

// Shows the password prompt modally, without owner, and answers
// MainMod::ResultadoClave as the prompt left it (1 right, 2 attempts used
// up, 4 cancelled). An empty expected password stands for the pass key of
// the settings. `izquierda` and `arriba` are in twips (15 to a pixel); a
// negative one centres the prompt on the screen on that axis.
qint16 PedirClave(const SesionBqz &sesion, const QString &claveEsperada, const QString &peticion, quint8 maxIntentos,
    qint16 izquierda, qint16 arriba, const QString &titulo);

// The prompt's top-left corner in pixels for a screen and a prompt size.
QPoint PosicionPeticion(qint16 izquierda, qint16 arriba, QSize pantalla, QSize peticion);

} // namespace UtilsGUI
