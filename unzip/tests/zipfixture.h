#pragma once

// Archives made at test time by the zip program (and by Python's zipfile for names that zip
// refuses to write), in a temporary folder that also holds the extraction targets.

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

class ZipFixture
{
public:
    static bool haveTools()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    /** Writes @p files (name → content) under src/ and zips them with @p arguments into
     *  @p archive; folders are made as needed. Returns the archive's path. */
    QString zip(const QString &archive, const QMap<QString, QByteArray> &files,
                const QStringList &arguments = {QStringLiteral("-r")}) const
    {
        const QString source = writeFiles(archive, files);
        QProcess zipper;
        zipper.setWorkingDirectory(source);
        zipper.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q")} + arguments +
                                                QStringList{path(archive), QStringLiteral(".")});
        zipper.waitForFinished();
        return path(archive);
    }

    /** Like zip(), made by bsdtar with @p arguments. */
    QString bsdtar(const QString &archive, const QMap<QString, QByteArray> &files,
                   const QStringList &arguments) const
    {
        const QString source = writeFiles(archive, files);
        QProcess tar;
        tar.setWorkingDirectory(source);
        tar.start(QStringLiteral("bsdtar"),
                  arguments +
                      QStringList{QStringLiteral("-a"), QStringLiteral("-cf"), path(archive)} +
                      files.keys());
        tar.waitForFinished();
        return path(archive);
    }

    /** Like zip(), made by 7-Zip's `7zz a -tzip` with @p arguments. */
    QString sevenZip(const QString &archive, const QMap<QString, QByteArray> &files,
                     const QStringList &arguments) const
    {
        const QString source = writeFiles(archive, files);
        QProcess sevenZip;
        sevenZip.setWorkingDirectory(source);
        sevenZip.start(QStringLiteral("7zz"),
                       QStringList{QStringLiteral("a"), QStringLiteral("-tzip")} + arguments +
                           QStringList{path(archive)} + files.keys());
        sevenZip.waitForFinished();
        return path(archive);
    }

    /** An archive written entry by entry by Python's zipfile, names taken as they are;
     *  every entry deflated (even empty ones) when @p deflated, else stored. */
    QString rawZip(const QString &archive, const QList<QPair<QString, QByteArray>> &entries,
                   bool deflated = false) const
    {
        return pythonZip(archive, entries, QString(), deflated);
    }

    /** Like rawZip(), deflated, with names stored in CP437 and no UTF-8 flag, as archivers of
     *  the DOS and Windows world write them. */
    QString cp437Zip(const QString &archive, const QList<QPair<QString, QByteArray>> &entries) const
    {
        return pythonZip(archive, entries,
                         QStringLiteral("zipfile.ZipInfo._encodeFilenameFlags = "
                                        "lambda self: (self.filename.encode('cp437'), "
                                        "self.flag_bits)\n"),
                         true);
    }

    /** One entry of storedNames(). */
    struct StoredName
    {
        QByteArray name; ///< the bytes stored
        QByteArray data;
        int system = 0;    ///< the writer's system: 0 DOS, 3 Unix, 11 Windows NTFS, ...
        bool utf8 = false; ///< the UTF-8 flag
    };

    /** An archive of stored entries whose names are stored exactly as given, by Python's
     *  zipfile. */
    QString storedNames(const QString &archive, const QList<StoredName> &entries) const
    {
        QString script = QStringLiteral(
            "import zipfile,sys\n"
            "class Named(zipfile.ZipInfo):\n"
            "    __slots__=('raw','utf8')\n"
            "    def _encodeFilenameFlags(self):\n"
            "        return (self.raw, self.flag_bits | (0x800 if self.utf8 else 0))\n"
            "z=zipfile.ZipFile(sys.argv[1],'w')\n"
            "def add(raw,system,utf8,data):\n"
            "    i=Named(raw.decode('latin-1')); i.raw=raw; i.utf8=utf8; i.create_system=system\n"
            "    z.writestr(i,data)\n");
        for (const StoredName &entry : entries) {
            script += QStringLiteral("add(bytes.fromhex('%1'),%2,%3,bytes.fromhex('%4'))\n")
                          .arg(QString::fromLatin1(entry.name.toHex()))
                          .arg(entry.system)
                          .arg(entry.utf8 ? QStringLiteral("True") : QStringLiteral("False"),
                               QString::fromLatin1(entry.data.toHex()));
        }
        script += QStringLiteral("z.close()\n");
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path(archive)});
        python.waitForFinished();
        return path(archive);
    }

    /** Flips the bits of one byte of the first entry's data as stored (encrypted,
     *  compressed): @p at bytes from the data's start, or from its end when negative (-1 is
     *  its last byte). False when the archive cannot be changed. */
    static bool flipStoredByte(const QString &archive, qint64 at)
    {
        static const QString script = QStringLiteral(
            "import struct,sys,zipfile\n"
            "entry=zipfile.ZipFile(sys.argv[1]).infolist()[0]\n"
            "data=bytearray(open(sys.argv[1],'rb').read())\n"
            "names,extra=struct.unpack('<HH',data[entry.header_offset+26:entry.header_offset+30])\n"
            "start=entry.header_offset+30+names+extra\n"
            "at=int(sys.argv[2])\n"
            "data[start+at if at>=0 else start+entry.compress_size+at]^=0xff\n"
            "open(sys.argv[1],'wb').write(data)\n");
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"), script, archive, QString::number(at)});
        return python.waitForFinished() && python.exitCode() == 0;
    }

    /** The WinZip AES field of the first entry: its kind (1 for AE-1, 2 for AE-2, 0 without
     *  the field) and whether the data inside is deflated. */
    static QPair<int, bool> aesEntry(const QString &archive)
    {
        static const QString script =
            QStringLiteral("import struct,sys,zipfile\n"
                           "extra=zipfile.ZipFile(sys.argv[1]).infolist()[0].extra\n"
                           "at=0\n"
                           "while at+4<=len(extra):\n"
                           "    key,size=struct.unpack('<HH',extra[at:at+4])\n"
                           "    if key==0x9901:\n"
                           "        kind,_,_,method=struct.unpack('<H2sBH',extra[at+4:at+11])\n"
                           "        print(kind,method)\n"
                           "    at+=4+size\n");
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive});
        python.waitForFinished();
        const QList<QByteArray> said = python.readAllStandardOutput().trimmed().split(' ');
        if (said.size() != 2)
            return {0, false};
        return {said.at(0).toInt(), said.at(1).toInt() == 8};
    }

    /** An archive of one deflated entry @p name whose ZIP64 headers declare @p declaredSize
     *  bytes, though its data inflates to 64 KiB of zeros: the listing of a huge entry
     *  without writing one. */
    QString zip64Declared(const QString &archive, const QString &name, qint64 declaredSize) const
    {
        static const QString script = QStringLiteral(
            "import struct,sys,zlib\n"
            "name=sys.argv[2].encode(); size=int(sys.argv[3])\n"
            "z=zlib.compressobj(9,zlib.DEFLATED,-15); data=z.compress(bytes(65536))+z.flush()\n"
            "crc=zlib.crc32(bytes(65536)); big=0xffffffff\n"
            "extra=struct.pack('<HHQQ',1,16,size,len(data))\n"
            "local=struct.pack('<IHHHHHIIIHH',0x04034b50,45,0,8,0,0x21,crc,big,big,len(name),"
            "len(extra))+name+extra+data\n"
            "central=struct.pack('<IHHHHHHIIIHHHHHII',0x02014b50,45,45,0,8,0,0x21,crc,big,big,"
            "len(name),len(extra),0,0,0,0,0)+name+extra\n"
            "end=struct.pack('<IHHHHIIH',0x06054b50,0,0,1,1,len(central),len(local),0)\n"
            "open(sys.argv[1],'wb').write(local+central+end)\n");
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path(archive), name,
                                                 QString::number(declaredSize)});
        python.waitForFinished();
        return path(archive);
    }

    /** Every file under @p folder, relative path → content. */
    static QMap<QString, QByteArray> tree(const QString &folder)
    {
        QMap<QString, QByteArray> files;
        const QDir root(folder);
        QList<QFileInfo> pending = root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                      QDir::Hidden | QDir::System);
        while (!pending.isEmpty()) {
            const QFileInfo info = pending.takeFirst();
            if (info.isDir() && !info.isSymLink()) {
                pending += QDir(info.filePath())
                               .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                              QDir::Hidden | QDir::System);
                continue;
            }
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            files.insert(root.relativeFilePath(info.filePath()), file.readAll());
        }
        return files;
    }

    /** Every file and folder under @p folder, relative path → last change (folders end
     *  in "/" and carry no time, as extractors set folder times differently). */
    static QMap<QString, QDateTime> times(const QString &folder)
    {
        QMap<QString, QDateTime> found;
        const QDir root(folder);
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info = it.nextFileInfo();
            if (info.isDir())
                found.insert(root.relativeFilePath(info.filePath()) + u'/', QDateTime());
            else
                found.insert(root.relativeFilePath(info.filePath()), info.lastModified());
        }
        return found;
    }

