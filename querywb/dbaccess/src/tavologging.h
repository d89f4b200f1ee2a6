#pragma once

#include <QLoggingCategory>

namespace tavolo {

/** The workbench's messages ("halvera.tavolo"). A failure that is passed over (the work goes on
 * without it) leaves a warning here; QT_LOGGING_RULES="halvera.tavolo.debug=true" shows the notes
 * too. */
Q_DECLARE_LOGGING_CATEGORY(lcTavolo)

} // namespace tavolo
