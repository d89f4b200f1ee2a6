// Feeds arbitrary bytes to the workbench as its history file and checks the list made of it:
// one item per line, newest first, numbered from 1, no line ending left in a statement.
#include "fuzzinput.h"
#include "history.h"
#include "tavolosettings.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t MaxInput = 64 * 1024;

// The lines a reader finds in @p bytes: each ends at a line feed; a last one without counts.
QList<QByteArray> expectedLines(QByteArray bytes)
{
    if (bytes.isEmpty())
        return {};
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir *folder = new QTemporaryDir;
    if (size > MaxInput)
        return 0;
    tavolo::settings().HistoryFolder = folder->path() + QLatin1Char('/');
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    writeFuzzInput(tavolo::historyFileName(), bytes);
    QString error;
    const QList<tavolo::HistoryItem> items = tavolo::LoadHistoryList(&error);
    const QList<QByteArray> lines = expectedLines(bytes);
    if (!error.isEmpty() || items.size() != lines.size())
        std::abort();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const tavolo::HistoryItem &item = items.at(i);
        if (item.Key != QStringLiteral("k%1").arg(i + 1) || item.Number.toInt() != i + 1 ||
            item.Statement != QString::fromUtf8(lines.at(lines.size() - 1 - i)))
            std::abort();
    }
    return 0;
}
