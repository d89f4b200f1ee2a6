/*
 * Builds the SELECT * FROM statement for a table or view; quotedIdentifier() leaves a plain
 * identifier bare and wraps any other name in the data source's quote.
 */
#include "tablestatement.h"

namespace tavolo {

bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A digit is allowed only after the first character, so "t1" is plain and "1t" is not.
        const bool ok = c == u'_' || c.isLetter() || (i > 0 && c.isDigit());
        if (!ok)
            return false;
    }
    return true;
}

QString quotedIdentifier(const QString &name, const QString &identifierQuote)
{
    const QString quote = identifierQuote.trimmed();
    if (isPlainIdentifier(name) || quote.isEmpty())
        return name;
    if (quote == QLatin1String("["))
        return u'[' + name + u']';
    QString inner = name;
    // Doubling keeps an embedded quote inside the name: with quote ", the name a"b becomes "a""b".
    inner.replace(quote, quote + quote);
    return quote + inner + quote;
}

QString selectAllStatement(const QString &name, const QString &identifierQuote)
{
    return QStringLiteral("SELECT * FROM ") + quotedIdentifier(name, identifierQuote);
}

} // namespace tavolo
