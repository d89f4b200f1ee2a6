#pragma once

#include "kvnenginecore_export.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kvn {

/**
 * A profile (INI) file held in memory, with the lookup and update rules of the classic
 * profile functions: section and key names are found without regard to case, values are
 * trimmed, and an update touches only the line it changes — every other line, comment and
 * blank line is kept byte for byte, as are the file's line ends (CR LF or LF).
 * Values are never cut at any length.
 */
class KVNENGINECORE_EXPORT ProfileDocument
{
public:
    ProfileDocument();
    /** Parses UTF-8 text; any bytes are accepted. */
    explicit ProfileDocument(const QByteArray &content);

    /** The value of @p key in @p section, trimmed; empty when either is missing. */
    QString value(const QString &section, const QString &key, bool *found = nullptr) const;
    /** Sets a value, adding the section and the key when missing.
     *  @return false when the names or the value cannot be stored in a profile line
     *  (a line break anywhere, "=" in a key, "]" in a section, an empty key). */
    bool setValue(const QString &section, const QString &key, const QString &value);
    /** Removes every line of @p section that sets @p key; other lines stay as they are.
     *  @return true when there was one. */
    bool removeKey(const QString &section, const QString &key);
    /** The section's entries as "key=value" lines (trimmed), comments and blank lines left out. */
    QStringList section(const QString &section) const;
    QStringList sectionNames() const;

    QByteArray toBytes() const;
    /** True when the document uses CR LF line ends (also for a new, empty document). */
    bool usesCrLf() const { return m_crlf; }

private:
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const;

    QList<QByteArray> m_lines; // without their line ends
    // First line of each section by lower-case name; built on first lookup, dropped on change.
    mutable QHash<QString, int> m_sectionIndex;
    mutable bool m_indexed = false;
    bool m_crlf = true;
    bool m_finalLineEnd = true;
};

/** Profile file functions on files in the file system (UTF-8). */
namespace Profile {

/** The value of @p key in @p section of @p fileName; empty when the file, section or key is
 * missing. */
KVNENGINECORE_EXPORT QString readValue(const QString &fileName, const QString &section,
                                       const QString &key);
/** Writes one value, creating the file, section and key as needed. The file is replaced
 *  atomically, so a crash never leaves it half written. A file this call creates is readable by
 *  its owner alone when @p privateIfNew; a file that is there keeps its permissions.
 *  @return false with @p error set on failure.
 */
[[nodiscard]] KVNENGINECORE_EXPORT bool writeValue(const QString &fileName, const QString &section,
                                                   const QString &key, const QString &value,
                                                   QString *error = nullptr,
                                                   bool privateIfNew = false);
/** The whole section as "key=value" lines. */
KVNENGINECORE_EXPORT QStringList readSection(const QString &fileName, const QString &section);

} // namespace Profile

} // namespace kvn
