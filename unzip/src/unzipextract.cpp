/*
 * Extracts and tests archive entries off the run's thread and writes them to disk. A WorkerPool
 * hands queued Jobs to up to four threads, each with a Worker of its own. A Worker reads small
 * deflated or stored entries straight from the archive file, at offsets found by
 * localHeaderOffsets, and inflates and checks them in memory; other entries it streams through its
 * own libzip handle. Every path ends in an EntryWriter, which counts bytes against the shared
 * Limits, can turn CR LF into LF, and writes under a temporary name renamed over the target only
 * when the entry is complete, or straight to a name that was free. FolderCache opens target
 * folders one step at a time without following links, and streamCompressed and streamAesStored
 * serve the encrypted entries read on the run's thread.
 */
#include "unzipextract.h"

#include "unzipaes.h"
#include "unzipnames.h"

#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QThread>

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kvnunzip {

namespace {

// The unzip component's messages.
Q_LOGGING_CATEGORY(lcUnzip, "halvera.unzip", QtInfoMsg)

// Entries up to this size are inflated in one piece; larger ones are streamed.
constexpr quint64 WholeEntryLimit = 64 << 20;
// Size of each read and each inflated block when streaming; feed also looks only this far into an
// entry's first piece for a NUL byte.
constexpr size_t StreamChunk = 256 * 1024;
// Room for a local header's name and extra field read together with the data.
constexpr quint64 HeaderSlack = 30 + 1024;

// Names are unique within the process through the pid and a counter shared by all worker threads,
// e.g. ".kvnunzip-4242-7.part"; EntryWriter::open still retries when a name is already taken.
QByteArray temporaryName()
{
    static std::atomic<quint64> counter{0};
    static const QByteArray prefix = ".kvnunzip-" + QByteArray::number(::getpid()) + '-';
    return prefix + QByteArray::number(counter.fetch_add(1)) + ".part";
}

// Reads errno, so it must run before any other call can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString damaged(const Job &job, const QString &why)
{
    return QStringLiteral("error:  %1 (%2), nothing kept").arg(job.name, why);
}

// Loops because write may take only part of the buffer; an interrupted call is retried, and any
// other error returns false with errno left for systemError.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        size -= size_t(done);
    }
    return true;
}

// Reads at an absolute offset with pread, so threads sharing one descriptor never move each
// other's position. It stops at end of file or on an error, reports the bytes read through got,
// and is true only when all size bytes arrived.
bool readAll(int fd, char *data, size_t size, quint64 offset, size_t *got = nullptr)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (got)
        *got = done;
    return done == size;
}

