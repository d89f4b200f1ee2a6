#include "unzipengine.h"
#include "unzipextract.h"
#include "unzipnames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace kvnunzip {

namespace {

struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

QString methodName(quint16 method)
{
    switch (method) {
    case ZIP_CM_STORE:
        return QStringLiteral("Stored");
    case ZIP_CM_DEFLATE:
        return QStringLiteral("Deflated");
    case ZIP_CM_DEFLATE64:
        return QStringLiteral("Deflat64");
    case ZIP_CM_BZIP2:
        return QStringLiteral("BZip2");
    case ZIP_CM_LZMA:
        return QStringLiteral("LZMA");
    case ZIP_CM_XZ:
        return QStringLiteral("XZ");
    case 93: // Zstandard, newer than this libzip's names
        return QStringLiteral("Zstd");
    default:
        return QStringLiteral("Unk:%1").arg(method, 3, 10, QLatin1Char('0'));
    }
}

qint32 ratioSaved(zip_uint64_t size, zip_uint64_t packed)
{
    const qint64 saved = 100 - qint64(packed * 100 / size);
    return qint32(std::clamp<qint64>(saved, 0, 100));
}

// A name (with "/" separators) that could leave the target folder: absolute, with a drive
// letter, or with a ".." step.
bool escapesFolder(const QString &name)
{
    if (name.startsWith(u'/'))
        return true;
    if (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter())
        return true;
    const QStringList steps = name.split(u'/');
    return steps.contains(QStringLiteral(".."));
}

/** The system an entry was written on, and the attributes it gave. */
struct Origin
{
    zip_uint8_t system = ZIP_OPSYS_DEFAULT;
    zip_uint32_t attributes = 0;

    /** The Unix type and permission bits; 0 when the entry carries none. */
    quint32 unixMode() const { return system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0; }
    /** Names from these systems are in the DOS code page of the writer's language. */
    bool dos() const
    {
        return system == ZIP_OPSYS_DOS || system == ZIP_OPSYS_OS_2 ||
               system == ZIP_OPSYS_WINDOWS_NTFS || system == ZIP_OPSYS_VFAT;
    }
};

Origin entryOrigin(zip_t *archive, zip_uint64_t index)
{
    Origin origin;
    if (zip_file_get_external_attributes(archive, index, 0, &origin.system, &origin.attributes) !=
        0)
        return {};
    return origin;
}

bool isSymlink(quint32 unixBits)
{
    return (unixBits & 0170000) == 0120000;
}

QRegularExpression namePattern(const QString &name, bool caseSensitive)
{
    QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(
        name, QRegularExpression::UnanchoredWildcardConversion));
    pattern.setPattern(QRegularExpression::anchoredPattern(pattern.pattern()));
    if (!caseSensitive)
        pattern.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool matchesAny(const QList<QRegularExpression> &patterns, const QString &name)
{
    for (const QRegularExpression &pattern : patterns) {
        if (pattern.match(name).hasMatch())
            return true;
    }
    return false;
}

// When the entry was last changed: the Unix time of the extended-timestamp field when the
// archive has one (what unzip restores), else the DOS time libzip reads.
time_t entryTime(zip_t *archive, zip_uint64_t index, const zip_stat_t &stat)
{
    zip_uint16_t length = 0;
    const zip_uint8_t *field =
        zip_file_extra_field_get_by_id(archive, index, 0x5455, 0, &length, ZIP_FL_CENTRAL);
    if (field && length >= 5 && (field[0] & 1) != 0) {
        const quint32 value = quint32(field[1]) | quint32(field[2]) << 8 | quint32(field[3]) << 16 |
                              quint32(field[4]) << 24;
        return time_t(qint32(value));
    }
    return stat.mtime;
}

mode_t fileMode(quint32 unixBits)
{
    const mode_t mode = unixBits & 0777;
    if (mode != 0)
        return mode | 0600; // we must be able to replace what we wrote
    return 0666;            // less the umask, as for any new file
}

/** The names to extract or exclude: exact names looked up, wildcard patterns matched. */
class NameFilter
{
public:
    NameFilter(const QStringList &names, bool caseSensitive) : m_caseSensitive(caseSensitive)
    {
        for (const QString &name : names) {
            m_exact.insert(fold(name));
            if (name.contains(u'*') || name.contains(u'?') || name.contains(u'['))
                m_patterns.append(namePattern(name, caseSensitive));
        }
    }
    bool isEmpty() const { return m_exact.isEmpty(); }
    // A name is taken as it is first, so that one holding "[" or "*" still finds itself.
    bool matches(const QString &name) const
    {
        return m_exact.contains(fold(name)) || matchesAny(m_patterns, name);
    }

private:
    QString fold(const QString &name) const { return m_caseSensitive ? name : name.toCaseFolded(); }

