#include "mdbmirror.h"

#include "jetheader.h"
#include "mdbmirrorformat.h"
#include "tavologging.h"

#include "kvncoreutility.h"
#include "kvnsafefile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DbAccess {

namespace {

// Only one mirror is built at a time in this process; other processes write their own
// temporary file and the last rename wins, which is as good as any.
QMutex buildMutex;

// The temporary files mirrors are built in, before they take their real name.
constexpr char kPartialPattern[] = "XXXXXX.partial";
constexpr char kPartialFilter[] = "??????.partial";

// The system's reason for the last failed call.
QString systemReason(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A partial file is locked (flock) for as long as its mirror is built, so that a workbench
// cleaning the cache leaves it alone. False when a cleaner took the new file before it was locked.
bool lockPartial(const QTemporaryFile &file)
{
    const int fd = file.handle();
    struct stat held = {};
    struct stat named = {};
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
           ::lstat(QFile::encodeName(file.fileName()).constData(), &named) == 0 &&
           sameFile(held, named);
}

// Removes the partial files that builds which never ended (a workbench killed or crashed while
// copying) left in folder. A file whose writer still runs, in this process or another, is
// locked and stays.
void removeLeftoverPartials(const QString &folder)
{
    const QStringList removed = kvn::removeAbandonedFiles(folder, QLatin1String(kPartialFilter));
    for (const QString &path : removed)
        qCInfo(tavolo::lcTavolo, "removed %s, left by a copy that never ended",
               qUtf8Printable(path));
}

// The value of one key of a "k=v;k={v;w}" string, keys compared without regard to case.
QString keyValue(const QString &text, QLatin1String wanted)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < text.size() && text.at(j).isSpace())
            ++j;
        QString value;
        if (j < text.size() && text.at(j) == QLatin1Char('{')) {
            qsizetype k = j + 1;
            for (; k < text.size(); ++k) {
                if (text.at(k) != QLatin1Char('}'))
                    value += text.at(k);
                else if (k + 1 < text.size() && text.at(k + 1) == QLatin1Char('}'))
                    value += text.at(k++);
                else
                    break;
            }
            i = text.indexOf(QLatin1Char(';'), k);
        } else {
            i = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, (i < 0 ? text.size() : i) - j).trimmed();
        }
        if (key.compare(wanted, Qt::CaseInsensitive) == 0)
            return value;
        if (i < 0)
            break;
        ++i;
    }
    return QString();
}

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

struct SourceStamp
{
    QString path;
    qint64 size = -1;
    qint64 modified = -1; // milliseconds since the epoch
};

SourceStamp stampOf(const QFileInfo &info)
{
    return {info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch()};
}

bool isCurrent(const QString &mirror, const SourceStamp &stamp)
{
    if (!QFileInfo::exists(mirror))
        return false;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = QByteArray("SELECT path, size, modified, format FROM \"") +
                           MdbMirrorFormat::kSourceTable + '"';
    const bool current =
        sqlite3_open_v2(QFile::encodeName(mirror).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW &&
        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))) ==
            stamp.path &&
        sqlite3_column_int64(stmt, 1) == stamp.size &&
        sqlite3_column_int64(stmt, 2) == stamp.modified &&
        sqlite3_column_int(stmt, 3) == MdbMirrorFormat::kVersion;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return current;
}

// The helper that copies Access files, in the family's libexec folder.
QString helperProgram()
{
    return kvn::helperProgram(QStringLiteral("tavolo-mdbmirror"),
                              QStringLiteral(KVN_INSTALL_LIBEXECDIR),
                              QStringLiteral(KVN_MDBMIRROR_BUILD_PATH));
}

// How long the helper may go without a sign of progress. Progress, not the whole copy, is timed:
// a large healthy file may take minutes, while a damaged one that makes libmdb loop stops
// reporting at once.
int stallLimitMs()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("HALVERA_MDB_MIRROR_TIMEOUT", &ok);
    return (ok && seconds > 0 ? seconds : 60) * 1000;
}

// Resident memory of a running process, -1 when it cannot be read.
qint64 residentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