// Zip fields are little-endian; reading them byte by byte makes alignment and host byte order
// irrelevant.
quint16 le16(const uchar *p)
{
    return quint16(p[0] | p[1] << 8);
}
quint32 le32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint64 le64(const uchar *p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

/** Tests or extracts plain entries on its own thread. */
class Worker
{
public:
    // The offsets and limits belong to the pool and the run and are shared by every worker; the
    // decompressor is this worker's alone.
    Worker(const QByteArray &archivePath, quint64 prefix, int archiveFd,
           const std::vector<quint64> &offsets, Limits &limits)
        : m_path(archivePath), m_prefix(prefix), m_archiveFd(archiveFd), m_offsets(offsets),
          m_limits(limits), m_inflater(libdeflate_alloc_decompressor())
    {
    }
    ~Worker()
    {
        libdeflate_free_decompressor(m_inflater);
        if (m_archive)
            zip_discard(m_archive);
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    Outcome process(const Job &job)
    {
        Outcome outcome;
        EntryWriter writer(job, m_limits);
        // The in-memory path needs the local header's offset and keeps both buffers bounded: only
        // deflated or stored entries whose two sizes are at most 64 MiB take it.
        const bool whole = (job.method == ZIP_CM_DEFLATE || job.method == ZIP_CM_STORE) &&
                           job.size <= WholeEntryLimit && job.packedSize <= WholeEntryLimit &&
                           job.index < m_offsets.size();
        if (whole && readPacked(job, outcome)) {
            // The entry is whole and checked before any file is made for it.
            const char *data = nullptr;
            if (inflateWhole(job, outcome, data) && writer.open(outcome, true) &&
                writer.feed(data, job.size, outcome))
                writer.finish(outcome);
            return outcome;
        }
        // A message here means readPacked found the archive cut short; otherwise the file is
        // opened unchecked, under a temporary name, since a libzip stream is checked only as it is
        // read.
        if (!outcome.message.isEmpty() || !writer.open(outcome, false))
            return outcome;
        // Anything else goes through libzip, on a handle of this worker's own.
        if (!m_archive) {
            int error = 0;
            // Opened on first need and kept until the worker ends, so later entries reuse it.
            m_archive = openArchive(m_path, m_prefix, &error);
            if (!m_archive) {
                outcome.message = damaged(job, QStringLiteral("the archive cannot be read"));
                return outcome;
            }
        }
        zip_file_t *file = zip_fopen_index(m_archive, job.index, 0);
        if (!file) {
            outcome.message = QStringLiteral("skipping: %1 (%2)")
                                  .arg(job.name, QString::fromUtf8(zip_strerror(m_archive)));
            return outcome;
        }
        streamEntry(file, writer, job, outcome, m_limits);
        zip_fclose(file);
        return outcome;
    }

private:
    // Reads the entry's compressed bytes, usually with its local header in one read. False
    // with no message when the header is not where the directory says: libzip then decides.
    bool readPacked(const Job &job, Outcome &outcome)
    {
        // Header, up to 1024 bytes of name and extra field, and the data come in one pread; got
        // may fall short near the end of the file.
        const quint64 header = m_offsets[job.index];
        m_packed.resize(HeaderSlack + job.packedSize);
        size_t got = 0;
        readAll(m_archiveFd, m_packed.data(), m_packed.size(), header, &got);
        const auto *bytes = reinterpret_cast<const uchar *>(m_packed.data());
        if (got < 30 || le32(bytes) != 0x04034b50)
            return false;
        // Data begins after the 30 fixed bytes, the name and the extra field, whose lengths sit at
        // bytes 26 and 28: a 10-byte name and a 20-byte extra field give m_start 60.
        m_start = 30 + quint64(le16(bytes + 26)) + le16(bytes + 28);
        // With that example and 1000 packed bytes the buffer holds 2054 bytes, and any read of at
        // least 1060 has everything.
        if (m_start + job.packedSize <= got)
            return true;
        // The data would have fit in the buffer, so the short read means the file ends early.
        if (m_start + job.packedSize <= m_packed.size()) {
            outcome.message = damaged(job, QStringLiteral("the archive is cut short"));
            return false;
        }
        // A long extra field: read the data on its own.
        m_packed.resize(m_start + job.packedSize);
        if (!readAll(m_archiveFd, m_packed.data() + m_start, job.packedSize, header + m_start)) {
            outcome.message = damaged(job, QStringLiteral("the archive is cut short"));
            return false;
        }
        return true;
    }

    /** Points @p data at the entry's checked data, or says in @p outcome why not. */
    bool inflateWhole(const Job &job, Outcome &outcome, const char *&data)
    {
        // Stored data is used where it lies in m_packed; both buffers are reused from job to job,
        // so data stays valid only until this worker's next entry.
        const char *packed = m_packed.data() + m_start;
        data = packed;
        if (job.method == ZIP_CM_DEFLATE) {
            m_plain.resize(job.size);
            size_t produced = 0;
            // libdeflate inflates into a buffer of exactly the declared size and reports what it
            // wrote; a stream that ends early or does not fit fails here.
            const libdeflate_result result = libdeflate_deflate_decompress(
                m_inflater, packed, job.packedSize, m_plain.data(), job.size, &produced);
            if (result != LIBDEFLATE_SUCCESS || produced != job.size) {
                outcome.message = damaged(job, QStringLiteral("damaged data"));
                return false;
            }
            data = m_plain.data();
        } else if (job.packedSize != job.size) {
            outcome.message = damaged(job, QStringLiteral("damaged data"));
            return false;
        }
        // Both methods meet the same check against the directory's CRC, started from 0 as zip's
        // CRC-32 is.
        if (libdeflate_crc32(0, data, job.size) != job.crc) {
            outcome.message = damaged(job, QStringLiteral("CRC error"));
            return false;
        }
        return true;
    }

    QByteArray m_path;
    quint64 m_prefix;
    int m_archiveFd;
    const std::vector<quint64> &m_offsets;
    Limits &m_limits;
    libdeflate_decompressor *m_inflater;
    zip_t *m_archive = nullptr;
    std::vector<char> m_packed;
    std::vector<char> m_plain;
    quint64 m_start = 0;
};

} // namespace

// Shared by the run's check before an entry starts and by feed's count of bytes written.
QString expansionLimitMessage(qint64 limit)
{
    return QStringLiteral("error:  the archive expands beyond the expansion limit of %1 bytes; "
                          "set ExpansionLimit higher to extract it")
        .arg(limit);
}

FolderHandle::~FolderHandle()
{
    ::close(fd);
}

bool EntryWriter::open(Outcome &outcome, bool checked)
{
    // Without a folder (a test run) nothing is written and feed only counts bytes.
    if (!m_job.folder)
        return true;
    if (checked) {
        // Nothing unchecked can appear under the name, and a failed write removes it again.
        m_fd = ::openat(m_job.folder->fd, m_job.leaf.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, m_job.mode);
        // The final name is written directly only here, where it was free and the data already
        // checked; m_temporary set to it lets abandon remove it again.
        if (m_fd >= 0) {
            m_temporary = m_job.leaf;
            m_direct = true;
            return true;
        }
    }
    // A name already taken is replaced only by a complete file, renamed over it.
    if (!checked || errno == EEXIST) {
        // O_EXCL and O_NOFOLLOW never reuse or follow an existing name; a clash gets a fresh
        // temporary name, up to 100 tries, while any other error stops at once.
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_temporary = temporaryName();
            m_fd = ::openat(m_job.folder->fd, m_temporary.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, m_job.mode);
            if (m_fd >= 0 || errno != EEXIST)
                break;
        }
    }
    // errno still holds the last openat's error here, so the message names its cause.
    if (m_fd < 0) {
        outcome.message =
            QStringLiteral("error:  cannot create %1 (%2)").arg(m_job.name, systemError());
        m_temporary.clear();
        return false;
    }
    return true;
}

