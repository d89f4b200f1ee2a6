#pragma once

#include <QString>

#include <exception>

namespace plugin {

/** An error caught on its way out of a plug-in's entry point, as its error fields give it. */
struct CaughtError
{
    int number = 0;
    QString message;

    /**
     * Describes @p error: running out of memory is 7 "Out of memory", any other standard
     * exception 5 with its own text, anything else 51 "Internal error".
     */
    static CaughtError from(std::exception_ptr error);
};

} // namespace plugin
