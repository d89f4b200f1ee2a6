#pragma once

#include "kvnerrorraiser.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace kvnunzip {

class cUnzipPrivate;

/**
 * kvnUnzip.cUnzip: lists the entries of a zip archive, lets the client deselect some, and
 * extracts the selected ones into a folder. Progress, overwrite questions, passwords and
 * cancelling go through the events, raised from inside Directory() and Unzip() on the
 * caller's thread. Nothing is ever written outside UnzipFolder.
 *
 * Every failure and every entry skipped is told by one Progress message ("error:  ...",
 * "skipping: NAME (reason)"), as MessageLevel allows; LastResult and LastResultText keep the
 * outcome of the last Directory() or Unzip().
 *
 * Per-entry members take an index from 1 to FileCount; any other index raises error 9
 * ("Subscript out of range") and gives an empty value.
 */
class cUnzip : public QObject, public kvn::ErrorRaiser
{
    Q_OBJECT
    Q_INTERFACES(kvn::ErrorRaiser)
    Q_PROPERTY(bool ExtractOnlyNewer READ ExtractOnlyNewer WRITE setExtractOnlyNewer)
    Q_PROPERTY(bool SpaceToUnderScore READ SpaceToUnderScore WRITE setSpaceToUnderScore)
    Q_PROPERTY(bool PromptToOverwrite READ PromptToOverwrite WRITE setPromptToOverwrite)
    Q_PROPERTY(bool TestZip READ TestZip WRITE setTestZip)
    Q_PROPERTY(bool UseFolderNames READ UseFolderNames WRITE setUseFolderNames)
    Q_PROPERTY(bool OverwriteExisting READ OverwriteExisting WRITE setOverwriteExisting)
    Q_PROPERTY(bool ConvertCRToCRLF READ ConvertCRToCRLF WRITE setConvertCRToCRLF)
    Q_PROPERTY(
        bool CaseSensitiveFileNames READ CaseSensitiveFileNames WRITE setCaseSensitiveFileNames)
    Q_PROPERTY(EUZMsgLevel MessageLevel READ MessageLevel WRITE setMessageLevel)
    Q_PROPERTY(QString ZipFile READ ZipFile WRITE setZipFile)
    Q_PROPERTY(QString UnzipFolder READ UnzipFolder WRITE setUnzipFolder)
    Q_PROPERTY(int FileCount READ FileCount)
    Q_PROPERTY(qint64 ExpansionLimit READ ExpansionLimit WRITE setExpansionLimit)
    Q_PROPERTY(QString NameEncoding READ NameEncoding WRITE setNameEncoding)
    Q_PROPERTY(int LastResult READ LastResult)
    Q_PROPERTY(QString LastResultText READ LastResultText)

public:
    enum EUZMsgLevel {
        euzAllMessages = 0,
        euzPartialMessages = 1,
        euzNoMessages = 2,
    };
    Q_ENUM(EUZMsgLevel)

    enum EUZOverWriteResponse {
        euzDoNotOverwrite = 100,
        euzOverwriteThisFile = 102,
        euzOverwriteAllFiles = 103,
        euzOverwriteNone = 104,
    };
    Q_ENUM(EUZOverWriteResponse)

    explicit cUnzip(QObject *parent = nullptr);
    ~cUnzip() override;

    bool ExtractOnlyNewer() const;
    void setExtractOnlyNewer(bool on);
    bool SpaceToUnderScore() const;
    void setSpaceToUnderScore(bool on);
    bool PromptToOverwrite() const;
    void setPromptToOverwrite(bool on);
    bool TestZip() const;
    void setTestZip(bool on);
    bool UseFolderNames() const;
    void setUseFolderNames(bool on);
    bool OverwriteExisting() const;
    void setOverwriteExisting(bool on);
    bool ConvertCRToCRLF() const;
    void setConvertCRToCRLF(bool on);
    bool CaseSensitiveFileNames() const;
    void setCaseSensitiveFileNames(bool on);
    EUZMsgLevel MessageLevel() const;
    void setMessageLevel(EUZMsgLevel level);

    QString ZipFile() const;
    /** Also empties the entry list. */
    void setZipFile(const QString &path);
    QString UnzipFolder() const;
    void setUnzipFolder(const QString &path);
    int FileCount() const;