bool EntryWriter::feed(const char *data, size_t size, Outcome &outcome)
{
    // fetch_add returns the total before this piece, counted across all threads: with a limit of
    // 100 and 90 written, a 20-byte piece makes 110 and stops the whole run, not only this entry.
    // Bytes are counted before line-end translation, and test runs count too.
    if (m_limits.written.fetch_add(qint64(size)) + qint64(size) > m_limits.limit) {
        outcome.fatal = true;
        outcome.message = expansionLimitMessage(m_limits.limit);
        m_limits.stop = true;
        return false;
    }
    if (m_fd < 0 || size == 0)
        return true;
    if (m_first) {
        // Only text is translated; an entry whose first block holds a NUL byte is binary.
        m_first = false;
        // The choice is made once, from the first non-empty piece, and holds for the whole entry.
        m_translate = m_job.translate && !std::memchr(data, 0, std::min(size, StreamChunk));
    }
    if (!m_translate)
        return writeOut(data, size, outcome);
    // CR LF becomes the platform's LF; a CR at the end of a piece waits for the next.
    m_translated.clear();
    // One byte more than the piece, for a CR held back from the previous piece.
    m_translated.reserve(qsizetype(size) + 1);
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        // A held CR not followed by LF was a lone CR and is put back: a, CR, LF, b, CR, c becomes
        // a, LF, b, CR, c, even when CR and LF arrive in different pieces.
        if (m_pendingCr && c != '\n')
            m_translated.append('\r');
        m_pendingCr = c == '\r';
        if (!m_pendingCr)
            m_translated.append(c);
    }
    return writeOut(m_translated.constData(), size_t(m_translated.size()), outcome);
}