    bool m_caseSensitive;
    QSet<QString> m_exact;
    QList<QRegularExpression> m_patterns;
};

class Run
{
public:
    Run(const UnzipOptions &options, const UnzipCallbacks &callbacks)
        : m_options(options), m_callbacks(callbacks), m_overwriteAll(options.overwriteAll != 0)
    {
    }

    qint32 go(const QStringList &include, const QStringList &exclude, qint64 limit);
    /** Says why the run failed, or how many entries had problems; the failure is printed. */
    void conclude(qint32 result);
    QString m_error;

private:
    bool wants(bool problem) const
    {
        return m_callbacks.print && m_options.quietLevel < 2 &&
               (m_options.quietLevel == 0 || problem);
    }
    void tell(const QString &message, bool problem)
    {
        if (problem && m_problems++ == 0)
            m_firstProblem = message;
        if (wants(problem))
            m_callbacks.print(message);
    }
    qint32 fail(const QString &message)
    {
        m_error = message;
        return UnzipFailed;
    }
    void report(const std::vector<Outcome> &outcomes)
    {
        for (const Outcome &outcome : outcomes) {
            if (outcome.fatal) {
                m_error = outcome.message;
                m_stop = true;
            } else {
                tell(outcome.message, true);
            }
        }
    }
    void extractOne(zip_uint64_t index, const zip_stat_t &stat, const QString &name,
                    const QByteArray &raw, quint32 unixBits);
    QString entryName(zip_uint64_t index, const QByteArray &raw, const Origin &origin) const;
    QString nothingExtracted() const;
    void extractEncrypted(const Job &job);
    zip_file_t *openEntry(zip_uint64_t index, const QString &name, zip_flags_t flags, QString &why);
    QString keptBecause(const Folder &folder, const QByteArray &leaf, const QString &path,
                        time_t entryTime, bool &problem);
    QString openFailure(int code, int archiveFd, int archiveErrno) const;

    const UnzipOptions &m_options;
    const UnzipCallbacks &m_callbacks;
    zip_t *m_archive = nullptr;
    std::unique_ptr<WorkerPool> m_pool;
    std::unique_ptr<FolderCache> m_folders;
    Limits m_limits;
    qint64 m_reserved = 0;
    QSet<QString> m_handed; ///< paths given to workers, so a repeated name waits its turn
    /** A target path given out, and the entry it went to. */
    struct Claim
    {
        QByteArray raw; ///< the name as stored
        QString name;
        zip_uint64_t index = 0;
    };
    QHash<QByteArray, Claim> m_claimed;
    EntryNameDecoder m_names;
    int m_archiveFd = -1;
    std::vector<quint64> m_offsets;
    QString m_firstProblem;
    bool m_overwriteAll;
    QString m_root;
    QByteArray m_password;
    int m_problems = 0;
    bool m_overwriteNone = false;
    bool m_stop = false;
};

zip_file_t *Run::openEntry(zip_uint64_t index, const QString &name, zip_flags_t flags, QString &why)
{
    // The last good password is tried first; after that, ask up to three times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0 || m_password.isEmpty()) {
            QByteArray password;
            if (!m_callbacks.password || m_callbacks.password(password, name) != 0 ||
                password.isEmpty()) {
                if (attempt == 0)
                    why = QStringLiteral("no password given");
                return nullptr;
            }
            m_password = password;
        }
        if (zip_file_t *file =
                zip_fopen_index_encrypted(m_archive, index, flags, m_password.constData()))
            return file;
        why = QString::fromUtf8(zip_strerror(m_archive));
        m_password.clear();
    }
    return nullptr;
}

