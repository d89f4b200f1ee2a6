#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <cstdlib>

/** Writes a fuzzer's input to @p path, whole, for code that reads files. A file that cannot be
 *  written ends the run: that is the harness failing, not the code under test. */
inline void writeFuzzInput(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), bytes.size()) != bytes.size())
        std::abort();
}