bool EntryWriter::finish(Outcome &outcome)
{
    // No descriptor means a test run: the entry counts as completed once its data has passed its
    // checks.
    if (m_fd < 0) {
        ++m_limits.completed;
        return true;
    }
    // A CR still held at the entry's end is a lone CR and is written as it is.
    if (m_pendingCr && !writeOut("\r", 1, outcome))
        return false;
    // Sets access and modification time alike to the entry's time; a failure only logs a warning
    // and the file is kept.
    const timespec times[2] = {{m_job.mtime, 0}, {m_job.mtime, 0}};
    if (::futimens(m_fd, times) != 0)
        qCWarning(lcUnzip, "%s: date not restored (%s)", qUtf8Printable(m_job.name),
                  qUtf8Printable(systemError()));
    // m_fd is cleared before close, so abandon, reached through failed, does not close it a second
    // time.
    const int fd = std::exchange(m_fd, -1);
    // Only after a successful close is the temporary renamed over the target, replacing any file
    // there in one step; in direct mode the file already has its name.
    if (::close(fd) != 0 ||
        (!m_direct && ::renameat(m_job.folder->fd, m_temporary.constData(), m_job.folder->fd,
                                 m_job.leaf.constData()) != 0)) {
        failed(outcome);
        return false;
    }
    m_temporary.clear();
    // completed lets the run tell a run with problems from one that extracted nothing at all.
    ++m_limits.completed;
    return true;
}

bool EntryWriter::writeOut(const char *data, size_t size, Outcome &outcome)
{
    if (writeAll(m_fd, data, size))
        return true;
    failed(outcome);
    return false;
}

// The message is built first, while errno still holds the failing call's error, before abandon's
// own calls can change it.
void EntryWriter::failed(Outcome &outcome)
{
    outcome.message =
        QStringLiteral("error:  cannot write %1 (%2), nothing kept").arg(m_job.name, systemError());
    abandon();
}

// Closes and removes what this writer created: the temporary file, or in direct mode the target
// itself, since m_temporary then holds the leaf name. A failed removal is only logged.
void EntryWriter::abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty() && ::unlinkat(m_job.folder->fd, m_temporary.constData(), 0) != 0)
        qCWarning(lcUnzip, "partial file %s left behind (%s)", m_temporary.constData(),
                  qUtf8Printable(systemError()));
    m_temporary.clear();
}

namespace {

// Reads @p file to its end, handing each piece to @p take; false when reading failed (said in
// @p outcome), the run stopped, or @p take refused a piece.
template <typename Take>
bool readPieces(zip_file_t *file, const Job &job, Outcome &outcome, const Limits &limits, Take take)
{
    // Each call has its own buffer, so callers on different threads share nothing here.
    std::vector<char> buffer(StreamChunk);
    for (;;) {
        // Checked before every piece, so another entry's fatal error stops this one within one
        // chunk, with no message of its own.
        if (limits.stop)
            return false;
        // A negative result carries libzip's own reason, including its checks at the end of the
        // entry.
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) {
            outcome.message = damaged(job, QString::fromUtf8(zip_file_strerror(file)));
            return false;
        }
        if (got == 0)
            return true;
        // A refusal leaves any message to take; it may be empty, as when streamCompressed refuses
        // corrupt deflate data.
        if (!take(buffer.data(), size_t(got)))
            return false;
    }
}

} // namespace

void streamEntry(zip_file_t *file, EntryWriter &writer, const Job &job, Outcome &outcome,
                 const Limits &limits)
{
    // The file is finished only when every piece was read and accepted.
    if (readPieces(file, job, outcome, limits,
                   [&](const char *data, size_t size) { return writer.feed(data, size, outcome); }))
        writer.finish(outcome);
}