// Runs the helper on source, which fills target. Waits in the calling thread; progress is called
// there as the helper reports.
bool runHelper(const SourceStamp &stamp, const QString &target,
               const MdbMirror::ProgressFunction &progress, QString *failure)
{
    const QString program = helperProgram();
    if (program.isEmpty()) {
        *failure = QStringLiteral("the program that reads Access files (tavolo-mdbmirror) is "
                                  "not installed");
        return false;
    }
    QProcess helper;
    // Its own reports (sanitizers, crashes) go where the workbench's go; libmdb's messages it
    // keeps, and tells as its reason.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(program,
                 {stamp.path, target, QString::number(stamp.size), QString::number(stamp.modified)},
                 QIODevice::ReadOnly);
    if (!helper.waitForStarted(-1)) {
        *failure = QStringLiteral("its reader (%1) cannot be started: %2")
                       .arg(program, helper.errorString());
        return false;
    }

    const int stallLimit = stallLimitMs();
    // A damaged page chain can make libmdb gather memory without end; no file of this size needs
    // more than this to be read.
    const qint64 memoryLimit = (qint64(1) << 30) + 4 * stamp.size;
    QString reason;
    int lastPercent = -1;
    // Reads what the helper has printed so far; true when that reported progress.
    const auto readLines = [&] {
        bool moved = false;
        while (helper.canReadLine()) {
            const QByteArray line = helper.readLine().trimmed();
            if (line.startsWith(MdbMirrorFormat::kProgressLine)) {
                const int percent =
                    line.mid(qsizetype(qstrlen(MdbMirrorFormat::kProgressLine))).toInt();
                if (percent != lastPercent && progress)
                    progress(percent);
                lastPercent = percent;
                moved = true;
            } else if (line.startsWith(MdbMirrorFormat::kFailLine)) {
                reason =
                    QString::fromUtf8(line.mid(qsizetype(qstrlen(MdbMirrorFormat::kFailLine))));
            }
        }
        return moved;
    };
    QElapsedTimer quiet;
    quiet.start();
    bool killed = false;
    while (!helper.waitForFinished(100) && helper.state() != QProcess::NotRunning) {
        if (readLines())
            quiet.restart();
        if (quiet.elapsed() >= stallLimit) {
            reason = QStringLiteral("reading it made no progress for %1 s, so the file is "
                                    "probably damaged")
                         .arg(stallLimit / 1000.0);
            killed = true;
        } else if (residentBytes(helper.processId()) > memoryLimit) {
            reason = QStringLiteral("reading it took far more memory than a file of its size "
                                    "needs, so the file is probably damaged");
            killed = true;
        }
        if (killed) {
            helper.kill();
            helper.waitForFinished(-1);
            break;
        }
    }
    if (!killed)
        readLines();

    if (killed) {
        *failure = reason;
        return false;
    }
    if (helper.exitStatus() == QProcess::CrashExit) {
        *failure = QStringLiteral("reading it stopped unexpectedly, so the file is probably "
                                  "damaged");
        return false;
    }
    if (helper.exitCode() != 0) {
        *failure = reason.isEmpty()
                       ? QStringLiteral("its reader failed (exit code %1)").arg(helper.exitCode())
                       : reason;
        return false;
    }
    // Exit code 0 is not taken on trust: the source table is written last, in the same
    // transaction as everything else.
    if (!isCurrent(target, stamp)) {
        *failure = QStringLiteral("its reader left an incomplete copy");
        return false;
    }
    return true;
}

bool build(const SourceStamp &stamp, const QString &target,
           const MdbMirror::ProgressFunction &progress, QString *failure)
{
    const QString folder = QFileInfo(target).absolutePath();
    removeLeftoverPartials(folder);
    // Kept open, and locked, until the mirror has its name; the helper writes it through SQLite
    // by its name. Removed with `file` on failure.
    std::unique_ptr<QTemporaryFile> file;
    for (int attempt = 0; attempt < 3 && !file; ++attempt) {
        file = std::make_unique<QTemporaryFile>(folder + QLatin1Char('/') +
                                                QLatin1String(kPartialPattern));
        if (!file->open()) {
            *failure =
                QStringLiteral("the cache folder cannot be written (%1)").arg(file->errorString());
            return false;
        }
        if (!lockPartial(*file))
            file.reset();
    }
    if (!file) {
        *failure = QStringLiteral("the cache folder is being cleaned by another program");
        return false;
    }
    if (!runHelper(stamp, file->fileName(), progress, failure))
        return false;
    // rename(2) replaces an older mirror in one step; connections still on it keep reading it.
    if (std::rename(QFile::encodeName(file->fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        *failure = QStringLiteral("the mirror cannot be put in place in the cache folder (%1)")
                       .arg(systemReason());
        return false;
    }
    file->setAutoRemove(false);
    return true;
}

} // namespace

QString MdbMirror::sourceTableName()
{
    return QString::fromLatin1(MdbMirrorFormat::kSourceTable);
}

QString MdbMirror::accessFile(const QString &connectionString)
{
    if (!keyValue(connectionString, QLatin1String("Provider"))
             .startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive))
        return QString();
    QString path = keyValue(connectionString, QLatin1String("Data Source"));
    if (path.isEmpty() || !QFileInfo(path).isFile() || isSqliteFile(path))
        return QString();
    return path;
}

