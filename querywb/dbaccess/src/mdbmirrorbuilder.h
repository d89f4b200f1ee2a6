#pragma once

// Copies an Access file into a SQLite file with libmdb. Runs only in the helper process
// (tavolo-mdbmirror): libmdb loops for ever or crashes on some damaged files, and the workbench
// must live through that. Never included by a public header.

#include <QString>

#include <functional>

namespace DbAccess {

class MdbMirrorBuilder
{
public:
    // What the mirror records of its source, so that it is made again once the file changes.
    struct Source
    {
        QString path; // absolute
        qint64 size = -1;
        qint64 modified = -1; // milliseconds since the epoch
    };
    // Called with 0 first, then with a rising percentage, 100 once the mirror is complete.
    using Progress = std::function<void(int percent)>;

    explicit MdbMirrorBuilder(Progress progress = {});

    // Fills target, an existing empty file, with the tables and views of source. On failure
    // errorString() says why, in words that follow "the file cannot be opened: ".
    [[nodiscard]] bool build(const Source &source, const QString &target);
    QString errorString() const;

private:
    Progress m_progress;
    QString m_error;
};

} // namespace DbAccess