// Takes data libzip has only decrypted and does the inflating and checking itself; -MAX_WBITS
// selects raw deflate, with no zlib header, as zip stores it.
void streamCompressed(zip_file_t *file, EntryWriter &writer, const Job &job, Outcome &outcome,
                      const Limits &limits)
{
    z_stream inflater{};
    const bool deflated = job.method == ZIP_CM_DEFLATE;
    if (deflated && inflateInit2(&inflater, -MAX_WBITS) != Z_OK) {
        outcome.message = damaged(job, QStringLiteral("out of memory"));
        return;
    }
    const auto end = qScopeGuard([&] {
        if (deflated)
            inflateEnd(&inflater);
    });
    std::vector<char> plain(deflated ? StreamChunk : 0);
    quint64 total = 0;
    uLong crc = crc32(0, nullptr, 0);
    // Stored data has no end marker, so only its length decides.
    bool ended = !deflated;
    const auto take = [&](const char *data, size_t size) {
        if (!deflated) {
            total += size;
            crc = crc32_z(crc, reinterpret_cast<const Bytef *>(data), size);
            // A piece that takes the total beyond the declared size is refused before it is
            // written.
            return total <= job.size && writer.feed(data, size, outcome);
        }
        inflater.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        inflater.avail_in = uInt(size);
        // One input piece may yield several output blocks; input after the deflate end marker is
        // ignored.
        while (inflater.avail_in > 0 && !ended) {
            inflater.next_out = reinterpret_cast<Bytef *>(plain.data());
            inflater.avail_out = uInt(plain.size());
            const int status = inflate(&inflater, Z_NO_FLUSH);
            // A failed inflate returns false with no message; the check after reading turns it
            // into "damaged data".
            if (status != Z_OK && status != Z_STREAM_END)
                return false;
            ended = status == Z_STREAM_END;
            const size_t produced = plain.size() - inflater.avail_out;
            total += produced;
            crc = crc32_z(crc, reinterpret_cast<const Bytef *>(plain.data()), produced);
            if (total > job.size || !writer.feed(plain.data(), produced, outcome))
                return false;
        }
        return true;
    };
    const bool read = readPieces(file, job, outcome, limits, take);
    // A message already set, or a stop from elsewhere, is left as it is.
    if (!outcome.message.isEmpty() || limits.stop)
        return;
    // The stream must have ended and produced exactly the declared size.
    if (!read || !ended || total != job.size) {
        outcome.message = damaged(job, QStringLiteral("damaged data"));
        return;
    }
    // 0: an AES entry of the second kind, which has none.
    if (job.crc != 0 && crc != job.crc) {
        outcome.message = damaged(job, QStringLiteral("CRC error"));
        return;
    }
    writer.finish(outcome);
}

