/*
 * Defines KVNEDITOR_EXPORT, which exports symbols when KVNEDITOR_LIBRARY is defined and imports
 * them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KVNEDITOR_LIBRARY)
#define KVNEDITOR_EXPORT Q_DECL_EXPORT
#else
#define KVNEDITOR_EXPORT Q_DECL_IMPORT
#endif
