#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace kvnunzip {

/** The option record that drives one run of the engine; flags are 1 (on) or 0 (off). */
struct UnzipOptions
{
    qint32 extractOnlyNewer = 0;
    qint32 spaceToUnderscore = 0;
    qint32 promptToOverwrite = 0;
    qint32 quietLevel = 0; ///< 0 every message, 1 problems only, 2 none
    qint32 writeToStdout = 0;
    qint32 testOnly = 0; ///< read and check every entry, write nothing
    qint32 listOnly = 0;
    qint32 freshen = 0;
    qint32 showComment = 0;
    qint32 useFolderNames = 0; ///< off: entries land in the target folder without their paths
    qint32 overwriteAll = 0;
    qint32 translateLineEnds = 0;
    qint32 archiveInfo = 0;
    qint32 caseSensitive = 0; ///< on: names to extract or exclude match case exactly
    qint32 privileges = 0;
    QString zipFile;
    QString targetFolder;
    /// Code page of the names stored without the UTF-8 flag: "CP437" (also when empty), "OEM"
    /// or a code page's name; see EntryNameDecoder.
    QString nameEncoding = QStringLiteral("CP437");
};

/** One archive entry as the listing callback receives it. */
struct ListedEntry
{
    QString name; ///< full path inside the archive, "/" separated
    QString method;
    QDateTime date;        ///< last change, in UTC
    qint64 size = 0;       ///< uncompressed
    qint64 packedSize = 0; ///< compressed
    qint32 ratio = 0;      ///< percent saved by compression
    quint32 crc = 0;
    bool encrypted = false;
};

/** Answers of the replace callback. */
enum OverwriteAnswer : qint32 {
    DoNotOverwrite = 100,
    OverwriteThisFile = 102,
    OverwriteAllFiles = 103,
    OverwriteNone = 104,
};

/** The engine's callbacks; any may be left empty. */
struct UnzipCallbacks
{
    std::function<void(const QString &message)> print;
    std::function<qint32(const QString &file)> replace;
    /// Fills @p password and returns 0, or returns non-zero to refuse.
    std::function<qint32(QByteArray &password, const QString &entry)> password;
    std::function<void(const ListedEntry &entry)> listing;
    /// Called before each entry; non-zero cancels the run.
    std::function<qint32(const QString &entry, qint64 size)> service;
};

/** Result codes of run(): success is never 0. */
enum UnzipResult : qint32 {
    UnzipFailed = 0,   ///< nothing could be done, or not everything, or no selected entry was
                       ///< extracted for problems; errorString() says why
    UnzipOk = 1,       ///< every selected entry was listed, tested or extracted
    UnzipWarnings = 2, ///< done, but some entries were skipped and reported
};

/** Lists, tests and extracts zip archives. One run at a time per engine. */
class UnzipEngine
{
public:
    static constexpr int MaxNames = 1023;

    /** Runs over the archive named in @p options: entries named in @p include (all when it is
     *  empty), less those in @p exclude. Entry names never lead outside the target folder. */
    qint32 run(const QStringList &include, const QStringList &exclude, const UnzipOptions &options,
               const UnzipCallbacks &callbacks);

    QString errorString() const { return m_errorString; }

    /** Most bytes a run writes; 0 means max(100 × archive size, 1 GiB). */
    void setExpansionLimit(qint64 bytes) { m_expansionLimit = bytes; }
    qint64 expansionLimit() const { return m_expansionLimit; }

    /** Version of the archive library: major, minor, patch. */
    static void version(int &major, int &minor, int &patch);

private:
    QString m_errorString;
    qint64 m_expansionLimit = 0;
};

} // namespace kvnunzip
