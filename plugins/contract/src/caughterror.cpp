/*
 * Turns whatever escaped an entry point into an error number and message, checking the most
 * specific exception type first.
 */
#include "caughterror.h"

#include <new>

namespace plugin {

CaughtError CaughtError::from(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return {7, QStringLiteral("Out of memory")};
    } catch (const std::exception &e) {
        const QString text = QString::fromLocal8Bit(e.what());
        // A standard exception whose what() is empty still yields a readable message rather than a
        // blank one.
        return {5, text.isEmpty() ? QStringLiteral("Invalid procedure call or argument") : text};
    } catch (...) {
        return {51, QStringLiteral("Internal error")};
    }
}

} // namespace plugin
