#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavolo {

class SheetFilesPrivate;

/** What a query file holds, as a sheet reads it. */
struct QueryFileText
{
    enum class Kind {
        Missing,    ///< no such file
        Text,       ///< @c text holds it (empty for an empty file)
        NotText,    ///< it holds NUL bytes: no sheet shows it, nothing writes over it
        Unreadable, ///< it cannot be read (@c reason says why): nothing writes over it either
    };
    Kind kind = Kind::Missing;
    QString text;
    QString reason;
};

/**
 * Where this process keeps the texts of its sheets between runs.
 *
 * The first workbench on a program folder keeps them as the folder's query files, counted by
 * "nquerys" in TAVOLO.INI. Another one started on the same folder while the first runs gets a
 * folder of its own under "sessions/", so neither ever writes over the other's sheets. When such a
 * process ends (or dies), its folder stays; the next workbench to start on the program folder
 * takes its texts into sheets of its own and then removes it. When no folder of its own can be
 * had either (a full disk, a folder it may not write), the process keeps no sheets at all:
 * canSave() is false and errorString() says why.
 *
 * Ownership is held by lock files that die with their process, so a crash never leaves a folder
 * claimed. Folders made here are the user's alone (0700).
 */
class SheetFiles
{
public:
    /** Claims the program folder's sheets, or a folder of its own when another process holds
     *  them. @p folder is the program folder, ending in "/". */
    explicit SheetFiles(const QString &folder);
    ~SheetFiles();

    /** Whether this process holds a folder for its sheets; without one nothing may be saved. */
    bool canSave() const;
    /** Why canSave() is false: the system's reason. */
    QString errorString() const;
    /** True when this process keeps its sheets as the program folder's query files. */
    bool ownsProgramFolder() const;
    /** The folder of this process's query files, ending in "/"; empty when !canSave(). */
    QString folder() const;
    QString queryFile(int n) const;
    /** The highest number of a query file in this process's folder; 0 when there is none. */
    int highestQueryFile() const;

    /** Reads a query file: UTF-8 when it is valid UTF-8, Windows-1252 otherwise. Safe on any
     *  thread. */
    static QueryFileText read(const QString &path);
    /** @p bytes as a sheet's text: UTF-8 when valid (without a leading byte order mark),
     *  otherwise Windows-1252. */
    static QString decode(const QByteArray &bytes);

    /** The texts of every session folder left by a process that has ended, oldest folder first
     *  and each in sheet order. The folders stay claimed, and on disk, until dropOrphans().
     *  @p leftAlone gets the files that are not text (they stay where they are). */
    QStringList takeOrphans(QStringList *leftAlone = nullptr);
    /** Removes the folders takeOrphans() read: call once their texts are saved again. Files that
     *  takeOrphans() did not take stay, and so does their folder. */
    void dropOrphans();
    /** Removes this process's query files numbered above @p count, where nothing else counts
     *  them (its own session folder). */
    void trimQueryFiles(int count);

private:
    std::unique_ptr<SheetFilesPrivate> d;
};

/** The sheet files of this process; claimed on first use. */
SheetFiles &sheetFiles();
/** Lets the claim go, as the process's end would; the next sheetFiles() claims anew. */
void releaseSheetFiles();

} // namespace tavolo
