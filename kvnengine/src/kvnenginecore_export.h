#pragma once

#include <QtCore/qglobal.h>

// The part of the engine that needs Qt Core only, for programs and libraries without a GUI.
#if defined(KVNENGINECORE_LIBRARY)
#define KVNENGINECORE_EXPORT Q_DECL_EXPORT
#else
#define KVNENGINECORE_EXPORT Q_DECL_IMPORT
#endif
