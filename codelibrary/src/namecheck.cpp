#include "namecheck.h"

#include <QStringList>

namespace codelibrary {

namespace {

// Split at each "x"; the first piece, ".", is never tested.
QString forbiddenList()
{
    return QStringLiteral(".x,/x<x>x?x:x;x'x[x]x{x}x=x*x~x`x") + QLatin1Char('"');
}

} // namespace

QString NameCheck::shownList()
{
    return forbiddenList().replace(QLatin1Char('x'), QLatin1Char(' '));
}

QStringList NameCheck::forbiddenPieces()
{
    return forbiddenList().split(QLatin1Char('x')).mid(1);
}

bool NameCheck::isValid(const QString &name)
{
    if (name.isEmpty())
        return true;
    static const QStringList pieces = forbiddenPieces();
    for (const QString &piece : pieces) {
        if (name.contains(piece))
            return false;
    }
    // On this platform "/" separates folders; together with "." and ".." these would let a name
    // reach outside its own folder.
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QString NameCheck::rejectionText(const QString &kind)
{
    const QString first = kind == QLatin1String("File")
                              ? QStringLiteral("Invalid FileName.")
                              : QStringLiteral("Invalid %1 Name.").arg(kind);
    return QStringList{first, QString(51, QLatin1Char('-')),
                       QStringLiteral("a filename must not consist of any of the following"),
                       shownList()}
        .join(QLatin1Char('\n'));
}

} // namespace codelibrary
