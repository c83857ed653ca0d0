/*
 * Gives the abstract engine interface its constructor and out-of-line destructor.
 */
#include "client/workspace/MotorOperacion.h"

MotorOperacion::MotorOperacion(QObject *parent)
    : QObject(parent)
{
}

MotorOperacion::~MotorOperacion() = default;