// Reads the entry straight from the archive file and decrypts it with WinZipAesDecrypter, never
// through libzip's reader.
void streamAesStored(int archiveFd, quint64 localHeader, const QByteArray &password,
                     EntryWriter &writer, const Job &job, Outcome &outcome, const Limits &limits)
{
    // Strengths 1, 2 and 3 as saltLength takes them; anything else gives 0, whose salt length of 0
    // fails the check below.
    const int strength = job.encryption == ZIP_EM_AES_128   ? 1
                         : job.encryption == ZIP_EM_AES_192 ? 2
                         : job.encryption == ZIP_EM_AES_256 ? 3
                                                            : 0;
    const size_t salted = WinZipAesDecrypter::saltLength(strength);
    // The packed size must be exactly salt, verifier, data and code: with a 16-byte salt, a
    // 1000-byte entry needs 1028 packed bytes.
    constexpr size_t Overhead = WinZipAesDecrypter::VerifierLength + WinZipAesDecrypter::CodeLength;
    uchar header[30];
    if (!readAll(archiveFd, reinterpret_cast<char *>(header), sizeof header, localHeader) ||
        le32(header) != 0x04034b50 || salted == 0 ||
        job.packedSize != job.size + salted + Overhead) {
        outcome.message = damaged(job, QStringLiteral("damaged data"));
        return;
    }
    // The data is located from the local header's own name and extra lengths, not from the central
    // directory's.
    quint64 at = localHeader + sizeof header + le16(header + 26) + le16(header + 28);
    // Room for the longest salt, 16 bytes, and the verifier, read together.
    uchar start[16 + WinZipAesDecrypter::VerifierLength];
    WinZipAesDecrypter decrypter;
    if (!readAll(archiveFd, reinterpret_cast<char *>(start), salted + 2, at)) {
        outcome.message = damaged(job, QStringLiteral("the archive is cut short"));
        return;
    }
    if (!decrypter.start(strength, password, start, start + salted)) {
        outcome.message = damaged(job, QStringLiteral("wrong password"));
        return;
    }
    at += salted + WinZipAesDecrypter::VerifierLength;
    std::vector<char> buffer(StreamChunk);
    // Decrypted pieces reach the writer before the code is checked; this path's writer uses a
    // temporary name, and only finish, after authentication, renames it into place.
    for (quint64 left = job.size; left > 0;) {
        if (limits.stop)
            return;
        const size_t piece = size_t(std::min<quint64>(left, buffer.size()));
        if (!readAll(archiveFd, buffer.data(), piece, at)) {
            outcome.message = damaged(job, QStringLiteral("the archive is cut short"));
            return;
        }
        if (!decrypter.decrypt(buffer.data(), piece)) {
            outcome.message = damaged(job, QStringLiteral("cannot decrypt"));
            return;
        }
        if (!writer.feed(buffer.data(), piece, outcome))
            return;
        at += piece;
        left -= piece;
    }
    uchar code[WinZipAesDecrypter::CodeLength];
    if (!readAll(archiveFd, reinterpret_cast<char *>(code), sizeof code, at)) {
        outcome.message = damaged(job, QStringLiteral("the archive is cut short"));
        return;
    }
    // The code covers all the encrypted data just read, so any changed byte fails here.
    if (!decrypter.authentic(code)) {
        outcome.message = damaged(job, QStringLiteral("authentication failed: damaged or altered"));
        return;
    }
    writer.finish(outcome);
}

