#include "kvnerrorraiser.h"

namespace kvn {

ErrorRaiser::~ErrorRaiser() = default;

} // namespace kvn
