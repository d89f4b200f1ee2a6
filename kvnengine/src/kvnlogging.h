#pragma once

#include "kvnenginecore_export.h"

#include <QLoggingCategory>

namespace kvn {

/** The shared engine's messages ("halvera.engine"). A failure that is passed over (the work goes
 *  on without it) leaves a warning here. Each deliverable has a category of its own in the same
 *  way ("halvera.tavolo", "halvera.unzip", ...), so QT_LOGGING_RULES="halvera.*.debug=true"
 *  shows the whole family's notes. */
KVNENGINECORE_EXPORT const QLoggingCategory &lcEngine();

} // namespace kvn
