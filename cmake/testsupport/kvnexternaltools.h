#pragma once

// Outside programs the tests read their output back with: Python and its modules, pdftotext.

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace kvn::testing {

/** A Python interpreter that can import @p module: the system one first, where Debian puts
 *  its modules, then whatever the path gives. Empty when there is none. */
inline QString pythonWith(const QString &module)
{
    const QStringList candidates = {QStringLiteral("/usr/bin/python3"),
                                    QStandardPaths::findExecutable(QStringLiteral("python3"))};
    for (const QString &python : candidates) {
        if (python.isEmpty() || !QFileInfo(python).isExecutable())
            continue;
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import ") + module});
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return QString();
}

/** What @p tool prints; empty when it fails or takes over 30 s. */
inline QString runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

/** The text of each page of a PDF, as pdftotext -layout lays it out. */
inline QStringList pdfPages(const QString &path)
{
    QStringList pages =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
            .split(u'\f');
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace kvn::testing
