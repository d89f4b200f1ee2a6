#include "unzipengine.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <memory>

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

// A name that could leave the target folder: absolute, a drive letter, a backslash (a foreign
// separator we will not guess at) or a ".." step.
bool escapesFolder(const QString &name)
{
    if (name.startsWith(u'/') || name.contains(u'\\'))
        return true;
    if (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter())
        return true;
    const QStringList steps = name.split(u'/');
    return steps.contains(QStringLiteral(".."));
}

bool isSymlink(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000;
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

class Run
{
public:
    Run(const UnzipOptions &options, const UnzipCallbacks &callbacks)
        : m_options(options), m_callbacks(callbacks), m_overwriteAll(options.overwriteAll != 0)
    {
    }

    qint32 go(const QStringList &include, const QStringList &exclude, qint64 limit);
    QString m_error;

private:
    void tell(const QString &message, bool problem)
    {
        if (problem)
            m_skipped = true;
        if (!m_callbacks.print || m_options.quietLevel >= 2 ||
            (m_options.quietLevel == 1 && !problem))
            return;
        m_callbacks.print(message);
    }
    bool extractOne(zip_uint64_t index, const zip_stat_t &stat, const QString &name);
    zip_file_t *openEntry(zip_uint64_t index, const zip_stat_t &stat, const QString &name);
    bool mayReplace(const QString &path, const QDateTime &entryTime);

    const UnzipOptions &m_options;
    const UnzipCallbacks &m_callbacks;
    zip_t *m_archive = nullptr;
    bool m_overwriteAll;
    QString m_root;
    QByteArray m_password;
    qint64 m_written = 0;
    qint64 m_limit = 0;
    bool m_skipped = false;
    bool m_overwriteNone = false;
    bool m_stop = false;
};

zip_file_t *Run::openEntry(zip_uint64_t index, const zip_stat_t &stat, const QString &name)
{
    if (stat.encryption_method == ZIP_EM_NONE)
        return zip_fopen_index(m_archive, index, 0);
    // The last good password is tried first; after that, ask up to three times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0 || m_password.isEmpty()) {
            if (!m_callbacks.password)
                return nullptr;
            QByteArray password;
            if (m_callbacks.password(password, name) != 0 || password.isEmpty())
                return nullptr;
            m_password = password;
        }
        if (zip_file_t *file =
                zip_fopen_index_encrypted(m_archive, index, 0, m_password.constData()))
            return file;
        m_password.clear();
    }
    return nullptr;
}

bool Run::mayReplace(const QString &path, const QDateTime &entryTime)
{
    const QFileInfo existing(path);
    if (!existing.exists())
        return true;
    if (m_options.extractOnlyNewer != 0 && existing.lastModified() >= entryTime)
        return false;
    if (m_overwriteAll)
        return true;
    if (m_overwriteNone || m_options.promptToOverwrite == 0 || !m_callbacks.replace)
        return false;
    switch (m_callbacks.replace(path)) {
    case OverwriteThisFile:
        return true;
    case OverwriteAllFiles:
        m_overwriteAll = true;
        return true;
    case OverwriteNone:
        m_overwriteNone = true;
        return false;
    default:
        return false;
    }
}

bool Run::extractOne(zip_uint64_t index, const zip_stat_t &stat, const QString &name)
{
    QString relative = m_options.useFolderNames != 0 ? name : name.section(u'/', -1);
    if (m_options.spaceToUnderscore != 0)
        relative.replace(u' ', u'_');
    const QString path = m_root + u'/' + relative;
    const QDateTime entryTime = QDateTime::fromSecsSinceEpoch(stat.mtime);
    const bool testing = m_options.testOnly != 0;

    if (!testing) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) {
            tell(QStringLiteral("error:  cannot create %1").arg(folder), true);
            return true;
        }
        // A folder already in the target may be a link that leads elsewhere.
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (real != m_root && !real.startsWith(m_root + u'/')) {
            tell(QStringLiteral("skipping: %1 (outside the target folder)").arg(name), true);
            return true;
        }
        if (QFileInfo(path).isSymLink() || !mayReplace(path, entryTime)) {
            tell(QStringLiteral("skipping: %1").arg(name), false);
            return true;
        }
    }

    zip_file_t *file = openEntry(index, stat, name);
    if (!file) {
        tell(QStringLiteral("skipping: %1 (%2)")
                 .arg(name, QString::fromUtf8(zip_strerror(m_archive))),
             true);
        return true;
    }
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    if (!testing && !out.open(QIODevice::WriteOnly)) {
        zip_fclose(file);
        tell(QStringLiteral("error:  cannot create %1").arg(path), true);
        return true;
    }
    tell(QStringLiteral("%1 %2").arg(
             testing ? QStringLiteral("testing:") : QStringLiteral("inflating:"), relative),
         false);

    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    bool good = true;
    bool pendingCr = false;
    bool firstChunk = true;
    bool translate = false;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) {
            good = false;
            break;
        }
        if (got == 0)
            break;
        m_written += got;
        if (m_written > m_limit) {
            zip_fclose(file);
            out.cancelWriting();
            m_error = QStringLiteral("The archive expands beyond %1 bytes").arg(m_limit);
            m_stop = true;
            return false;
        }
        if (testing)
            continue;
        QByteArray chunk = buffer.left(int(got));
        // Only text is translated; an entry whose first block holds a NUL byte is binary.
        if (firstChunk)
            translate = m_options.translateLineEnds != 0 && !chunk.contains('\0');
        firstChunk = false;
        if (translate) {
            // CR LF becomes the platform's LF; a CR at the end of a chunk waits for the next.
            if (pendingCr)
                chunk.prepend('\r');
            pendingCr = chunk.endsWith('\r');
            if (pendingCr)
                chunk.chop(1);
            chunk.replace("\r\n", "\n");
        }
        out.write(chunk);
    }
    if (pendingCr)
        out.write("\r", 1);
    QString readError;
    if (!good) {
        readError = QString::fromUtf8(zip_file_strerror(file));
        m_password.clear();
    }
    zip_fclose(file);
    if (!good) {
        out.cancelWriting();
        tell(QStringLiteral("error:  %1 (%2), nothing kept").arg(name, readError), true);
        return true;
    }
    if (testing)
        return true;
    if (!out.commit()) {
        tell(QStringLiteral("error:  cannot write %1").arg(path), true);
        return true;
    }
    QFile written(path);
    if (written.open(QIODevice::ReadWrite))
        written.setFileTime(entryTime, QFileDevice::FileModificationTime);
    return true;
}

