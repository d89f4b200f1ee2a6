/*
 * Defines the interface's virtual destructor out of line, inside the library.
 */
#include "kvnpersistentcontrol.h"

namespace kvn {

PersistentControl::~PersistentControl() = default;

} // namespace kvn