// Finds the end record, the central directory and each entry's local-header offset without libzip.
// Anything it cannot parse yields an empty list, and prefix receives how many bytes sit in front
// of the archive.
std::vector<quint64> localHeaderOffsets(int archiveFd, quint64 *prefix)
{
    struct stat info;
    if (::fstat(archiveFd, &info) != 0 || info.st_size < 22)
        return {};
    const quint64 size = quint64(info.st_size);
    // The end record is in the last 64 KiB + 22 bytes (its comment is at most 65,535 bytes).
    const quint64 tailSize = std::min<quint64>(size, 65557);
    std::vector<uchar> tail(tailSize);
    if (!readAll(archiveFd, reinterpret_cast<char *>(tail.data()), tailSize, size - tailSize))
        return {};
    // Scans backward from the last place a 22-byte record fits, so the record nearest the end
    // wins.
    qint64 end = qint64(tailSize) - 22;
    while (end >= 0 && le32(&tail[size_t(end)]) != 0x06054b50)
        --end;
    if (end < 0)
        return {};
    const uchar *record = &tail[size_t(end)];
    const quint64 endAt = size - tailSize + quint64(end);
    // Entry count, directory size and directory offset sit at bytes 10, 12 and 16 of the end
    // record.
    quint64 entries = le16(record + 10);
    quint64 directorySize = le32(record + 12);
    quint64 directoryAt = le32(record + 16);
    // A ZIP64 locator sits 20 bytes before the end record and points to the ZIP64 end record,
    // whose 64-bit fields replace the shorter ones.
    const bool large = end >= 20 && le32(record - 20) == 0x07064b50;
    if (large) {
        uchar zip64[56];
        if (!readAll(archiveFd, reinterpret_cast<char *>(zip64), 56, le64(record - 20 + 8)) ||
            le32(zip64) != 0x06064b50)
            return {};
        entries = le64(zip64 + 32);
        directorySize = le64(zip64 + 40);
        directoryAt = le64(zip64 + 48);
    }
    // Bytes in front of the archive (a self-extractor's stub) shift every offset.
    const quint64 directoryEnd = directoryAt + directorySize;
    if (directoryEnd > endAt || directorySize > size)
        return {};
    // The directory should end where the end record starts, and a stub moves both: a 4096-byte
    // stub before a directory recorded at 1000, 500 bytes long, puts the end record at 5596, so
    // shift is 4096. With ZIP64 no shift is applied.
    const quint64 shift = large ? 0 : endAt - directoryEnd;
    if (prefix)
        *prefix = shift;
    std::vector<uchar> directory(directorySize);
    if (!readAll(archiveFd, reinterpret_cast<char *>(directory.data()), directorySize,
                 directoryAt + shift))
        return {};
    // The entries are walked to the directory's end rather than counted: archivers with more
    // than 65,535 entries and no ZIP64 record let the count wrap.
    std::vector<quint64> offsets;
    // The recorded count only sizes the reservation, capped by how many 46-byte fixed headers the
    // directory can hold.
    offsets.reserve(std::min<quint64>(entries, directorySize / 46));
    quint64 at = 0;
    while (at < directorySize) {
        if (at + 46 > directorySize || le32(&directory[at]) != 0x02014b50)
            return {};
        const uchar *entry = &directory[at];
        const quint64 nameLength = le16(entry + 28);
        const quint64 extraLength = le16(entry + 30);
        // Each directory entry is 46 fixed bytes plus name, extra field and comment, their lengths
        // at bytes 28, 30 and 32.
        const quint64 next = at + 46 + nameLength + extraLength + le16(entry + 32);
        if (next > directorySize)
            return {};
        quint64 offset = le32(entry + 42);
        if (offset == 0xffffffff) {
            // The ZIP64 field holds the 64-bit values of the fields set to all ones, in order.
            const uchar *extra = entry + 46 + nameLength;
            for (quint64 e = 0; e + 4 <= extraLength;) {
                const quint16 id = le16(extra + e);
                const quint16 length = le16(extra + e + 2);
                if (id == 0x0001) {
                    quint64 field = e + 4;
                    // The offset follows the uncompressed and compressed sizes, each present only
                    // when its 32-bit field is all ones: with both present it is 16 bytes into the
                    // field's data.
                    if (le32(entry + 24) == 0xffffffff)
                        field += 8;
                    if (le32(entry + 20) == 0xffffffff)
                        field += 8;
                    if (field + 8 <= e + 4 + length && field + 8 <= extraLength)
                        offset = le64(extra + field);
                    break;
                }
                e += 4 + quint64(length);
            }
        }
        // Offsets come back in file terms, stub included, ready for pread.
        offsets.push_back(offset + shift);
        at = next;
    }
    return offsets;
}

zip_t *openArchive(const QByteArray &path, quint64 prefix, int *error)
{
    // libzip is given a source from prefix to the file's end (-1), so its offsets match the
    // archive as written.
    if (prefix == 0)
        return zip_open(path.constData(), ZIP_RDONLY, error);
    // libzip takes the archive to start where its source starts: give it the file less the stub.
    zip_error_t failure;
    zip_error_init(&failure);
    zip_source_t *source = zip_source_file_create(path.constData(), prefix, -1, &failure);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &failure) : nullptr;
    if (!archive) {
        if (source)
            zip_source_free(source);
        *error = zip_error_code_zip(&failure);
    }
    zip_error_fini(&failure);
    return archive;
}

WorkerPool::WorkerPool(const QByteArray &archivePath, quint64 prefix, int archiveFd,
                       const std::vector<quint64> &offsets, Limits &limits)
    : m_path(archivePath), m_prefix(prefix), m_archiveFd(archiveFd), m_offsets(offsets),
      m_limits(limits)
{
}

// Queued jobs are still taken before the threads leave, since work returns only on an empty queue;
// the run resets the pool before closing the descriptor the workers read.
WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

namespace {
// Bound on queued jobs, so the run's thread cannot get far ahead of the workers.
constexpr size_t QueueRoom = 64;
}

