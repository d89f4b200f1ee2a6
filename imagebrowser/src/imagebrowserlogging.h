#pragma once

#include <QLoggingCategory>

namespace imagebrowser {

/** The image browser's messages ("halvera.imagebrowser"). A failure that is passed over (the work
 * goes on without it) leaves a warning here; QT_LOGGING_RULES="halvera.imagebrowser.debug=true"
 * shows the notes too. */
Q_DECLARE_LOGGING_CATEGORY(lcImageBrowser)

} // namespace imagebrowser
