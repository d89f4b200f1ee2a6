#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tavolo {

class SheetFilesPrivate;

/**
 * Where this process keeps the texts of its sheets between runs.
 *
 * The first workbench on a program folder keeps them as the folder's query files, counted by
 * "nquerys" in TAVOLO.INI. Another one started on the same folder while the first runs gets a
 * folder of its own under "sessions/", so neither ever writes over the other's sheets. When such a
 * process ends (or dies), its folder stays; the next workbench to start on the program folder
 * takes its texts into sheets of its own and then removes it.
 *
 * Ownership is held by lock files that die with their process, so a crash never leaves a folder
 * claimed.
 */
class SheetFiles
{
public:
    /** Claims the program folder's sheets, or a folder of its own when another process holds
     *  them. @p folder is the program folder, ending in "/". */
    explicit SheetFiles(const QString &folder);
    ~SheetFiles();

    /** True when this process keeps its sheets as the program folder's query files. */
    bool ownsProgramFolder() const;
    /** The folder of this process's query files, ending in "/". */
    QString folder() const;
    QString queryFile(int n) const;
    /** The highest number of a query file in this process's folder; 0 when there is none. */
    int highestQueryFile() const;

    /** The texts of every session folder left by a process that has ended, oldest folder first
     *  and each in sheet order. The folders stay claimed, and on disk, until dropOrphans(). */
    QStringList takeOrphans();
    /** Removes the folders takeOrphans() read: call once their texts are saved again. */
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
