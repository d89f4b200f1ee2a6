#pragma once

#include <QLoggingCategory>

namespace xmlexplorer {

/** The XML explorer's messages ("halvera.xmlexplorer"). A failure that is passed over (the work
 * goes on without it) leaves a warning here; QT_LOGGING_RULES="halvera.xmlexplorer.debug=true"
 * shows the notes too. */
Q_DECLARE_LOGGING_CATEGORY(lcXmlExplorer)

} // namespace xmlexplorer
