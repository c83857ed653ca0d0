/*
 * Supplies the abstract tray port's defaulted destructor, defined outside the class.
 */
#include "tray/PuertoBandeja.h"

PuertoBandeja::~PuertoBandeja() = default;
