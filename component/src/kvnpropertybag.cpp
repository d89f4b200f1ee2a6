#include "kvnpropertybag.h"

namespace kvn {

PropertyBag::~PropertyBag() = default;

} // namespace kvn
