#pragma once

#include <QLoggingCategory>

namespace codelibrary {

/** The code library's messages ("halvera.codelibrary"). A failure that is passed over (the work
 *  goes on without it) leaves a warning here; QT_LOGGING_RULES="halvera.codelibrary.debug=true"
 *  shows the notes too. */
Q_DECLARE_LOGGING_CATEGORY(lcCodeLibrary)

} // namespace codelibrary
