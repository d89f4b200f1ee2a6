#pragma once

#include "librarystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

/** A library in a fresh temporary folder, set as the library-wide DataPath. */
class LibraryFixture
{
public:
    LibraryFixture() { codelibrary::LibraryStore::setDataPath(m_dir.path() + QLatin1Char('/')); }

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    QString root() const { return folder() + QStringLiteral("DATA/"); }

    /** Makes root/<relative> as a folder. */
    void addFolder(const QString &relative) const { QVERIFY(QDir().mkpath(root() + relative)); }
    /** Writes root/<relative> with @p text, making its folders. */
    void addFile(const QString &relative, const QByteArray &text = "x") const
    {
        const QString path = root() + relative;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    bool exists(const QString &relative) const { return QFileInfo::exists(root() + relative); }
    QByteArray read(const QString &relative) const
    {
        QFile file(root() + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private:
    QTemporaryDir m_dir;
};
