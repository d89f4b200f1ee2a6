#include "sheetfiles.h"

#include "tavologging.h"
#include "tavolosettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QRandomGenerator>

#include <algorithm>
#include <map>

namespace tavolo {

namespace {

const QString SessionsFolder = QStringLiteral("sessions/");
const QString LockName = QStringLiteral("tavolo.lock");

// A lock that only its holder's death releases: QLockFile would otherwise take a lock older than
// 30 seconds for stale even while its process runs.
std::unique_ptr<QLockFile> tryLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// The query files of a folder, by number.
std::map<int, QString> queryFiles(const QString &folder)
{
    std::map<int, QString> files;
    const QStringList names = QDir(folder).entryList({QStringLiteral("query*.sql")}, QDir::Files);
    for (const QString &name : names) {
        bool ok = false;
        const int n = QStringView(name).mid(5, name.size() - 9).toInt(&ok);
        if (ok && n > 0)
            files.emplace(n, folder + name);
    }
    return files;
}

} // namespace

class SheetFilesPrivate
{
public:
    QString programFolder;
    QString folder;
    std::unique_ptr<QLockFile> lock;
    struct Orphan
    {
        QString folder;
        std::unique_ptr<QLockFile> lock;
    };
    std::vector<Orphan> orphans;
};

SheetFiles::SheetFiles(const QString &folder) : d(std::make_unique<SheetFilesPrivate>())
{
    d->programFolder = folder;
    if (!QDir().mkpath(folder))
        qCWarning(lcTavolo, "program folder %s cannot be made",
                  qUtf8Printable(QDir::toNativeSeparators(folder)));
    d->lock = tryLock(folder + LockName);
    if (d->lock) {
        d->folder = folder;
        return;
    }
    // Another process keeps the program folder's sheets: this one keeps its own apart.
    const QString sessions = folder + SessionsFolder;
    for (int attempt = 0; attempt < 100 && !d->lock; ++attempt) {
        const QString name =
            QStringLiteral("%1-%2/")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (QDir(sessions + name).exists() || !QDir().mkpath(sessions + name))
            continue;
        d->lock = tryLock(sessions + name + LockName);
        if (d->lock)
            d->folder = sessions + name;
    }
    if (!d->folder.isEmpty())
        return;
    // The folder cannot be written: the program folder it is, as before; saving will say why.
    qCWarning(lcTavolo,
              "no folder of this session's own under %s; sheets are kept in the shared one",
              qUtf8Printable(QDir::toNativeSeparators(sessions)));
    d->folder = folder;
}

SheetFiles::~SheetFiles()
{
    // A session folder left with no sheet is of no use to anyone.
    if (!ownsProgramFolder() && d->lock && queryFiles(d->folder).empty()) {
        d->lock->unlock();
        QDir().rmdir(d->folder);
        QDir().rmdir(d->programFolder + SessionsFolder);
    }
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
    return d->folder + QStringLiteral("query%1.sql").arg(n);
}

int SheetFiles::highestQueryFile() const
{
    const std::map<int, QString> files = queryFiles(d->folder);
    return files.empty() ? 0 : files.rbegin()->first;
}

QStringList SheetFiles::takeOrphans()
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
        for (const auto &[n, path] : queryFiles(folder)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QString text = QString::fromUtf8(file.readAll());
                if (!text.isEmpty())
                    texts.append(text);
            }
        }
        d->orphans.push_back({folder, std::move(lock)});
    }
    return texts;
}

void SheetFiles::dropOrphans()
{
    for (SheetFilesPrivate::Orphan &orphan : d->orphans) {
        for (const auto &[n, path] : queryFiles(orphan.folder)) {
            if (!QFile::remove(path))
                qCWarning(lcTavolo, "recovered sheet %s not removed; it is offered again",
                          qUtf8Printable(QDir::toNativeSeparators(path)));
        }
        orphan.lock->unlock();
        QDir().rmdir(orphan.folder);
    }
    d->orphans.clear();
    QDir().rmdir(d->programFolder + SessionsFolder); // only when empty
}

void SheetFiles::trimQueryFiles(int count)
{
    if (ownsProgramFolder())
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
