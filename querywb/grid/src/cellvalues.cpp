/*
 * Text helpers for export. number reads a finite double, and xmlSafe drops or replaces the UTF-16
 * units XML 1.0 forbids. cut shortens text without splitting a surrogate pair. isXmlElementName
 * tests a name against the XML Name ranges, and sheetName builds a valid, numbered sheet name,
 * shortened through cut.
 */
#include "cellvalues_p.h"

#include <QList>

#include <cmath>

namespace tavolo::cellvalues {

namespace {

// The NameStartChar ranges of XML 1.0 without the colon, by code point.
bool isNameStart(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

// NameChar adds hyphen, period, digits, middle dot and the combining ranges.
bool isNameChar(char32_t c)
{
    return isNameStart(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isXmlForbidden(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

} // namespace

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString xmlSafe(const QString &text, bool *changed)
{
    const qsizetype size = text.size();
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype first = 0;
    // Finds the first unit to drop or replace, stepping over valid pairs, so clean text is
    // returned as is.
    for (; first < size; ++first) {
        const char16_t c = data[first];
        if (QChar::isHighSurrogate(c) && first + 1 < size && QChar::isLowSurrogate(data[first + 1]))
            ++first;
        else if (isXmlForbidden(c) || QChar::isSurrogate(c))
            break;
    }
    *changed = first < size;
    if (first == size)
        return text;

    QString result;
    result.reserve(size);
    result.append(QStringView(data, first));
    for (qsizetype i = first; i < size; ++i) {
        const char16_t c = data[i];
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            result.append(QChar(c));
            result.append(QChar(data[++i]));
        } else if (QChar::isSurrogate(c)) {
            result.append(QChar(QChar::ReplacementCharacter));
        } else if (!isXmlForbidden(c)) {
            result.append(QChar(c));
        }
    }
    return result;
}

QString cut(const QString &text, qsizetype length, bool *wasCut)
{
    *wasCut = text.size() > length;
    if (!*wasCut)
        return text;
    // A high surrogate as the last kept unit would lose its pair, so one unit fewer is kept. For
    // example, length 5 ending on a high half keeps 4.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

bool isXmlElementName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        return false;
    // The check works by code point, so a character outside the BMP is tested as one.
    const QList<uint> codes = name.toUcs4();
    if (!isNameStart(codes.first()))
        return false;
    for (qsizetype i = 1; i < codes.size(); ++i) {
        if (!isNameChar(codes.at(i)))
            return false;
    }
    return true;
}

QString sheetName(const QString &requested, int index)
{
    constexpr qsizetype MaxLength = 31;
    QString base = requested;
    for (QChar &c : base) {
        if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = u'_';
    }
    while (base.startsWith(u'\''))
        base.remove(0, 1);
    while (base.endsWith(u'\''))
        base.chop(1);
    if (base.trimmed().isEmpty())
        base = QStringLiteral("Sheet1");

    // Index 2 gives the suffix " (3)", 4 units long, which leaves 27 for the base.
    const QString suffix = index > 0 ? QStringLiteral(" (%1)").arg(index + 1) : QString();
    bool wasCut = false;
    base = cut(base, MaxLength - suffix.size(), &wasCut);
    // Cutting can expose a new apostrophe at the end, so it is stripped again.
    while (base.endsWith(u'\''))
        base.chop(1);
    return base + suffix;
}

} // namespace tavolo::cellvalues
