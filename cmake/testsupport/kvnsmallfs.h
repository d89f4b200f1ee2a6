#pragma once

// A really full disk for tests: a small tmpfs that cmake/run-with-small-fs.sh mounts for tests
// declared with kvn_add_qtest(... SMALL_FS), filled to the last byte on demand.
//
// Use:
//     KVN_REQUIRE_SMALL_FS(fs);                    // skips, saying why, where none could be made
//     const QString target = fs.path("TAVOLO.INI"); // write the earlier file while there is room
//     QVERIFY(fs.fill());                          // now nothing more fits
//     ... the write must fail, say why, and leave the earlier file as it was ...
//     fs.release();                                // room again

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kvn::testing {

class SmallFs
{
public:
    SmallFs() : m_root(qEnvironmentVariable("KVN_SMALL_FS")) {}
    ~SmallFs()
    {
        release();
        if (!m_root.isEmpty()) {
            // Each test function starts on an empty file system.
            const QStringList names = QDir(m_root).entryList(
                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QString &name : names) {
                QFileInfo info(m_root + QLatin1Char('/') + name);
                if (info.isDir() && !info.isSymLink())
                    QDir(info.filePath()).removeRecursively();
                else
                    QFile::remove(info.filePath());
            }
        }
    }

    /** Empty when the file system is there; otherwise why it is not. */
    static QString unavailableReason()
    {
        if (!qEnvironmentVariableIsEmpty("KVN_SMALL_FS"))
            return QString();
        const QString why = qEnvironmentVariable("KVN_SMALL_FS_UNAVAILABLE");
        return why.isEmpty()
                   ? QStringLiteral("no small file system: run the test through ctest, which "
                                    "mounts one (cmake/run-with-small-fs.sh)")
                   : QStringLiteral("no small file system: ") + why;
    }

    /** @p name inside the file system (a folder of it is made on the way). */
    QString path(const QString &name = QString()) const
    {
        if (name.isEmpty())
            return m_root;
        const QString full = m_root + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(full).absolutePath());
        return full;
    }

    /** Fills the file system until not one more byte fits. */
    bool fill()
    {
        const QByteArray filler = QFile::encodeName(m_root + QStringLiteral("/.filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        bool full = false;
        for (int i = 0; i < 1 << 20 && !full; ++i) {
            if (::write(fd, block.constData(), static_cast<size_t>(block.size())) < 0)
                full = errno == ENOSPC;
        }
        // The last partial block too.
        for (int i = 0; i < 4096 && full; ++i) {
            if (::write(fd, "f", 1) < 0)
                break;
        }
        ::close(fd);
        m_filled = full;
        return full;
    }

    /** Frees what fill() took. */
    void release()
    {
        if (m_filled)
            QFile::remove(m_root + QStringLiteral("/.filler"));
        m_filled = false;
    }

private:
    QString m_root;
    bool m_filled = false;
};

} // namespace kvn::testing

/** Declares a kvn::testing::SmallFs named @p fs, or skips the test, saying why, without one. */
#define KVN_REQUIRE_SMALL_FS(fs)                                                                   \
    if (const QString why = kvn::testing::SmallFs::unavailableReason(); !why.isEmpty())            \
        QSKIP(qPrintable(why));                                                                    \
    kvn::testing::SmallFs fs
