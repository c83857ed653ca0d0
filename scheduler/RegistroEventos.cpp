/*
 * Gives the abstract event log its virtual destructor's one out-of-line definition.
 */
#include "scheduler/RegistroEventos.h"

RegistroEventos::~RegistroEventos() = default;
