/*
 * Exports the library's public types when building it, and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KVNCOMPONENT_LIBRARY)
#define KVNCOMPONENT_EXPORT Q_DECL_EXPORT
#else
#define KVNCOMPONENT_EXPORT Q_DECL_IMPORT
#endif
