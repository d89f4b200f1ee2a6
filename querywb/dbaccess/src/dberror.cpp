/*
 * Builds DbError values, masking passwords in the description as it is stored, and derives the
 * reported number and whether the connection was lost from the stored fields.
 */
#include "dberror.h"

#include <QRegularExpression>

namespace DbAccess {

DbError::DbError(Kind kind, const QString &description, const QString &source,
                 const QString &sqlState, int nativeError)
    : m_kind(kind), m_description(maskSecrets(description)), m_source(source), m_sqlState(sqlState),
      m_nativeError(nativeError)
{
}

int DbError::Number() const
{
    // The native code wins when nonzero: a time-out with native error 0 reports -2003.
    return m_nativeError != 0 ? m_nativeError : int(m_kind);
}

bool DbError::connectionLost() const
{
    return m_sqlState.startsWith(QLatin1String("08")) || m_sqlState == QLatin1String("57P01") ||
           m_sqlState == QLatin1String("57P02") || m_sqlState == QLatin1String("57P03");
}

// Group 1 keeps the key and its '='; only the value is replaced, so "UID=u;PWD={a}}b};X=1" becomes
// "UID=u;PWD=***;X=1". Matching is case-insensitive and starts at a word boundary, so "Database
// Password=" is masked too.
QString DbError::maskSecrets(const QString &text)
{
    // A value runs to the next ';', or is a {braced} value in which '}}' stands for '}'.
    static const QRegularExpression secret(
        QStringLiteral(R"((\b(?:PWD|PASSWORD)\s*=\s*)(\{(?:[^}]|\}\})*\}?|[^;]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(secret, QStringLiteral("\\1***"));
    return masked;
}

} // namespace DbAccess