QString Run::keptBecause(const Folder &folder, const QByteArray &leaf, const QString &path,
                         time_t entryTime, bool &problem)
{
    problem = false;
    struct stat existing;
    if (::fstatat(folder->fd, leaf.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        return QString();
    if (S_ISLNK(existing.st_mode) || S_ISDIR(existing.st_mode)) {
        problem = true;
        return QStringLiteral("a folder or link is in the way");
    }
    if (m_options.extractOnlyNewer != 0 && existing.st_mtime >= entryTime)
        return QStringLiteral("not newer");
    QString exists = QStringLiteral("file exists");
    if (m_overwriteAll)
        return QString();
    if (m_overwriteNone || m_options.promptToOverwrite == 0 || !m_callbacks.replace)
        return exists;
    switch (m_callbacks.replace(path)) {
    case OverwriteThisFile:
        return QString();
    case OverwriteAllFiles:
        m_overwriteAll = true;
        return QString();
    case OverwriteNone:
        m_overwriteNone = true;
        return exists;
    default:
        return exists;
    }
}

// Decides on the run's thread (questions, folders, the expansion bound), then hands plain
// entries to the workers; encrypted ones are read here, as they may need a password.
void Run::extractOne(zip_uint64_t index, const zip_stat_t &stat, const QString &name,
                     const QByteArray &raw, quint32 unixBits)
{
    QString relative = m_options.useFolderNames != 0 ? name : name.section(u'/', -1);
    if (m_options.spaceToUnderscore != 0)
        relative.replace(u' ', u'_');
    const bool testing = m_options.testOnly != 0;

    Job job;
    job.index = index;
    job.name = name;
    job.size = stat.size;
    job.packedSize = stat.comp_size;
    job.crc = stat.crc;
    job.method = stat.comp_method;
    job.encryption = stat.encryption_method;
    job.translate = m_options.translateLineEnds != 0;

    if (m_reserved + qint64(stat.size) > m_limits.limit) {
        m_error = expansionLimitMessage(m_limits.limit);
        m_stop = true;
        return;
    }
    if (!testing) {
        const qsizetype slash = relative.lastIndexOf(u'/');
        FolderCache::Problem problem;
        const Folder folder = m_folders->get(slash < 0 ? QString() : relative.left(slash), problem);
        if (problem == FolderCache::Link) {
            tell(QStringLiteral("skipping: %1 (outside the target folder)").arg(name), true);
            return;
        }
        if (!folder) {
            tell(QStringLiteral("error:  cannot create the folder of %1 (%2)")
                     .arg(name, m_folders->failure()),
                 true);
            return;
        }
        // Two entries stored under different names never share a file, whatever made their
        // names meet (decoding, folders left out, spaces, "\\" for "/").
        const QByteArray target = EntryNameDecoder::fileNameBytes(relative);
        if (const auto claimed = m_claimed.constFind(target);
            claimed != m_claimed.constEnd() && claimed->raw != raw) {
            tell(QStringLiteral("skipping: %1 (the name %2 is taken by entry %3, %4)")
                     .arg(name, relative)
                     .arg(claimed->index + 1)
                     .arg(claimed->name),
                 true);
            return;
        }
        m_claimed.insert(target, {raw, name, index});
        job.leaf = EntryNameDecoder::fileNameBytes(relative.mid(slash + 1));
        job.mtime = entryTime(m_archive, index, stat);
        job.mode = fileMode(unixBits);
        // In a folder this run made, only this run's own files can be in the way.
        bool mayExist = !folder->made;
        if (m_handed.contains(relative)) {
            // The same name again: let the earlier entry land first, as a serial run would.
            m_pool->drain();
            m_handed.clear();
            mayExist = true;
        }
        if (mayExist) {
            bool refused = false;
            const QString kept =
                keptBecause(folder, job.leaf, m_root + u'/' + relative, job.mtime, refused);
            if (!kept.isEmpty()) {
                tell(QStringLiteral("skipping: %1 (%2)").arg(name, kept), refused);
                return;
            }
        }
        job.folder = folder;
        m_handed.insert(relative);
    }
    m_reserved += qint64(stat.size);
    if (wants(false))
        tell(QStringLiteral("%1 %2").arg(
                 testing ? QStringLiteral("testing:") : QStringLiteral("inflating:"), relative),
             false);
    if (stat.encryption_method != ZIP_EM_NONE) {
        extractEncrypted(job);
        return;
    }
    m_pool->submit(std::move(job));
}

void Run::extractEncrypted(const Job &job)
{
    // libzip checks the authentication code of an AES entry only when its decrypted data is
    // read to the very end, which its inflater never does: deflated AES entries are read
    // decrypted but still compressed and inflated here (checked against the CRC when they
    // carry one). An AES entry of the second kind has no CRC (the field is 0; the code stands
    // in), and libzip checks a stored entry against the CRC even then: such entries are
    // decrypted here. libzip keeps the AES field that tells the kinds apart to itself, so a 0
    // CRC is taken as the sign.
    const bool aes = job.encryption == ZIP_EM_AES_128 || job.encryption == ZIP_EM_AES_192 ||
                     job.encryption == ZIP_EM_AES_256;
    const bool ownInflate = aes && job.method == ZIP_CM_DEFLATE;
    const bool ownDecrypt = aes && job.method == ZIP_CM_STORE && job.crc == 0;
    QString why;
    zip_file_t *file =
        openEntry(job.index, job.name, ownInflate || ownDecrypt ? ZIP_FL_COMPRESSED : 0, why);
    if (!file) {
        tell(QStringLiteral("skipping: %1 (%2)").arg(job.name, why), true);
        return;
    }
    EntryWriter writer(job, m_limits);
    Outcome outcome;
    if (writer.open(outcome, false)) {
        if (ownDecrypt) {
            // libzip has found the password right.
            if (job.index < m_offsets.size())
                streamAesStored(m_archiveFd, m_offsets[job.index], m_password, writer, job, outcome,
                                m_limits);
            else
                outcome.message = QStringLiteral("error:  %1 (its data cannot be found), "
                                                 "nothing kept")
                                      .arg(job.name);
        } else if (ownInflate) {
            streamCompressed(file, writer, job, outcome, m_limits);
        } else {
            streamEntry(file, writer, job, outcome, m_limits);
        }
    }
    zip_fclose(file);
    if (outcome.message.isEmpty())
        return;
    if (!outcome.fatal)
        m_password.clear(); // a traditional password can pass the check and still be wrong
    report({outcome});
}

qint32 Run::go(const QStringList &include, const QStringList &exclude, qint64 limit)
{
    if (include.size() > UnzipEngine::MaxNames || exclude.size() > UnzipEngine::MaxNames)
        return fail(QStringLiteral("error:  more than %1 names to extract or exclude")
                        .arg(UnzipEngine::MaxNames));
    if (!m_names.setEncoding(m_options.nameEncoding))
        return fail(QStringLiteral("error:  unknown name encoding %1 (NameEncoding)")
                        .arg(m_options.nameEncoding));
    const QByteArray archivePath = QFile::encodeName(m_options.zipFile);
    Archive archive;
    // The workers read plain entries straight from the file, found by the central directory.
    const int archiveFd = ::open(archivePath.constData(), O_RDONLY | O_CLOEXEC);
    const int archiveErrno = archiveFd < 0 ? errno : 0;
    const auto closeArchive = qScopeGuard([&] {
        m_pool.reset(); // the workers stop before the file they read is closed
        if (archiveFd >= 0)
            ::close(archiveFd);
    });
    int openError = 0;
    quint64 prefix = 0;
    archive.reset(openArchive(archivePath, 0, &openError));
    if (!archive && (openError == ZIP_ER_NOZIP || openError == ZIP_ER_INCONS) && archiveFd >= 0) {
        // A stub put in front of a plain archive (a self-extractor) shifts every offset.
        localHeaderOffsets(archiveFd, &prefix);
        if (prefix > 0)
            archive.reset(openArchive(archivePath, prefix, &openError));
    }
    if (!archive)
        return fail(openFailure(openError, archiveFd, archiveErrno));
    m_archive = archive.get();
    const bool extracting = m_options.listOnly == 0;
    const bool testing = m_options.testOnly != 0;
    if (extracting && !testing) {
        // No target folder means the current one.
        const QString target =
            m_options.targetFolder.isEmpty() ? QStringLiteral(".") : m_options.targetFolder;
        if (!QDir().mkpath(target))
            return fail(QStringLiteral("error:  cannot create the target folder %1").arg(target));
        m_root = QFileInfo(target).canonicalFilePath();
        const int rootFd =
            ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd < 0)
            return fail(QStringLiteral("error:  cannot open the target folder %1 (%2)")
                            .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        m_folders = std::make_unique<FolderCache>(rootFd);
    }
    m_limits.limit =
        limit > 0 ? limit : qMax(QFileInfo(m_options.zipFile).size() * 100, qint64(1) << 30);
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    if (extracting) {
        if (archiveFd < 0)
            return fail(
                QStringLiteral("error:  cannot open %1 (%2)")
                    .arg(m_options.zipFile, QString::fromLocal8Bit(std::strerror(archiveErrno))));
        m_archiveFd = archiveFd;
        m_offsets = localHeaderOffsets(archiveFd);
        if (m_offsets.size() != size_t(count))
            m_offsets.clear();
        m_pool = std::make_unique<WorkerPool>(archivePath, prefix, archiveFd, m_offsets, m_limits);
    }

    const bool caseSensitive = m_options.caseSensitive != 0;
    const NameFilter wanted(include, caseSensitive);
    const NameFilter unwanted(exclude, caseSensitive);

    for (zip_int64_t i = 0; i < count && !m_stop; ++i) {
        zip_stat_t stat;
        // The name as stored: libzip's own guess takes any name that looks like UTF-8 for
        // UTF-8, which turns names in other code pages into the same replacement characters.
        if (zip_stat_index(m_archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &stat) != 0 || !stat.name) {
            tell(QStringLiteral("error:  entry %1 unreadable").arg(i + 1), true);
            continue;
        }
        const QByteArray raw(stat.name);
        const Origin origin = entryOrigin(m_archive, zip_uint64_t(i));
        // Archivers of the Windows world write "\\" between folders; it is taken as "/", so that
        // such names are extracted, and checked against the target, as any other.
        QString name = entryName(zip_uint64_t(i), raw, origin);
        name.replace(u'\\', u'/');
        const bool folderEntry = name.endsWith(u'/');
        if (folderEntry && !extracting)
            continue;
        if ((!wanted.isEmpty() && !wanted.matches(name)) || unwanted.matches(name))
            continue;
        if (!extracting) {
            if (m_callbacks.listing) {
                ListedEntry entry;
                entry.name = name;
                entry.method = methodName(stat.comp_method);
                // In UTC: a local-time conversion per entry costs more than the rest of the
                // listing. FileDate() gives local time.
                entry.date = QDateTime::fromSecsSinceEpoch(
                    entryTime(m_archive, zip_uint64_t(i), stat), Qt::UTC);
                entry.size = qint64(stat.size);
                entry.packedSize = qint64(stat.comp_size);
                entry.ratio = stat.size == 0 ? 0 : ratioSaved(stat.size, stat.comp_size);
                entry.crc = stat.crc;
                entry.encrypted = stat.encryption_method != ZIP_EM_NONE;
                m_callbacks.listing(entry);
            }
            continue;
        }
        report(m_pool->takeOutcomes());
        if (m_stop)
            break;
        if (folderEntry) {
            // An empty folder is made as unzip makes it; its files make the others.
            if (testing || m_options.useFolderNames == 0)
                continue;
            QString relative = name.chopped(1);
            if (m_options.spaceToUnderscore != 0)
                relative.replace(u' ', u'_');
            const QString outside = QStringLiteral("skipping: %1 (outside the target folder)");
            if (escapesFolder(name)) {
                tell(outside.arg(name), true);
                continue;
            }
            FolderCache::Problem problem;
            if (!m_folders->get(relative, problem))
                tell(problem == FolderCache::Link
                         ? outside.arg(name)
                         : QStringLiteral("error:  cannot create the folder %1").arg(name),
                     true);
            continue;
        }
        if (m_callbacks.service && m_callbacks.service(name, qint64(stat.size)) != 0) {
            m_pool->drain();
            report(m_pool->takeOutcomes());
            return fail(QStringLiteral("error:  cancelled before %1").arg(name));
        }
        const quint32 unixBits = origin.unixMode();
        if (escapesFolder(name) || isSymlink(unixBits)) {
            tell(QStringLiteral("skipping: %1 (outside the target folder)").arg(name), true);
            continue;
        }
        extractOne(zip_uint64_t(i), stat, name, raw, unixBits);
    }
    if (m_pool) {
        m_pool->drain();
        report(m_pool->takeOutcomes());
    }
    if (m_stop)
        return UnzipFailed;
    // Entries that all failed (a full disk, say) are no extraction done with problems.
    if (extracting && !testing && m_problems > 0 && m_limits.completed == 0)
        return fail(nothingExtracted());
    return m_problems > 0 ? UnzipWarnings : UnzipOk;
}

QString Run::entryName(zip_uint64_t index, const QByteArray &raw, const Origin &origin) const
{
    bool utf8 = true;
    // Read strictly, libzip decodes the names without the UTF-8 flag from CP437; a name it
    // gives back as stored is flagged, or comes from a Unicode extra field.
    for (const char c : raw) {
        if (uchar(c) >= 0x80) {
            const char *strict = zip_get_name(m_archive, index, ZIP_FL_ENC_STRICT);
            utf8 = strict && raw == strict;
            break;
        }
    }
    return m_names.decode(raw, utf8, origin.dos());
}

QString Run::nothingExtracted() const
{
    QString first = m_firstProblem;
    for (const QLatin1String prefix : {QLatin1String("error:  "), QLatin1String("skipping: ")}) {
        if (first.startsWith(prefix))
            first.remove(0, prefix.size());
    }
    if (m_problems == 1)
        return QStringLiteral("error:  nothing was extracted: %1").arg(first);
    return QStringLiteral("error:  nothing was extracted, %1 entries had problems; the first: %2")
        .arg(m_problems)
        .arg(first);
}

QString Run::openFailure(int code, int archiveFd, int archiveErrno) const
{
    const QString &path = m_options.zipFile;
    if (code == ZIP_ER_NOZIP && archiveFd >= 0) {
        // libzip finds no end record; say what is there instead.
        char start[4] = {};
        const ssize_t got = ::pread(archiveFd, start, sizeof start, 0);
        if (got == 0)
            return QStringLiteral("error:  %1 is empty, not a zip archive").arg(path);
        if (got == 4 && std::memcmp(start, "PK\3\4", 4) == 0)
            return QStringLiteral("error:  %1 is cut short: its central directory is missing")
                .arg(path);
        return QStringLiteral("error:  %1 is not a zip archive").arg(path);
    }
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString why = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    if (archiveErrno != 0)
        why = QString::fromLocal8Bit(std::strerror(archiveErrno));
    return QStringLiteral("error:  cannot open %1 (%2)").arg(path, why);
}

void Run::conclude(qint32 result)
{
    if (result == UnzipFailed) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("error:  the run stopped");
        if (wants(true))
            m_callbacks.print(m_error);
    } else if (result == UnzipWarnings) {
        m_error = m_problems == 1
                      ? QStringLiteral("warning:  1 entry had problems")
                      : QStringLiteral("warning:  %1 entries had problems").arg(m_problems);
    }
}

} // namespace

qint32 UnzipEngine::run(const QStringList &include, const QStringList &exclude,
                        const UnzipOptions &options, const UnzipCallbacks &callbacks)
{
    Run run(options, callbacks);
    const qint32 result = run.go(include, exclude, m_expansionLimit);
    run.conclude(result);
    m_errorString = run.m_error;
    return result;
}

void UnzipEngine::version(int &major, int &minor, int &patch)
{
    const QStringList parts = QString::fromLatin1(zip_libzip_version()).split(u'.');
    major = parts.value(0).toInt();
    minor = parts.value(1).toInt();
    patch = parts.value(2).toInt();
}

} // namespace kvnunzip