    /** Most bytes one Unzip() writes; 0 (the default) means max(100 × archive size, 1 GiB). */
    qint64 ExpansionLimit() const;
    void setExpansionLimit(qint64 bytes);

    /**
     * The code page of the entry names an archive stores without the UTF-8 flag, as archivers
     * of the DOS and Windows world write them: "CP437" (the default), "OEM" for the DOS code
     * page customary for the user's language (QLocale's default locale: IBM866 for Russian,
     * Ukrainian, Belarusian and Bulgarian, IBM850 for western European languages, IBM852 for
     * central European ones, IBM737 Greek, IBM857 Turkish, IBM775 Baltic, IBM862 Hebrew,
     * IBM720 Arabic, Shift_JIS, GBK, Big5 or windows-949 in east Asia, IBM437 for English and
     * any other), or the name of any code page the system converts ("IBM866", "cp850",
     * "windows-1251", "Shift_JIS", "UTF-8", ...). An unknown name makes Directory() and Unzip()
     * fail, saying so.
     *
     * Names flagged as UTF-8 are read as UTF-8, and so are names written on other systems
     * than DOS, OS/2 and Windows that are valid UTF-8 (Linux and macOS archivers write them
     * without the flag). A name that does not decode cleanly keeps its bytes: the file gets
     * them as its name, and Filename() shows each byte above 127 as a character from U+DC80
     * to U+DCFF. Two entries whose names still meet on one file are never written over each
     * other: the second is skipped, with a message naming both.
     */
    QString NameEncoding() const;
    void setNameEncoding(const QString &encoding);

    /** How the last Directory() or Unzip() ended: 0 failed (also when Unzip() extracted no
     *  selected entry, every one having failed), 1 done, 2 done with entries skipped or
     *  damaged. 0 before the first. */
    int LastResult() const;
    /** Why it failed ("error:  ..."), or how many entries had problems ("warning:  ...");
     *  empty when it was done without problems. */
    QString LastResultText() const;

    Q_INVOKABLE QString Filename(int index);
    Q_INVOKABLE QString FileDirectory(int index);
    /** Uncompressed size. */
    Q_INVOKABLE qint64 FileSize(int index);
    /** Compressed size. */
    Q_INVOKABLE qint64 FilePackedSize(int index);
    Q_INVOKABLE int FileCompressionRatio(int index);
    Q_INVOKABLE QDateTime FileDate(int index);
    Q_INVOKABLE quint32 FileCRC(int index);
    Q_INVOKABLE QString FileCompressionMethod(int index);
    Q_INVOKABLE bool FileEncrypted(int index);
    Q_INVOKABLE bool FileSelected(int index);
    Q_INVOKABLE void FileSelected(int index, bool selected);

    /** Appends the archive's entries (folders left out) to the list; always 0. */
    Q_INVOKABLE int Directory();
    /** Extracts the selected entries, or the whole archive when all are selected. True when
     *  the engine reports success. */
    Q_INVOKABLE bool Unzip();
    /** The archive library's version; @p dDate is left as it is. */
    Q_INVOKABLE void GetVersion(int &lMajor, int &lMinor, int &lRevision, QDateTime &dDate,
                                QString &sExtraInfo);

    /** 0, or the number of the error the last member raised: 9 for an index out of range or
     *  more names to extract than the engine takes. */
    int errorNumber() const;
    QString errorString() const;
    /** Where the error was raised: "kvnUnzip.cUnzip", or "kvnunzip.VBUnzip" for the engine. */
    QString errorSource() const;
    /** The error the last member raised, cleared by taking it. */
    kvn::RaisedError takeRaisedError() override;

    /** The names the last Unzip() passed to the engine (empty for the whole archive). */
    QStringList lastNames() const;

Q_SIGNALS:
    void Cancel(const QString &sMsg, bool &bCancel);
    /** @p eResponse holds an EUZOverWriteResponse value; it starts as euzDoNotOverwrite. */
    void OverwritePrompt(const QString &sFIle, int &eResponse);
    void PasswordRequest(QString &sPassword, bool &bCancel);
    void Progress(int lCount, const QString &sMsg);

private:
    friend class cUnzipPrivate;
    std::unique_ptr<cUnzipPrivate> d;
    Q_DISABLE_COPY(cUnzip)
};

} // namespace kvnunzip
