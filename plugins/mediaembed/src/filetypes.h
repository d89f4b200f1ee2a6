#pragma once

#include <QList>
#include <QString>

namespace mediaembed {

/** An entry of the "File type:" list: a group of extensions and the MIME type they play as. */
struct FileType
{
    /** The extensions as the list shows them: "mid, midi". */
    QString entry;
    QString mimeType;
};

/** The entries of the "File type:" list, in list order. */
const QList<FileType> &fileTypes();

/** The MIME type of list entry @p entry; empty when there is no such entry. */
QString mimeTypeOfEntry(const QString &entry);

/**
 * The MIME type of the entry that lists the extension of the file that @p address names
 * (a URL or a path; letter case does not matter); empty when no entry lists it.
 */
QString mimeTypeOfAddress(const QString &address);

} // namespace mediaembed
