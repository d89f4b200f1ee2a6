/*
 * Writes each message as one UTF-8 line to stdout, or to stderr with a program prefix, and flushes
 * it at once.
 */
#include "hostoutput.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace HostOutput {

namespace {

void write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void line(const QString &text)
{
    write(stdout, text.toUtf8());
}

void error(const QString &text)
{
    write(stderr, QStringLiteral("halvera-host: ").toUtf8() + text.toUtf8());
}

} // namespace HostOutput
