/*
 * Defines the interface's virtual destructor, giving its vtable one home.
 */
#include "scheduler/MotorCopia.h"

MotorCopia::~MotorCopia() = default;
