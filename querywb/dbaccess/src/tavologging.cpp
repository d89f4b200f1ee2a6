/*
 * Defines the workbench's log category; info messages and above show by default.
 */
#include "tavologging.h"

namespace tavolo {

Q_LOGGING_CATEGORY(lcTavolo, "halvera.tavolo", QtInfoMsg)

} // namespace tavolo
