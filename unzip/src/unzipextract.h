#pragma once

// The engine's writing side: folders opened without following links, files written through
// temporary names, and the workers that inflate plain entries in parallel.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

struct zip;
struct zip_file;

namespace kvnunzip {

/** A folder of the target, open as long as a job or the cache needs it. */
struct FolderHandle
{
    FolderHandle(int descriptor, bool madeNow) : fd(descriptor), made(madeNow) {}
    ~FolderHandle();
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;
    const int fd;
    const bool made; ///< this run made it, so nothing in it predates the run
};
using Folder = std::shared_ptr<FolderHandle>;

/** What one entry needs to be tested or written. */
struct Job
{
    quint64 index = 0;
    QString name;    ///< for messages
    Folder folder;   ///< where to write; none when testing
    QByteArray leaf; ///< file name inside that folder
    quint64 size = 0;
    quint64 packedSize = 0;
    quint32 crc = 0;
    quint16 method = 0;
    quint16 encryption = 0;
    time_t mtime = 0;
    mode_t mode = 0666;
    bool translate = false;
};

/** What became of a job, reported on the run's thread. */
struct Outcome
{
    QString message;    ///< empty when all went well
    bool fatal = false; ///< stops the run; message is its error
};

/** The message of a run stopped by the expansion limit of @p limit bytes. */
QString expansionLimitMessage(qint64 limit);

/** Shared by a run and its workers. */
struct Limits
{
    std::atomic<qint64> written{0};
    qint64 limit = 0;
    std::atomic<qint64> completed{0}; ///< entries written, or tested, whole
    std::atomic<bool> stop{false};
};

/**
 * Writes one entry so that nothing unchecked or half-written is ever left under its name:
 * an entry still being read goes to a temporary name, renamed over the final one only when
 * the whole entry was read and checked; a failure removes what was written.
 * Without a folder (testing), bytes are counted and nothing is written.
 */
class EntryWriter
{
public:
    EntryWriter(const Job &job, Limits &limits) : m_job(job), m_limits(limits) {}
    ~EntryWriter() { abandon(); }
    EntryWriter(const EntryWriter &) = delete;
    EntryWriter &operator=(const EntryWriter &) = delete;

    /** @p checked: the data is whole and checked already, so a free name is made directly
     *  (and removed again should writing fail). Otherwise, or when the name is taken, the
     *  file is written under a temporary name that finish() renames over the final one. */
    bool open(Outcome &outcome, bool checked);
    /** Takes the next piece of the entry's data. False on a write error or past the limit. */
    bool feed(const char *data, size_t size, Outcome &outcome);
    bool finish(Outcome &outcome);

private:
    bool writeOut(const char *data, size_t size, Outcome &outcome);
    void failed(Outcome &outcome);
    void abandon();

    const Job &m_job;
    Limits &m_limits;
    int m_fd = -1;
    bool m_direct = false;
    QByteArray m_temporary; ///< the name to remove should the entry fail
    QByteArray m_translated;
    bool m_first = true;
    bool m_translate = false;
    bool m_pendingCr = false;
};

/** Streams an open entry through @p writer; libzip inflates and checks the CRC. */
void streamEntry(zip_file *file, EntryWriter &writer, const Job &job, Outcome &outcome,
                 const Limits &limits);

/** Streams an entry opened with ZIP_FL_COMPRESSED (decrypted, still compressed) to its end,
 *  inflating it here and checking its CRC unless it is 0: for deflated AES entries, whose
 *  authentication code libzip checks only when their data is read to the end, and of which
 *  the second kind carries no CRC. */
void streamCompressed(zip_file *file, EntryWriter &writer, const Job &job, Outcome &outcome,
                      const Limits &limits);

/** Reads a WinZip AES entry of the second kind that is stored, not compressed, straight from
 *  @p archiveFd: its local header at @p localHeader; decrypts it with @p password, already
 *  found right, and refuses it unless its authentication code matches. */
void streamAesStored(int archiveFd, quint64 localHeader, const QByteArray &password,
                     EntryWriter &writer, const Job &job, Outcome &outcome, const Limits &limits);

/** Where each entry's local header starts in the file, in central-directory order; empty
 *  when the directory could not be read here (the workers then read through libzip only).
 *  @p prefix, when given, receives the number of bytes in front of the archive that its
 *  recorded offsets leave out (a self-extractor's stub put before a plain archive). */
std::vector<quint64> localHeaderOffsets(int archiveFd, quint64 *prefix = nullptr);

/** Opens the archive at @p path read-only, skipping @p prefix bytes in front of it; null with
 *  @p error set to a libzip error code when it cannot be read. */
zip *openArchive(const QByteArray &path, quint64 prefix, int *error);

/** Workers fed through a bounded queue; their outcomes wait for the run's thread. */
class WorkerPool
{
public:
    /** @p archiveFd and @p offsets must outlive the pool; @p prefix as for openArchive(). */
    WorkerPool(const QByteArray &archivePath, quint64 prefix, int archiveFd,
               const std::vector<quint64> &offsets, Limits &limits);
    ~WorkerPool();

    void submit(Job job);
    /** Waits until every submitted job is done. */
    void drain();
    std::vector<Outcome> takeOutcomes();

private:
    void work();

    QByteArray m_path;
    quint64 m_prefix;
    int m_archiveFd;
    const std::vector<quint64> &m_offsets;
    Limits &m_limits;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_room;
    std::condition_variable m_idle;
    std::deque<Job> m_queue;
    std::vector<Outcome> m_outcomes;
    size_t m_busy = 0;
    bool m_closing = false;
    bool m_submitterWaiting = false;
};

/** The folders of the target, made on first use and never entered through a link. */
class FolderCache
{
public:
    explicit FolderCache(int root);

    enum Problem { None, Link, CannotCreate };

    /** @p relative ("" for the target itself), or null with @p problem set. */
    Folder get(const QString &relative, Problem &problem);
    /** The system's reason for the last CannotCreate. */
    QString failure() const { return m_failure; }

private:
    Folder m_root;
    QHash<QString, Folder> m_open;
    QString m_failure;
};

} // namespace kvnunzip
