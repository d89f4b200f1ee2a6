/*
 * Exports the runner's symbols when its library is built, and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KVNUISCRIPT_LIBRARY)
#define KVNUISCRIPT_EXPORT Q_DECL_EXPORT
#else
#define KVNUISCRIPT_EXPORT Q_DECL_IMPORT
#endif