qint32 Run::go(const QStringList &include, const QStringList &exclude, qint64 limit)
{
    if (include.size() > UnzipEngine::MaxNames || exclude.size() > UnzipEngine::MaxNames) {
        m_error =
            QStringLiteral("More than %1 names to extract or exclude").arg(UnzipEngine::MaxNames);
        return UnzipFailed;
    }
    int openError = 0;
    Archive archive(
        zip_open(QFile::encodeName(m_options.zipFile).constData(), ZIP_RDONLY, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        m_error = QStringLiteral("%1: %2").arg(m_options.zipFile,
                                               QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return UnzipFailed;
    }
    m_archive = archive.get();
    const bool extracting = m_options.listOnly == 0;
    if (extracting && m_options.testOnly == 0) {
        // No target folder means the current one.
        const QString target =
            m_options.targetFolder.isEmpty() ? QStringLiteral(".") : m_options.targetFolder;
        if (!QDir().mkpath(target)) {
            m_error = QStringLiteral("Cannot create %1").arg(target);
            return UnzipFailed;
        }
        m_root = QFileInfo(target).canonicalFilePath();
    }
    m_limit = limit > 0 ? limit : qMax(QFileInfo(m_options.zipFile).size() * 100, qint64(1) << 30);

    const bool caseSensitive = m_options.caseSensitive != 0;
    QList<QRegularExpression> wanted;
    QList<QRegularExpression> unwanted;
    for (const QString &name : include)
        wanted.append(namePattern(name, caseSensitive));
    for (const QString &name : exclude)
        unwanted.append(namePattern(name, caseSensitive));

    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count && !m_stop; ++i) {
        zip_stat_t stat;
        // Without ZIP_FL_ENC_RAW, libzip gives names flagged UTF-8 as they are and decodes
        // the others from CP437.
        if (zip_stat_index(m_archive, zip_uint64_t(i), 0, &stat) != 0) {
            tell(QStringLiteral("error:  entry %1 unreadable").arg(i + 1), true);
            continue;
        }
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(u'/'))
            continue;
        // A name is taken as it is first, so that one holding "[" or "*" still finds itself.
        const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const bool isWanted =
            include.isEmpty() || include.contains(name, cs) || matchesAny(wanted, name);
        if (!isWanted || exclude.contains(name, cs) || matchesAny(unwanted, name))
            continue;
        if (!extracting) {
            if (m_callbacks.listing) {
                ListedEntry entry;
                entry.name = name;
                entry.method = methodName(stat.comp_method);
                entry.date = QDateTime::fromSecsSinceEpoch(stat.mtime);
                entry.size = qint64(stat.size);
                entry.packedSize = qint64(stat.comp_size);
                entry.ratio = stat.size == 0 ? 0 : ratioSaved(stat.size, stat.comp_size);
                entry.crc = stat.crc;
                entry.encrypted = stat.encryption_method != ZIP_EM_NONE;
                m_callbacks.listing(entry);
            }
            continue;
        }
        if (m_callbacks.service && m_callbacks.service(name, qint64(stat.size)) != 0) {
            m_error = QStringLiteral("Cancelled");
            return UnzipFailed;
        }
        if (escapesFolder(name) || isSymlink(m_archive, zip_uint64_t(i))) {
            tell(QStringLiteral("skipping: %1 (outside the target folder)").arg(name), true);
            continue;
        }
        if (!extractOne(zip_uint64_t(i), stat, name))
            return UnzipFailed;
    }
    return m_skipped ? UnzipWarnings : UnzipOk;
}

} // namespace

qint32 UnzipEngine::run(const QStringList &include, const QStringList &exclude,
                        const UnzipOptions &options, const UnzipCallbacks &callbacks)
{
    Run run(options, callbacks);
    const qint32 result = run.go(include, exclude, m_expansionLimit);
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