MdbMirror::Generation MdbMirror::generation(const QString &accessFile)
{
    JetHeader header;
    header.read(accessFile);
    switch (header.generation()) {
    case JetHeader::Generation::Jet3:
        return Generation::Jet3;
    case JetHeader::Generation::Jet4:
        return Generation::Jet4;
    case JetHeader::Generation::Ace:
        return Generation::Ace;
    case JetHeader::Generation::Unknown:
        break;
    }
    return Generation::Unknown;
}

QString MdbMirror::databasePassword(const QString &connectionString, const QString &password)
{
    // The key Jet itself reads comes first, then PWD, which ODBC strings for Access files use.
    for (const char *key : {"Jet OLEDB:Database Password", "PWD"}) {
        QString value = keyValue(connectionString, QLatin1String(key));
        if (!value.isEmpty())
            return value;
    }
    return password;
}

QString MdbMirror::mirrorPath(const QString &accessFile)
{
    const QByteArray key = QFileInfo(accessFile).absoluteFilePath().toUtf8();
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QLatin1String("/halvera/mdb/") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
           QLatin1String(".sqlite");
}

QString MdbMirror::mirrorFor(const QString &accessFile, const QString &password, DbError *error,
                             const ProgressFunction &progress)
{
    // Checked on every open, also when the mirror is there already: the mirror holds the data
    // and must be no way round the password. Jet compares the password with case.
    JetHeader header;
    if (header.read(accessFile) && header.hasPassword() && password != header.password()) {
        const QString why =
            password.isEmpty()
                ? QStringLiteral("it has a database password, and none was given (type it "
                                 "together with a user name, such as Admin)")
                : QStringLiteral("the password given is not its database password");
        *error = DbError(DbError::ConnectFailed,
                         QStringLiteral("'%1' cannot be opened: %2.").arg(accessFile, why),
                         QStringLiteral("Access"), QStringLiteral("28000"));
        return QString();
    }

    // Either provider string opens a file of any generation (Jet 3, Jet 4 or ACE): the user
    // picks a provider by habit and cannot see which one a file needs, so a mismatch is no
    // reason to refuse a file that can be read.
    const QFileInfo info(accessFile);
    const SourceStamp stamp = stampOf(info);
    QString target = mirrorPath(accessFile);
    QMutexLocker lock(&buildMutex);
    if (isCurrent(target, stamp))
        return target;
    QString failure;
    const QString folder = QFileInfo(target).absolutePath();
    std::error_code made;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), made);
    if (made) {
        failure = QStringLiteral("the cache folder %1 cannot be made (%2)")
                      .arg(QDir::toNativeSeparators(folder), systemReason(made.value()));
    } else {
        // The mirrors hold the files' data, that of password-protected files too: only the user
        // may read them.
        if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qCWarning(tavolo::lcTavolo, "cache folder %s not made private to the user",
                      qUtf8Printable(QDir::toNativeSeparators(folder)));
        if (build(stamp, target, progress, &failure))
            return target;
    }
    *error = DbError(DbError::ConnectFailed,
                     QStringLiteral("'%1' cannot be opened: %2.").arg(accessFile, failure),
                     QStringLiteral("Access"));
    return QString();
}

QString MdbMirror::connectionString(const QString &mirrorPath)
{
    // mode=ro makes SQLite itself refuse every write, whatever the statement. The driver takes
    // the value as it is, braces included, so the one character that would end it is escaped.
    QString uri = QUrl::fromLocalFile(mirrorPath).toString(QUrl::FullyEncoded);
    uri.replace(QLatin1Char(';'), QLatin1String("%3B"));
    return QLatin1String("DRIVER=SQLite3;Database=") + uri + QLatin1String("?mode=ro;");
}

DbError MdbMirror::statementError(const DbError &error, const QString &accessFile)
{
    constexpr int kSqliteReadOnly = 8;
    if (!error.isError() || accessFile.isEmpty())
        return error;
    if (error.NativeError() != kSqliteReadOnly &&
        !error.Description().contains(QLatin1String("readonly database")))
        return error;
    return DbError(DbError::ReadOnly,
                   QStringLiteral("'%1' is open read-only: an Access database cannot be changed "
                                  "here.")
                       .arg(QFileInfo(accessFile).fileName()),
                   error.Source(), error.SQLState(), error.NativeError());
}

} // namespace DbAccess
