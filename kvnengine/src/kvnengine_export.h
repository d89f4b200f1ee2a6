/*
 * Exports symbols when building the engine library, imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KVNENGINE_LIBRARY)
#define KVNENGINE_EXPORT Q_DECL_EXPORT
#else
#define KVNENGINE_EXPORT Q_DECL_IMPORT
#endif
