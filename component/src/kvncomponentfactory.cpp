/*
 * Defines the interface's virtual destructor out of line, inside the library.
 */
#include "kvncomponentfactory.h"

namespace kvn {

ComponentFactory::~ComponentFactory() = default;

} // namespace kvn
