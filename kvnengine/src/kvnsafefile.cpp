#include "kvnsafefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvn {

namespace {

// Temporary files that got a name (the fallback, and the moment between linking and renaming)
// carry this mark: ".<name>.kvnsave-<random>".
const QLatin1String kTempMark(".kvnsave-");
constexpr qsizetype kBufferSize = 64 * 1024;

mode_t currentUmask()
{
    // umask() can only be read by setting it, which would race with other threads.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:"))
                return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 022;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString randomSuffix()
{
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

class SafeFileDevice : public QIODevice
{
public:
    explicit SafeFileDevice(SafeFilePrivate *file) : m_file(file) {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    SafeFilePrivate *m_file;
};

class SafeFilePrivate
{
public:
    QString target;
    QString folder;
    QString tempName; // the temporary file's name, once it has one
    QByteArray buffer;
    QString error;
    std::unique_ptr<SafeFileDevice> device;
    int fd = -1;
    int failure = 0; // the errno of the first failed write
    bool ownerOnly = false;

    bool fail(int err)
    {
        error = qt_error_string(err);
        return false;
    }

    bool append(QByteArrayView data)
    {
        if (fd < 0 || failure != 0)
            return false;
        if (buffer.size() + data.size() > kBufferSize && !flushBuffer())
            return false;
        if (data.size() >= kBufferSize)
            return writeAll(data);
        buffer.append(data);
        return true;
    }

    bool flushBuffer()
    {
        const bool ok = writeAll(buffer);
        buffer.clear();
        return ok;
    }

    bool writeAll(QByteArrayView data)
    {
        const char *p = data.data();
        qsizetype left = data.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failure = n < 0 ? errno : ENOSPC;
                return fail(failure);
            }
            p += n;
            left -= n;
        }
        return true;
    }

    void discard()
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        if (!tempName.isEmpty()) {
            ::unlink(encoded(tempName).constData());
            tempName.clear();
        }
        if (device)
            device->close();
        buffer.clear();
    }

    // A name in the target's folder for the temporary file.
    QString newTempName() const
    {
        return folder + QLatin1Char('/') + QLatin1Char('.') + QFileInfo(target).fileName() +
               kTempMark + randomSuffix();
    }

    bool openUnnamed(mode_t mode)
    {
        // Linking an unnamed file goes through /proc; without it the file is named at once.
        if (::access("/proc/self/fd", X_OK) != 0)
            return false;
        fd = ::open(encoded(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        return fd >= 0;
    }

    bool openNamed(mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = newTempName();
            fd = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd >= 0) {
                tempName = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // Gives the unnamed file a temporary name beside the target.
    bool link()
    {
        const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = newTempName();
            if (::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, encoded(name).constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                tempName = name;
                return true;
            }
            if (errno != EEXIST)
                return fail(errno);
        }
        return fail(EEXIST);
    }
};

qint64 SafeFileDevice::writeData(const char *data, qint64 size)
{
    if (!m_file->append(QByteArrayView(data, size))) {
        setErrorString(m_file->error);
        return -1;
    }
    return size;
}

SafeFile::SafeFile(const QString &target) : d(std::make_unique<SafeFilePrivate>())
{
    QFileInfo info(target);
    // Writing through a link replaces the file it points at, not the link.
    if (info.isSymLink() && info.exists())
        info = QFileInfo(info.canonicalFilePath());
    d->target = info.absoluteFilePath();
    d->folder = info.absolutePath();
}

SafeFile::~SafeFile()
{
    d->discard();
}

QString SafeFile::fileName() const
{
    return d->target;
}

void SafeFile::setPrivate(bool ownerOnly)
{
    d->ownerOnly = ownerOnly;
}

bool SafeFile::open()
{
    d->discard();
    d->failure = 0;
    d->error.clear();
    struct stat existing = {};
    const bool replaces = ::stat(encoded(d->target).constData(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode))
        return d->fail(EISDIR);
    const mode_t mode = d->ownerOnly ? mode_t(0600)
                        : replaces   ? mode_t(existing.st_mode & 07777)
                                     : mode_t(0666 & ~currentUmask());
    removeAbandonedFiles(d->folder, QStringLiteral(".*") + kTempMark + QLatin1Char('*'));
    if (!d->openUnnamed(mode) && !d->openNamed(mode))
        return d->fail(errno);
    // Held while the file lives, so that a later write can tell an abandoned temporary from one
    // being written.
    if (::flock(d->fd, LOCK_EX) != 0 || ::fchmod(d->fd, mode) != 0) {
        const int err = errno;
        d->discard();
        return d->fail(err);
    }
    return true;
}

bool SafeFile::write(QByteArrayView data)
{
    if (d->fd < 0 && d->failure == 0)
        return d->fail(EBADF);
    return d->append(data);
}

QIODevice *SafeFile::device()
{
    if (!d->device)
        d->device = std::make_unique<SafeFileDevice>(d.get());
    if (d->fd >= 0 && !d->device->isOpen())
        d->device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return d->device.get();
}

bool SafeFile::commit()
{
    if (d->fd < 0) {
        const int err = d->failure != 0 ? d->failure : EBADF;
        d->discard();
        return d->fail(err);
    }
    if (d->failure != 0 || !d->flushBuffer()) {
        const int err = d->failure;
        d->discard();
        return d->fail(err);
    }
    if (::fsync(d->fd) != 0) {
        const int err = errno;
        d->discard();
        return d->fail(err);
    }
    if (d->tempName.isEmpty() && !d->link()) {
        const QString error = d->error;
        d->discard();
        d->error = error;
        return false;
    }
    if (::rename(encoded(d->tempName).constData(), encoded(d->target).constData()) != 0) {
        const int err = errno;
        d->discard();
        return d->fail(err);
    }
    d->tempName.clear();
    // Synced already: a late close error can lose nothing.
    ::close(d->fd);
    d->fd = -1;
    if (d->device)
        d->device->close();
    // The new name reaches the disk with its folder.
    const int dir = ::open(encoded(d->folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        static_cast<void>(::fsync(dir)); // not every file system syncs folders; the data is safe
        ::close(dir);
    }
    return true;
}

void SafeFile::cancel()
{
    d->discard();
}

QString SafeFile::errorString() const
{
    return d->error;
}

bool writeFileSafely(const QString &target, QByteArrayView data, QString *error, bool ownerOnly)
{
    SafeFile file(target);
    file.setPrivate(ownerOnly);
    if (file.open() && file.write(data) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QStringList removeAbandonedFiles(const QString &folder, const QString &nameFilter)
{
    QStringList removed;
    const QStringList names =
        QDir(folder).entryList({nameFilter}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray native = encoded(path);
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held = {};
        struct stat named = {};
        // The name must still lead to the file locked: its writer may have renamed it into place
        // meanwhile and another writer made a new file of the same name.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            S_ISREG(held.st_mode) && ::lstat(native.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
            ::unlink(native.constData()) == 0)
            removed.append(path);
        ::close(fd);
    }
    return removed;
}

bool appendToFile(const QString &target, QByteArrayView data, QString *error, bool ownerOnly)
{
    const auto failed = [error](int err) {
        if (error)
            *error = qt_error_string(err);
        return false;
    };
    const int fd = ::open(encoded(target).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                          ownerOnly ? 0600 : 0666);
    if (fd < 0)
        return failed(errno);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            // Only while this part is still the file's end: another writer may have appended
            // since.
            struct stat st = {};
            const off_t end = ::lseek(fd, 0, SEEK_CUR);
            if (done > 0 && end >= 0 && ::fstat(fd, &st) == 0 && st.st_size == end)
                static_cast<void>(::ftruncate(fd, end - done)); // the best that can be done
            ::close(fd);
            return failed(err);
        }
        done += n;
    }
    if (::close(fd) != 0)
        return failed(errno);
    return true;
}

} // namespace kvn
