/*
 * Keeps a profile file as a list of raw byte lines, so an edit rewrites only the line it touches
 * and toBytes gives back everything else, including the line-end style and whether the last line
 * ended in a break. Lookups go through findSection, which builds a case-folded index of section
 * headers lazily, and then findKey, which scans from the header to the next line starting with
 * "[". Methods that change lines clear m_indexed, so the index is rebuilt on the next lookup. The
 * Profile functions read a whole file and parse it into a ProfileDocument; writes pass the
 * re-serialised bytes to writeFileSafely.
 */
#include "kvnprofile.h"

#include "kvnsafefile.h"

#include <QFile>
#include <QFileInfo>

namespace kvn {

namespace {

// The three-byte UTF-8 byte-order mark; only the document's first line may start with it.
constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// A line as the profile rules see it: without a leading byte-order mark and a trailing CR.
QByteArray logicalLine(const QByteArray &raw, bool first)
{
    QByteArray line = raw;
    if (first && line.startsWith(Utf8Bom))
        line.remove(0, 3);
    // trimmed() also removes a CR left on a line and the surrounding spaces, so "  [A]  \r"
    // becomes "[A]".
    return line.trimmed();
}

bool isComment(const QByteArray &line)
{
    // Only ';' starts a comment; a "#k=v" line is read as a key named "#k".
    return line.startsWith(';');
}

// The name of a section header line ("[name]"), or a null QString when the line is none.
QString sectionName(const QByteArray &line)
{
    if (!line.startsWith('['))
        return QString();
    const int close = line.indexOf(']');
    // A header without "]" takes the rest of the line as its name ("[abc" gives "abc"); any text
    // after "]" is ignored.
    const QByteArray name = close < 0 ? line.mid(1) : line.mid(1, close - 1);
    // Decode before trimming: the decoder drops a byte-order mark, which may leave a space.
    return QString::fromUtf8(name).trimmed();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

ProfileDocument::ProfileDocument() = default;

ProfileDocument::ProfileDocument(const QByteArray &content)
{
    if (content.isEmpty())
        return;
    const int firstBreak = content.indexOf('\n');
    // The line-end style is judged from the first break alone: "a\r\nb\n" counts as CR LF, content
    // with no break at all counts as CR LF, and a break at offset 0 means LF (the check firstBreak
    // > 0 keeps at(-1) from being read).
    m_crlf = firstBreak < 0 || (firstBreak > 0 && content.at(firstBreak - 1) == '\r');
    m_finalLineEnd = content.endsWith('\n');
    m_lines = content.split('\n');
    // split leaves an empty last element after a final "\n"; dropping it keeps "a\n" as one line
    // rather than two.
    if (m_finalLineEnd)
        m_lines.removeLast();
    for (QByteArray &line : m_lines) {
        // The CR before each break is removed, so mixed line ends all come out in the single style
        // chosen above.
        if (line.endsWith('\r'))
            line.chop(1);
    }
}

int ProfileDocument::findSection(const QString &section) const
{
    if (!m_indexed) {
        m_sectionIndex.clear();
        for (int i = 0; i < m_lines.size(); ++i) {
            const QString name = sectionName(logicalLine(m_lines.at(i), i == 0));
            // The first of two sections with one name is the one that counts.
            if (!name.isNull())
                m_sectionIndex.insert(name.toCaseFolded(),
                                      m_sectionIndex.value(name.toCaseFolded(), i));
        }
        m_indexed = true;
    }
    // The wanted name is trimmed and case-folded the same way as the indexed names; a missing
    // section gives -1.
    return m_sectionIndex.value(section.trimmed().toCaseFolded(), -1);
}

int ProfileDocument::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    // A section runs up to the next line that starts with "[" after trimming, or to the end; blank
    // lines, comments and lines without "=" stay inside it.
    while (i < m_lines.size() && !logicalLine(m_lines.at(i), false).startsWith('['))
        ++i;
    return i;
}

int ProfileDocument::findKey(int sectionLine, const QString &key) const
{
    const QString wanted = key.trimmed();
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        const QByteArray line = logicalLine(m_lines.at(i), false);
        const int eq = line.indexOf('=');
        if (eq < 0 || isComment(line))
            continue;
        // The key is the trimmed text before the first "=", so "a = b = c" has the key "a"; the
        // first matching line wins.
        if (sameName(QString::fromUtf8(line.left(eq)).trimmed(), wanted))
            return i;
    }
    return -1;
}

QString ProfileDocument::value(const QString &section, const QString &key, bool *found) const
{
    // *found is reset first, so it stays false on every early return.
    if (found)
        *found = false;
    const int s = findSection(section);
    if (s < 0)
        return QString();
    const int k = findKey(s, key);
    if (k < 0)
        return QString();
    if (found)
        *found = true;
    const QByteArray line = logicalLine(m_lines.at(k), false);
    // Everything after the first "=" is the value, trimmed: "k = a=b " gives "a=b".
    return QString::fromUtf8(line.mid(line.indexOf('=') + 1)).trimmed();
}

bool ProfileDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    const auto hasBreak = [](const QString &text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    };
    const QString keyName = key.trimmed();
    const QString sectionText = section.trimmed();
    // Each rejected text would read back differently: a line break splits the line, "=" in a key
    // moves the split, "]" ends the header early, and a key starting with "[" or ";" reads as a
    // header or a comment.
    if (keyName.isEmpty() || hasBreak(key) || hasBreak(section) || hasBreak(value) ||
        keyName.contains(QLatin1Char('=')) || sectionText.contains(QLatin1Char(']')) ||
        keyName.startsWith(QLatin1Char('[')) || keyName.startsWith(QLatin1Char(';'))) {
        return false;
    }
    const QByteArray newValue = value.trimmed().toUtf8();

