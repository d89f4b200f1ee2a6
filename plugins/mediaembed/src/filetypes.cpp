/*
 * Holds the fixed table of file-type entries and finds a MIME type in one of two ways: by the
 * exact text of an entry, or by the extension of the file an address names. Both searches go
 * through the table in list order and return an empty string when nothing matches.
 */
#include "filetypes.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace mediaembed {

const QList<FileType> &fileTypes()
{
    static const QList<FileType> types{
        {u"aif, aiff, aifc, fairf"_s, u"audio/x-aiff"_s},
        {u"asf, axx"_s, u"video/x-ms-asf"_s},
        {u"au, snd"_s, u"audio/basic"_s},
        {u"avi"_s, u"video/x-msvideo"_s},
        {u"flc"_s, u"video/x-flc"_s},
        {u"fli"_s, u"video/x-fli"_s},
        {u"mid, midi"_s, u"audio/midi"_s},
        {u"mod, xm, s3m, stm, mtm, ult, uni, it"_s, u"audio/x-mod"_s},
        {u"mp2, mp3"_s, u"audio/x-mpeg"_s},
        {u"mpeg, mpg, mpe"_s, u"video/mpeg"_s},
        {u"qt, mov"_s, u"video/quicktime"_s},
        {u"ra, ram"_s, u"audio/x-pn-realaudio"_s},
        {u"wav"_s, u"audio/x-wav"_s},
        {u"wax"_s, u"audio/x-ms-wax"_s},
        {u"wm"_s, u"video/x-ms-wm"_s},
        {u"wma"_s, u"audio/x-ms-wma"_s},
        {u"wmv"_s, u"video/x-ms-wmv"_s},
        {u"wmx"_s, u"video/x-ms-wmx"_s},
        {u"wvx"_s, u"video/x-ms-wvx"_s},
    };
    return types;
}

QString mimeTypeOfEntry(const QString &entry)
{
    for (const FileType &type : fileTypes()) {
        // Compares the whole entry text, letter case included, so "wmv" matches but "WMV", or
        // "mp3" on its own, does not.
        if (type.entry == entry)
            return type.mimeType;
    }
    return QString();
}

QString mimeTypeOfAddress(const QString &address)
{
    // The file name is what follows the last separator of the address's path; a query or a
    // fragment is no part of it.
    const QUrl url(address);
    QString path = url.isValid() && !url.scheme().isEmpty() ? url.path() : address;
    path = path.mid(qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return QString();
    const QString extension = path.mid(dot + 1).toLower();
    if (extension.isEmpty())
        return QString();
    for (const FileType &type : fileTypes()) {
        // Splitting "mp2, mp3" gives whole extensions, so "mp" from "a.mp" matches nothing.
        if (type.entry.split(u", "_s).contains(extension))
            return type.mimeType;
    }
    return QString();
}

} // namespace mediaembed
