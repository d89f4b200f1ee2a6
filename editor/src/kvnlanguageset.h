#pragma once

#include "kvneditor_export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kvn {

class CodeEditor;

/**
 * The languages of a folder of definition files ("*def"), registered with the editor's language
 * registry, and the dressing of an editor for a file by the file's extension: its language,
 * colours, font and tab width.
 */
class KVNEDITOR_EXPORT LanguageSet
{
public:
    /** The code library and the XML explorer each build their own set; they differ in which
     *  extensions stand for "htm" and in where Load() takes the folder from. */
    enum class Variant { CodeLibrary, XmlExplorer };

    struct Entry
    {
        QString Name;
        QStringList Extensions; ///< lower case, without a leading period
        QStringList Colours;    ///< the colour set, in colourKeys() order, as read
    };

    explicit LanguageSet(Variant variant = Variant::CodeLibrary);
    ~LanguageSet();

    /** The languages folder Load() reads (the code library's LanguagePath). */
    void setLanguagePath(const QString &folder);
    QString languagePath() const;
    /** The folder of "halvera.ini", whose [startup] default_ext names the extension of files
     *  without one. By default the family's settings folder of this library. */
    void setSettingsFolder(const QString &folder);

    /** The language definitions installed with the family, found from where this library is;
     *  empty when there are none (a build tree). */
    static QString installedLanguagePath();

    /** Reads the languages folder and rebuilds the set. Without a folder, the installed
     *  definitions are read. A definition that is malformed, is no
     *  regular file or is larger than a few megabytes is skipped, logged once per process and
     *  listed in problems(); every other one loads. @return false when one was skipped. */
    [[nodiscard]] bool Load();
    /** The explorer's form: the folder is the argument (the installed definitions when empty). */
    [[nodiscard]] bool Load(const QString &folder);
    /** Dresses @p editor for @p fileName. @return false when a colour to apply is empty or not a
     *  number: what was applied before stays. An extension no language lists changes nothing. */
    [[nodiscard]] bool SetLang(const QString &fileName, CodeEditor *editor);
    QString errorString() const;
    /** The definitions the last Load() skipped, one line each: the file name, the line of the
     *  fault where there is one, and what is wrong. */
    QStringList problems() const;

    int count() const { return int(m_entries.size()); }
    /** Entry @p n, from 1. */
    const Entry &entry(int n) const { return m_entries.at(n - 1); }
    /** The extension SetLang() would look up for @p fileName. */
    QString extensionFor(const QString &fileName) const;

    /** The 47 keys of a definition's [colors] section, in order. */
    static const QStringList &colourKeys();

private:
    Variant m_variant;
    QString m_languagePath;
    QString m_settingsFolder;
    QString m_error;
    QStringList m_problems;
    QList<Entry> m_entries;
};

} // namespace kvn