    int s = findSection(sectionText);
    // The flag is cleared before any line is added, so the next findSection rebuilds the index;
    // findKey and sectionEnd below read the lines directly and need no index.
    m_indexed = false; // lines are added below
    if (s < 0) {
        m_lines.append('[' + sectionText.toUtf8() + ']');
        m_lines.append(keyName.toUtf8() + '=' + newValue);
        // The new section goes at the end; toBytes puts a break between every two lines, so
        // setting m_finalLineEnd is all it takes for the new last line to end in a break.
        m_finalLineEnd = true;
        return true;
    }
    const int k = findKey(s, keyName);
    if (k >= 0) {
        // Keep the key as the file spells it; only the value changes.
        const QByteArray line = m_lines.at(k);
        const int eq = line.indexOf('=');
        // The raw line is split, so only the spaces around the key are dropped while its spelling
        // and case stay; everything after "=" is replaced.
        m_lines[k] = line.left(eq).trimmed() + '=' + newValue;
        return true;
    }
    // A new key goes after the section's last non-blank line, before any blank lines.
    int insertAt = sectionEnd(s);
    // For example, with the lines [A], a=1, a blank line and [B], sectionEnd is 3 and the blank
    // line moves insertAt back to 2, so the key lands after a=1 and the blank still comes before
    // [B].
    while (insertAt > s + 1 && logicalLine(m_lines.at(insertAt - 1), false).isEmpty())
        --insertAt;
    m_lines.insert(insertAt, keyName.toUtf8() + '=' + newValue);
    // When the new key becomes the document's last line, it also gets a final break.
    if (insertAt == m_lines.size() - 1)
        m_finalLineEnd = true;
    return true;
}

bool ProfileDocument::removeKey(const QString &section, const QString &key)
{
    const int s = findSection(section);
    if (s < 0)
        return false;
    bool removed = false;
    // findKey runs again after each removal because later lines move up; duplicate lines for the
    // key are removed too.
    for (int k = findKey(s, key); k >= 0; k = findKey(s, key)) {
        m_lines.removeAt(k);
        removed = true;
    }
    if (removed)
        m_indexed = false;
    return removed;
}

QStringList ProfileDocument::section(const QString &section) const
{
    QStringList entries;
    const int s = findSection(section);
    if (s < 0)
        return entries;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        const QByteArray line = logicalLine(m_lines.at(i), false);
        if (line.isEmpty() || isComment(line))
            continue;
        const int eq = line.indexOf('=');
        // A line without "=" is returned trimmed; other lines lose the spaces around "=", so " k =
        // v " gives "k=v".
        if (eq < 0)
            entries.append(QString::fromUtf8(line));
        else
            entries.append(
                QString::fromUtf8(line.left(eq).trimmed() + '=' + line.mid(eq + 1).trimmed()));
    }
    return entries;
}

QStringList ProfileDocument::sectionNames() const
{
    QStringList names;
    // Unlike findSection, a name that appears twice is listed twice, in file order.
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString name = sectionName(logicalLine(m_lines.at(i), i == 0));
        if (!name.isNull())
            names.append(name);
    }
    return names;
}

QByteArray ProfileDocument::toBytes() const
{
    const QByteArray eol = m_crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QByteArray out;
    for (int i = 0; i < m_lines.size(); ++i) {
        out += m_lines.at(i);
        // The last line gets a break only when m_finalLineEnd is set, so a file that ended without
        // one stays that way.
        if (i + 1 < m_lines.size() || m_finalLineEnd)
            out += eol;
    }
    return out;
}

namespace Profile {

namespace {

QByteArray readAll(const QString &fileName, bool *ok)
{
    QFile file(fileName);
    // A missing file counts as success with no content, so reads see empty values and writes
    // create the file; an existing file that cannot be opened sets *ok to false.
    if (!file.exists()) {
        *ok = true;
        return QByteArray();
    }
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

} // namespace

QString readValue(const QString &fileName, const QString &section, const QString &key)
{
    bool ok = false;
    // The read status is ignored: an unreadable file reads like a missing one.
    return ProfileDocument(readAll(fileName, &ok)).value(section, key);
}

QStringList readSection(const QString &fileName, const QString &section)
{
    bool ok = false;
    return ProfileDocument(readAll(fileName, &ok)).section(section);
}

bool writeValue(const QString &fileName, const QString &section, const QString &key,
                const QString &value, QString *error, bool privateIfNew)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    bool ok = false;
    const QByteArray before = readAll(fileName, &ok);
    // Stopping here keeps an existing file that cannot be read from being replaced by one holding
    // only the new value.
    if (!ok)
        return fail(QStringLiteral("Cannot read %1").arg(fileName));
    ProfileDocument document(before);
    if (!document.setValue(section, key, value))
        return fail(QStringLiteral("Cannot store [%1] %2 in a profile file").arg(section, key));

    QString reason;
    // The choice is made before the write, and only for a file that does not exist yet.
    const bool ownerOnly = privateIfNew && !QFileInfo::exists(fileName);
    if (!writeFileSafely(fileName, document.toBytes(), &reason, ownerOnly))
        return fail(QStringLiteral("Cannot write %1: %2").arg(fileName, reason));
    return true;
}

} // namespace Profile

} // namespace kvn
