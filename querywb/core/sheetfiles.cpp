#include "sheetfiles.h"

#include "tavologging.h"
#include "tavolosettings.h"

#include "kvnsafefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <map>

#include <sys/stat.h>

namespace tavolo {

namespace {

const QString SessionsFolder = QStringLiteral("sessions/");
const QString LockName = QStringLiteral("tavolo.lock");

// A lock that only its holder's death releases: QLockFile would otherwise take a lock older than
// 30 seconds for stale even while its process runs. @p error gets why it could not be had.
std::unique_ptr<QLockFile> tryLock(const QString &path, QLockFile::LockError *error = nullptr)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (error)
            *error = lock->error();
        return nullptr;
    }
    return lock;
}

// QLockFile keeps the system's reason to itself; a small file written where the lock should be
// gets it back ("No space left on device").
QString whyNoLock(const QString &folder)
{
    const QString probe = folder + QStringLiteral(".tavolo-probe");
    QString error;
    if (kvn::writeFileSafely(probe, "probe", &error))
        QFile::remove(probe);
    return error.isEmpty() ? QStringLiteral("the lock file cannot be made") : error;
}

// A folder of the user's alone. @return false with the system's reason in @p error.
bool makePrivateFolder(const QString &path, QString *error)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return true;
    *error = qt_error_string(errno);
    return false;
}

// The query files of a folder, by number.
std::map<int, QString> queryFiles(const QString &folder)
{
    std::map<int, QString> files;
    if (folder.isEmpty())
        return files;
    const QStringList names = QDir(folder).entryList({QStringLiteral("query*.sql")}, QDir::Files);
    for (const QString &name : names) {
        bool ok = false;
        const int n = QStringView(name).mid(5, name.size() - 9).toInt(&ok);
        if (ok && n > 0)
            files.emplace(n, folder + name);
    }
    return files;
}

// Windows-1252 for the bytes 0x80-0x9F; the five it leaves undefined stay the C1 controls of the
// same value, as Windows itself decodes them.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

class SheetFilesPrivate
{
public:
    QString programFolder;
    QString folder;
    QString error;
    std::unique_ptr<QLockFile> lock;
    struct Orphan
    {
        QString folder;
        std::unique_ptr<QLockFile> lock;
        QStringList taken; // the files whose texts went into sheets
    };
    std::vector<Orphan> orphans;
};

SheetFiles::SheetFiles(const QString &folder) : d(std::make_unique<SheetFilesPrivate>())
{
    d->programFolder = folder;
    if (!QFileInfo(folder).isDir()) {
        QString error;
        if (!QDir().mkpath(QDir::cleanPath(folder + QLatin1String("/.."))) ||
            !makePrivateFolder(folder, &error))
            qCWarning(lcTavolo, "program folder %s cannot be made: %s",
                      qUtf8Printable(QDir::toNativeSeparators(folder)), qUtf8Printable(error));
    }
    QLockFile::LockError lockError = QLockFile::NoError;
    d->lock = tryLock(folder + LockName, &lockError);
    if (d->lock) {
        d->folder = folder;
        return;
    }
    // Another process keeps the program folder's sheets (or the folder takes no lock): this one
    // keeps its own apart. One attempt: where it fails, another fails the same way.
    const QString sessions = folder + SessionsFolder;
    const QString own =
        sessions + QStringLiteral("%1-%2/")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QString error;
    if ((QFileInfo(sessions).isDir() || makePrivateFolder(sessions, &error)) &&
        makePrivateFolder(own, &error)) {
        d->lock = tryLock(own + LockName);
        if (d->lock) {
            d->folder = own;
            return;
        }
        error = whyNoLock(own);
        QDir().rmdir(own);
    } else if (lockError != QLockFile::LockFailedError) {
        error = whyNoLock(folder);
    }
    QDir().rmdir(sessions); // only when empty
    // Never the shared folder without its lock: another workbench's sheets would be overwritten.
    d->error = error.isEmpty() ? QStringLiteral("no folder of its own can be made") : error;
    qCWarning(lcTavolo, "sheets cannot be saved in %s: %s",
              qUtf8Printable(QDir::toNativeSeparators(folder)), qUtf8Printable(d->error));
}

