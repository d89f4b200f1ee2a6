#pragma once

#include "kvncoreutility.h"
#include "kvnengine_export.h"

#include <QString>

class QObject;
class QWidget;

/** The family's small utilities: those of kvncoreutility.h, plus the window services. */
namespace kvn {

/** Stops (true) or restarts (false) drawing of @p window, so a burst of changes shows at once. */
KVNENGINE_EXPORT void suspendDrawing(QWidget *window, bool suspend);
/**
 * Gives @p window the family's common look: the application's icon and a sensible size
 * when none was set. Harmless when called more than once. @p reserved is not used.
 */
KVNENGINE_EXPORT void setUpWindow(QWidget *window, QObject *reserved = nullptr);
/**
 * The library-wide set-up: the common look, plus the minimise and maximise buttons as asked.
 * The last two flags are kept for callers that pass them and change nothing.
 */
KVNENGINE_EXPORT void setUpWindow(QWidget *window, bool minimizeButton, bool maximizeButton,
                                  bool reserved1, bool reserved2);
/**
 * Makes themed icons findable: the breeze theme (a dependency of the family) stands in when the
 * platform names no theme, and is the fallback of any other theme, so that toolbars show their
 * own icons before the toolkit's few standard pixmaps. Call once the application exists.
 */
KVNENGINE_EXPORT void useIconTheme();

/** Twips to pixels at the logical resolution of @p onScreenOf's screen (the primary screen's
 *  without a widget, 96 dots per inch without a screen). */
KVNENGINE_EXPORT int twipsToPixels(int twips, const QWidget *onScreenOf);

} // namespace kvn