void WorkerPool::submit(Job job)
{
    // Threads start on the first submitted job, one to four of them, so a run that submits nothing
    // starts none.
    if (m_threads.empty()) {
        const int count = std::clamp(QThread::idealThreadCount(), 1, 4);
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    std::unique_lock lock(m_mutex);
    // A full queue blocks the submitter until the workers bring it below 32, so it wakes once per
    // 32 jobs rather than once per job.
    if (m_queue.size() >= QueueRoom) {
        m_submitterWaiting = true;
        m_room.wait(lock, [this] { return m_queue.size() < QueueRoom / 2; });
        m_submitterWaiting = false;
    }
    m_queue.push_back(std::move(job));
    // m_busy counts jobs queued and running; raising it under the lock, before any worker can take
    // the job, keeps drain from returning early.
    ++m_busy;
    lock.unlock();
    m_wake.notify_one();
}

// Waits until every submitted job has finished; the run calls it before a repeated name, on
// cancellation and at the end.
void WorkerPool::drain()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_busy == 0; });
}

// Hands over the messages gathered so far and leaves the list empty, so each is reported once.
std::vector<Outcome> WorkerPool::takeOutcomes()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_outcomes, {});
}

void WorkerPool::work()
{
    // One Worker per thread, so its decompressor, libzip handle and buffers are never shared.
    Worker worker(m_path, m_prefix, m_archiveFd, m_offsets, m_limits);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        // Returns only when closing and nothing is left.
        if (m_queue.empty())
            return;
        const Job job = std::move(m_queue.front());
        m_queue.pop_front();
        // The submitter sleeps until half the queue is free, not at every free place.
        const bool wakeSubmitter = m_submitterWaiting && m_queue.size() < QueueRoom / 2;
        lock.unlock();
        if (wakeSubmitter)
            m_room.notify_one();
        Outcome outcome;
        // After a stop, jobs are dequeued without being processed, so m_busy still falls to 0 and
        // drain returns.
        if (!m_limits.stop)
            outcome = worker.process(job);
        lock.lock();
        if (!outcome.message.isEmpty())
            m_outcomes.push_back(std::move(outcome));
        if (--m_busy == 0)
            m_idle.notify_all();
    }
}

// The root is marked not made: the target folder may already hold files, so extractOne checks for
// them there.
FolderCache::FolderCache(int root) : m_root(std::make_shared<FolderHandle>(root, false)) {}

// Each step is made and opened relative to its parent's descriptor, recursing to the parent first,
// so a path is never resolved from its text alone; a failure deeper down keeps that step's problem
// and failure text.
Folder FolderCache::get(const QString &relative, Problem &problem)
{
    problem = None;
    if (relative.isEmpty())
        return m_root;
    if (const auto it = m_open.constFind(relative); it != m_open.constEnd())
        return it.value();
    const qsizetype slash = relative.lastIndexOf(u'/');
    const Folder parent = get(slash < 0 ? QString() : relative.left(slash), problem);
    if (!parent)
        return {};
    const QByteArray leaf = EntryNameDecoder::fileNameBytes(relative.mid(slash + 1));
    // 0777 less the umask; an existing folder is accepted and reported as not made.
    const bool made = ::mkdirat(parent->fd, leaf.constData(), 0777) == 0;
    if (!made && errno != EEXIST) {
        m_failure = systemError();
        problem = CannotCreate;
        return {};
    }
    const int fd =
        ::openat(parent->fd, leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // ELOOP: a link, which is never followed; ENOTDIR: a file is in the way.
        m_failure = systemError();
        problem = errno == ELOOP ? Link : CannotCreate;
        return {};
    }
    // Jobs keep their folders open; the cache only bounds how many it holds itself.
    if (m_open.size() >= 256)
        m_open.clear();
    // made tells extractOne whether files could already be in the folder.
    Folder folder = std::make_shared<FolderHandle>(fd, made);
    m_open.insert(relative, folder);
    return folder;
}

} // namespace kvnunzip
