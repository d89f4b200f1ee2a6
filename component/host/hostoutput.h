#pragma once

class QString;

/** Lines halvera-host prints, flushed at once so they interleave with UI script output. */
namespace HostOutput {

void line(const QString &text);
void error(const QString &text);

} // namespace HostOutput
