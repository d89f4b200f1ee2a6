#include "history.h"

#include "kvncoreutility.h"
#include "kvnsafefile.h"
#include "tavolosettings.h"

#include <QFile>

namespace tavolo {

namespace {

const QString Operation = QStringLiteral("GrabaHistorialSQL");

bool fail(const QFileDevice &file, QString *error)
{
    if (error)
        *error = kvn::errorText(Operation, file.error(), file.errorString());
    return false;
}

bool cannotWrite(const QString &fileName, const QString &reason, QString *error)
{
    if (error)
        *error = kvn::errorText(Operation, QFileDevice::WriteError,
                                QStringLiteral("Cannot write %1: %2").arg(fileName, reason));
    return false;
}

// Lines end at a line feed; a carriage return before it belongs to the ending. A last line
// without an ending still counts.
bool readLines(QFile &file, QList<QByteArray> *lines, qsizetype *count)
{
    if (!file.open(QIODevice::ReadOnly))
        return false;
    qsizetype n = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            return false;
        ++n;
        if (lines) {
            if (line.endsWith('\n'))
                line.chop(1);
            if (line.endsWith('\r'))
                line.chop(1);
            lines->append(line);
        }
    }
    *count = n;
    return file.error() == QFileDevice::NoError;
}

} // namespace

QString historyFileName()
{
    return settings().HistoryFolder + QStringLiteral("tavolo.his");
}

bool historyEnabled()
{
    return !settings().HistoryFolder.isEmpty();
}

bool GrabaHistorialSQL(const QString &sheetText, QString *error)
{
    if (!historyEnabled())
        return true;
    // Checked before the file is read: no limit, no writing.
    if (settings().HistoryLimit < 0) {
        if (error)
            *error = kvn::errorText(Operation, 13,
                                    QStringLiteral("The history limit \"%1\" in %2 is not a number")
                                        .arg(settings().HistoryLimitText, settingsFileName()));
        return false;
    }

    const QString fileName = historyFileName();

    qsizetype lineCount = 0;
    {
        QFile file(fileName);
        if (file.exists() && !readLines(file, nullptr, &lineCount))
            return fail(file, error);
    }

    const QString text = StripLineBreaks(sheetText);
    if (text.isEmpty())
        return true;
    const QByteArray line = text.toUtf8() + "\r\n";

    QString reason;
    if (lineCount + 1 > settings().HistoryLimit) {
        // Replaced whole so a reader never sees a half-written file, and a full disk keeps the
        // history there was.
        if (!kvn::writeFileSafely(fileName, line, &reason, true))
            return cannotWrite(fileName, reason, error);
        return true;
    }

    // One write per line in append mode: another process appending to the same file cannot
    // land inside this line, and a line the disk has no room for is not left half written.
    if (!kvn::appendToFile(fileName, line, &reason, true))
        return cannotWrite(fileName, reason, error);
    return true;
}

QList<HistoryItem> LoadHistoryList(QString *error)
{
    QList<HistoryItem> items;
    if (!historyEnabled())
        return items;
    QFile file(historyFileName());
    if (!file.exists())
        return items;

    QList<QByteArray> lines;
    qsizetype count = 0;
    if (!readLines(file, &lines, &count) && error)
        *error = file.errorString();

    items.reserve(lines.size());
    int i = 0;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        ++i;
        HistoryItem item;
        item.Key = QStringLiteral("k%1").arg(i);
        item.Number = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        item.Statement = QString::fromUtf8(*it);
        items.append(item);
    }
    return items;
}

} // namespace tavolo
