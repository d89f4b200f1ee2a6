#pragma once

#include "kvnengine_export.h"

#include <QColor>

namespace kvn {

/**
 * The family's colour numbers: 24-bit values with red in the low byte, green in the middle byte
 * and blue in the high byte. A value with the high bit set names a system colour by its index in
 * the low byte (5 window, 8 window text, 13 highlight, 15 button face, ...), taken from the
 * application's palette.
 */
KVNENGINE_EXPORT QColor colorFromNumber(qint64 number);
/** The colour number of @p colour (always a plain RGB value). */
KVNENGINE_EXPORT qint32 numberFromColor(const QColor &colour);

} // namespace kvn
