#pragma once

#include "kvnenginecore_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

namespace kvn {

class SafeFilePrivate;

/**
 * Writes a file whole or not at all: the text goes to a temporary file in the target's folder,
 * every write and the last flush are checked, the data is synced to the disk and only then does
 * the temporary file take the target's name. On any failure the temporary file is removed, the
 * earlier file stays as it was and errorString() holds the system's reason ("No space left on
 * device"). A process killed half-way leaves no temporary file behind (it has no name until it is
 * complete, where the file system allows; otherwise it is locked while written and removed by the
 * next write to the same folder).
 *
 * Use:
 * @code
 *     kvn::SafeFile file(path);
 *     if (!file.open() || !file.write(bytes) || !file.commit())
 *         return fail(file.errorString());
 * @endcode
 * or give device() to a stream writer and call commit() once it is done. A SafeFile destroyed
 * without commit() leaves the target alone.
 *
 * A new file is made with the permissions a new file gets (0666 less the umask), or 0600 with
 * setPrivate(); a file that is replaced keeps its permissions.
 */
class KVNENGINECORE_EXPORT SafeFile
{
public:
    explicit SafeFile(const QString &target);
    ~SafeFile();
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    QString fileName() const;
    /** Readable and writable by the owner alone, even when it replaces a file that was not. */
    void setPrivate(bool ownerOnly);

    /** Makes the temporary file. */
    [[nodiscard]] bool open();
    /** Appends @p data; false from the first failure on (later writes do nothing). */
    [[nodiscard]] bool write(QByteArrayView data);
    /** A write-only device over the same file for writers that stream (QTextStream and the
     *  like); its failures count as write()'s do. Valid while the SafeFile is open. */
    QIODevice *device();
    /** Flushes, syncs and gives the file its name. @return false, the target untouched, when
     *  anything before failed or this step fails. */
    [[nodiscard]] bool commit();
    /** Gives up: the temporary file goes, the target stays as it was. */
    void cancel();

    /** Why the last call failed: the system's reason, without the file's name. */
    QString errorString() const;

private:
    std::unique_ptr<SafeFilePrivate> d;
};

/** Writes @p data as the whole of @p target through SafeFile. @return false with the system's
 *  reason in @p error (when given), the earlier file kept. */
[[nodiscard]] KVNENGINECORE_EXPORT bool writeFileSafely(const QString &target, QByteArrayView data,
                                                        QString *error = nullptr,
                                                        bool ownerOnly = false);

/** Appends @p data to @p target (made when missing; 0600 with @p ownerOnly) in one write, so
 *  that other processes appending to the same file cannot land inside it. A write that fails
 *  part-way takes its part back, so the file never ends in half a record. @return false with the
 *  system's reason in @p error (when given). */
[[nodiscard]] KVNENGINECORE_EXPORT bool appendToFile(const QString &target, QByteArrayView data,
                                                     QString *error = nullptr,
                                                     bool ownerOnly = false);

/**
 * Removes the files of @p folder whose names match @p nameFilter (a wildcard) and that no process
 * holds an flock on: the temporary files of writers that died half-way, where each live writer
 * holds such a lock on its file. A file is removed only while its name still leads to the file
 * that was locked. @return the paths removed.
 */
KVNENGINECORE_EXPORT QStringList removeAbandonedFiles(const QString &folder,
                                                      const QString &nameFilter);

} // namespace kvn