SheetFiles::~SheetFiles()
{
    // A session folder left with no sheet is of no use to anyone.
    if (canSave() && !ownsProgramFolder() && d->lock && queryFiles(d->folder).empty()) {
        d->lock->unlock();
        QDir().rmdir(d->folder);
        QDir().rmdir(d->programFolder + SessionsFolder);
    }
}

bool SheetFiles::canSave() const
{
    return !d->folder.isEmpty();
}

QString SheetFiles::errorString() const
{
    return d->error;
}

bool SheetFiles::ownsProgramFolder() const
{
    return d->folder == d->programFolder;
}

QString SheetFiles::folder() const
{
    return d->folder;
}

QString SheetFiles::queryFile(int n) const
{
    return canSave() ? d->folder + QStringLiteral("query%1.sql").arg(n) : QString();
}

int SheetFiles::highestQueryFile() const
{
    const std::map<int, QString> files = queryFiles(d->folder);
    return files.empty() ? 0 : files.rbegin()->first;
}

QString SheetFiles::decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    text.resize(bytes.size());
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ =
            byte >= 0x80 && byte < 0xA0 ? QChar(Cp1252High[byte - 0x80]) : QChar(char16_t(byte));
    }
    return text;
}

QueryFileText SheetFiles::read(const QString &path)
{
    QueryFileText result;
    QFile file(path);
    if (!file.exists())
        return result;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.kind = QueryFileText::Kind::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    if (bytes.contains('\0')) {
        result.kind = QueryFileText::Kind::NotText;
        result.reason = QStringLiteral("it is no text (it holds NUL bytes)");
        return result;
    }
    result.kind = QueryFileText::Kind::Text;
    result.text = decode(bytes);
    return result;
}

QStringList SheetFiles::takeOrphans(QStringList *leftAlone)
{
    QStringList texts;
    const QString sessions = d->programFolder + SessionsFolder;
    QFileInfoList folders = QDir(sessions).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                         QDir::Time | QDir::Reversed);
    for (const QFileInfo &info : std::as_const(folders)) {
        const QString folder = info.absoluteFilePath() + QLatin1Char('/');
        if (folder == d->folder || QFileInfo(folder) == QFileInfo(d->folder))
            continue;
        // Held by a running process: its sheets are its own.
        std::unique_ptr<QLockFile> lock = tryLock(folder + LockName);
        if (!lock)
            continue;
        SheetFilesPrivate::Orphan orphan{folder, std::move(lock), {}};
        for (const auto &[n, path] : queryFiles(folder)) {
            const QueryFileText file = read(path);
            if (file.kind == QueryFileText::Kind::Text) {
                if (!file.text.isEmpty())
                    texts.append(file.text);
                orphan.taken.append(path);
            } else if (file.kind != QueryFileText::Kind::Missing && leftAlone) {
                leftAlone->append(path);
            }
        }
        d->orphans.push_back(std::move(orphan));
    }
    return texts;
}

void SheetFiles::dropOrphans()
{
    for (SheetFilesPrivate::Orphan &orphan : d->orphans) {
        for (const QString &path : std::as_const(orphan.taken)) {
            if (!QFile::remove(path))
                qCWarning(lcTavolo, "recovered sheet %s not removed; it is offered again",
                          qUtf8Printable(QDir::toNativeSeparators(path)));
        }
        orphan.lock->unlock();
        QDir().rmdir(orphan.folder); // only when empty: what was not taken stays
    }
    d->orphans.clear();
    QDir().rmdir(d->programFolder + SessionsFolder); // only when empty
}

void SheetFiles::trimQueryFiles(int count)
{
    if (!canSave() || ownsProgramFolder())
        return; // files past "nquerys" are ignored there, as they always were
    for (const auto &[n, path] : queryFiles(d->folder)) {
        if (n > count)
            QFile::remove(path);
    }
}

namespace {

std::unique_ptr<SheetFiles> &claimed()
{
    static std::unique_ptr<SheetFiles> files;
    return files;
}

} // namespace

SheetFiles &sheetFiles()
{
    // Claimed again when the program folder changes (tests move it between cases).
    static QString claimedFor;
    std::unique_ptr<SheetFiles> &files = claimed();
    const QString folder = stateFolder();
    if (!files || folder != claimedFor) {
        files.reset();
        files = std::make_unique<SheetFiles>(folder);
        claimedFor = folder;
    }
    return *files;
}

void releaseSheetFiles()
{
    claimed().reset();
}

} // namespace tavolo
