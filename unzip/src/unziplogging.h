#pragma once

#include <QLoggingCategory>

namespace kvnunzip {

/** The unzip component's messages ("halvera.unzip"). A failure that is passed over (the work goes
 * on without it) leaves a warning here; QT_LOGGING_RULES="halvera.unzip.debug=true" shows the notes
 * too. */
Q_DECLARE_LOGGING_CATEGORY(lcUnzip)

} // namespace kvnunzip