private:
    QString writeFiles(const QString &archive, const QMap<QString, QByteArray> &files) const
    {
        const QString source = path(QStringLiteral("src_") + archive);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString file = source + u'/' + it.key();
            QDir().mkpath(QFileInfo(file).absolutePath());
            if (it.key().endsWith(u'/'))
                continue;
            QFile out(file);
            if (out.open(QIODevice::WriteOnly))
                out.write(it.value());
        }
        return source;
    }

    QString pythonZip(const QString &archive, const QList<QPair<QString, QByteArray>> &entries,
                      const QString &prelude, bool deflated) const
    {
        QString script =
            QStringLiteral("import zipfile,sys\n") + prelude +
            QStringLiteral("z=zipfile.ZipFile(sys.argv[1],'w',%1)\n").arg(deflated ? 8 : 0);
        for (const auto &entry : entries) {
            script += QStringLiteral("z.writestr(%1, bytes.fromhex('%2'))\n")
                          .arg(pythonText(entry.first), QString::fromLatin1(entry.second.toHex()));
        }
        script += QStringLiteral("z.close()\n");
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path(archive)});
        python.waitForFinished();
        return path(archive);
    }

    static QString pythonText(const QString &text)
    {
        QString quoted = text;
        quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        return u'\'' + quoted + u'\'';
    }

    QTemporaryDir m_dir;
};
