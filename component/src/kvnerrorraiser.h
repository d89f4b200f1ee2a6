#pragma once

#include "kvncomponent_export.h"

#include <QString>
#include <QtPlugin>

namespace kvn {

/** An error a member raised to its caller: a late-bound caller's call fails with it. */
struct RaisedError
{
    int number = 0; ///< 0: nothing was raised
    QString description;
    QString source; ///< the raising class's programmatic identifier, or the library's
};

/**
 * A component whose members can raise errors, as subscripts out of range, instead of
 * returning a value. After each member it drives, the host takes the error the member raised
 * and fails the call with it. Reach it with qobject_cast<kvn::ErrorRaiser *>(object).
 */
class KVNCOMPONENT_EXPORT ErrorRaiser
{
public:
    virtual ~ErrorRaiser();

    /** The error raised by the last member called, or one numbered 0; taking clears it. */
    virtual RaisedError takeRaisedError() = 0;
};

} // namespace kvn

Q_DECLARE_INTERFACE(kvn::ErrorRaiser, "org.halvera.ErrorRaiser/1.0")
