/*
 * Loads a folder of language definition files into a list of entries and registers each definition
 * with the process-wide registry. It then dresses a code editor for a file name from those
 * entries. Load() reads each file whose name ends in "def" through readDefinition() and parses it
 * as a profile document. It turns sections into the definition's newline-separated lists with
 * single(), list() and joined(), and it keeps the [colors] values in colourKeys() order. SetLang()
 * picks the first entry that lists the file's extension and applies the AppliedColours table, the
 * font and the tab size. Problems are collected for each Load() and logged once per process
 * through logOnce().
 */
#include "kvnlanguageset.h"

#include "kvncodeeditor.h"
#include "kvnlanguagedefinition.h"
#include "kvnlanguageregistry.h"

#include "kvnprofile.h"
#include "kvnutility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvn {

namespace {

// The code editor's messages; every library of the family names its category "halvera.<name>".
Q_LOGGING_CATEGORY(lcEditor, "halvera.editor", QtInfoMsg)

// A definition is a few kilobytes; anything much larger is no definition.
constexpr qint64 MaxDefinitionSize = 4 * 1024 * 1024;

// Reads a definition file. Only a regular file is read (a link to a device or a pipe would
// never end), and only when it is of a definition's size. @return false with @p why set.
bool readDefinition(const QString &path, QByteArray *bytes, QString *why)
{
    // Non-blocking, so that opening a pipe does not wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // errno still holds the failure of open(), for example "No such file or directory".
    if (fd < 0) {
        *why = qt_error_string(errno);
        return false;
    }
    // fstat() is run on the open descriptor rather than on the path, so the file that is checked
    // is the same file that is read.
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *why = QStringLiteral("not a regular file");
        return false;
    }
    // With AutoCloseHandle, QFile takes over the descriptor once it opens, and its destructor
    // closes the descriptor.
    QFile file;
    if (info.st_size > MaxDefinitionSize ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // When QFile did not take the descriptor, it is closed here. When QFile did take it, QFile
        // closes it.
        if (!file.isOpen())
            ::close(fd);
        *why = QStringLiteral("larger than %1 MB").arg(MaxDefinitionSize / (1024 * 1024));
        return false;
    }
    *bytes = file.read(MaxDefinitionSize + 1);
    if (bytes->size() > MaxDefinitionSize) { // it grew while being read
        *why = QStringLiteral("larger than %1 MB").arg(MaxDefinitionSize / (1024 * 1024));
        return false;
    }
    return true;
}

// The line (from 1) that sets @p key in @p section, found as the profile rules find it: the
// first section of that name, its first line with that key. The section's own line when the
// key is missing; 0 when the section is.
int lineOf(const QByteArray &content, const QString &section, const QString &key)
{
    // Splitting on '\n' alone leaves a trailing '\r' on each line of a CR LF file; trimmed()
    // removes it below.
    const QList<QByteArray> lines = content.split('\n');
    int sectionLine = 0;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // The byte-order mark can only come before the first line, so it is stripped only there.
        if (i == 0 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        line = line.trimmed();
        if (line.startsWith('[')) {
            // The first header that follows the wanted section ends the search. A key that appears
            // only in a later section therefore yields the wanted section's own line.
            if (sectionLine)
                break;
            const qsizetype close = line.indexOf(']');
            // A header without ']' takes the rest of the line as its name.
            const QString name =
                QString::fromUtf8(close < 0 ? line.mid(1) : line.mid(1, close - 1));
            if (name.trimmed().compare(section, Qt::CaseInsensitive) == 0)
                sectionLine = i + 1;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // eq > 0 rules out a line that starts with '=' (an empty key), and lines starting with ';'
        // are comments. For "[Style]\nele=&H1" and key "ele", the result is 2.
        if (sectionLine && eq > 0 && !line.startsWith(';') &&
            QString::fromUtf8(line.left(eq)).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return sectionLine;
}

// Logs each problem once per process: the set is loaded again by every window that opens.
void logOnce(const QString &problem)
{
    // The statics are shared by every LanguageSet. The logged text contains the full native path,
    // so the same file name in two folders is logged twice.
    static QMutex mutex;
    static QSet<QString> logged;
    QMutexLocker lock(&mutex);
    if (!logged.contains(problem)) {
        logged.insert(problem);
        qCWarning(lcEditor, "language definition skipped: %s", qUtf8Printable(problem));
    }
}

// The single value of a section: its "ele" key.
QString single(const ProfileDocument &file, const char *section)
{
    // The value of key "ele" in the named section.
    return file.value(QLatin1String(section), QStringLiteral("ele"));
}

// A list section: each line's text after its first "=", or the whole line; empty items dropped.
QStringList list(const ProfileDocument &file, const char *section)
{
    QStringList items;
    for (const QString &line : file.section(QLatin1String(section))) {
        // For "a=b=c" the item is "b=c", for "x" it is "x", and "k=" gives an empty item that is
        // dropped.
        const int eq = int(line.indexOf(QLatin1Char('=')));
        const QString item = eq < 0 ? line : line.mid(eq + 1);
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

// The section's items, one per line, in the form LanguageDefinition expects.
QString joined(const ProfileDocument &file, const char *section)
{
    return list(file, section).join(QLatin1Char('\n'));
}

// True/False in any case, or a number (0 is false).
bool toBoolean(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Any other text is read as a number: "2" and "-1" give true, and "0" gives false. Text such
    // as "yes" or an empty value sets ok to false and returns false.
    const double number = t.toDouble(ok);
    return *ok && number != 0;
}

// A 32-bit number in decimal or "&H" hexadecimal (a trailing "&" allowed).
qint32 toNumber(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        t = t.mid(2);
        if (t.endsWith(QLatin1Char('&')))
            t.chop(1);
        // "&HFF" and "&hFF&" both give 255. "&HFFFFFFFF" gives the bit pattern of -1.
        const quint32 value = t.toUInt(ok, 16);
        // More than eight hexadecimal digits cannot fit in 32 bits and are refused, even when
        // toUInt accepted them.
        return *ok && t.size() <= 8 ? qint32(value) : (*ok = false, 0);
    }
    if (t.endsWith(QLatin1Char('&')))
        t.chop(1);
    const qint64 value = t.toLongLong(ok);
    // Decimal values from the smallest qint32 up to the largest quint32 are accepted. For example,
    // "4294967295" and "-1" both end up as the same 32 bits.
    if (*ok &&
        (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<quint32>::max()))
        *ok = false;
    return qint32(value);
}

// Pairs a [colors] key with the editor colour it sets and, unless styleItem is -1, the style that
// SetLang() resets to the normal font.
struct AppliedColour
{
    const char *key;
    int colourItem;
    int styleItem; // -1: none
};

// SetLang() applies colours in this order and stops at the first bad one. The *_bk, *_font and
// other colourKeys() entries not listed here are read but not applied.
constexpr AppliedColour AppliedColours[] = {
    {"resalte_linea", CodeEditor::ColorHighlightedLine, -1},
    {"comentarios", CodeEditor::ColorComments, CodeEditor::StyleComments},
    {"palabras_clave", CodeEditor::ColorKeywords, CodeEditor::StyleKeywords},
    {"numeros_de_linea", CodeEditor::ColorLineNumbers, -1},
    {"numeros_de_linea_bk", CodeEditor::ColorLineNumbersBack, CodeEditor::StyleLineNumbers},
    {"numeros", CodeEditor::ColorNumbers, CodeEditor::StyleNumbers},
    {"operadores", CodeEditor::ColorOperators, CodeEditor::StyleOperators},
    {"scopekeyword", CodeEditor::ColorScopeKeywords, CodeEditor::StyleScopeKeywords},
    {"cadenas", CodeEditor::ColorStrings, CodeEditor::StyleStrings},
    {"texto", CodeEditor::ColorText, CodeEditor::StyleText},
    {"tag_name", CodeEditor::ColorTagAttributeNames, CodeEditor::StyleTagAttributeNames},
    {"tag_element", CodeEditor::ColorTagElementNames, CodeEditor::StyleTagElementNames},
    {"tag_entity", CodeEditor::ColorTagEntities, CodeEditor::StyleTagEntities},
    {"tag_text", CodeEditor::ColorTagText, CodeEditor::StyleTagText},
    {"fondo_ventana", CodeEditor::ColorWindow, -1},
};

} // namespace

const QStringList &LanguageSet::colourKeys()
{
    // The list is built once. Its order fixes the index of each value in Entry::Colours, so
    // reordering it changes which value each key reads.
    static const QStringList keys =
        QStringLiteral(
            "bookmark bookmark_bk resalte_linea hdividerline vdividerline comentarios "
            "comentarios_bk "
            "comentarios_font palabras_clave palabras_clave_bk palabras_clave_font "
            "numeros_de_linea "
            "numeros_de_linea_bk numeros_de_linea_font numeros numeros_bk numeros_font operadores "
            "operadores_bk operadores_font scopekeyword scopekeyword_bk scopekeyword_font cadenas "
            "cadenas_bk cadenas_font texto texto_bk texto_font fondo_ventana fontname FontSize "
            "FontBold "
            "FontItalic TabSize tag_name tag_name_bk tag_name_font tag_element tag_element_bk "
            "tag_element_font tag_entity tag_entity_bk tag_entity_font tag_text tag_text_bk "
            "tag_text_font")
            .split(QLatin1Char(' '));
    return keys;
}

LanguageSet::LanguageSet(Variant variant) : m_variant(variant)
{
    // The address of a static object that lies inside this library is passed to moduleFolder().
    static const int anchor = 0;
    m_settingsFolder = dataFolder("HALVERA_HOME", moduleFolder(&anchor), QStringLiteral("halvera"));
}

LanguageSet::~LanguageSet() = default;

void LanguageSet::setLanguagePath(const QString &folder)
{
    m_languagePath = folder;
}

QString LanguageSet::languagePath() const
{
    return m_languagePath;
}

void LanguageSet::setSettingsFolder(const QString &folder)
{
    // The trailing separator lets extensionFor() append the settings file name directly.
    m_settingsFolder = withTrailingSeparator(folder);
}

QString LanguageSet::errorString() const
{
    return m_error;
}

QString LanguageSet::installedLanguagePath()
{
    static const int anchor = 0;
    const QString folder =
        QDir::cleanPath(moduleFolder(&anchor) + QStringLiteral(KVN_LANGUAGES_FROM_LIBRARY));
    // An empty result makes Load() finish with no entries and no error.
    return QFileInfo(folder).isDir() ? folder : QString();
}

bool LanguageSet::Load()
{
    return Load(m_languagePath);
}

bool LanguageSet::Load(const QString &folder)
{
    // The state is reset first, so the entries and problems of an earlier Load() never mix with
    // this one.
    m_error.clear();
    m_problems.clear();
    m_entries.clear();
    // The built-in SQL language is registered even when the folder holds no definitions.
    LanguageRegistry::prepare();
    // The host's folder wins; without one the code views still colour with what was installed.
    const QString source = folder.isEmpty() ? installedLanguagePath() : folder;
    // Having no folder at all is not a problem: the set stays empty and Load() succeeds.
    if (source.isEmpty())
        return true;
    const QDir dir(source);
    // Sorted by name, so that the first of two definitions of one extension is always the same.
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &fileName : files) {
        // The suffix test is case-sensitive and needs no period, so "lang.def" and "xdef" match
        // and "LANG.DEF" does not.
        if (!fileName.endsWith(QLatin1String("def"), Qt::CaseSensitive))
            continue;
        // A file that cannot be used is skipped and reported; the others load as usual.
        const auto skip = [this, &dir, &fileName](int line, const QString &why) {
            const QString where =
                line > 0 ? QStringLiteral("%1, line %2").arg(fileName).arg(line) : fileName;
            m_problems.append(where + QStringLiteral(": ") + why);
            logOnce(QDir::toNativeSeparators(dir.filePath(where)) + QStringLiteral(": ") + why);
        };
        QByteArray content;
        QString why;
        if (!readDefinition(dir.filePath(fileName), &content, &why)) {
            skip(0, why);
            continue;
        }
        const ProfileDocument definitionFile(content);

        Entry entry;
        entry.Name = single(definitionFile, "Name");
        // Extensions are normalised so that " .SQL" becomes "sql", matching the form
        // extensionFor() produces.
        for (const QString &extension : list(definitionFile, "extension")) {
            QString e = extension.trimmed().toLower();
            if (e.startsWith(QLatin1Char('.')))
                e.remove(0, 1);
            entry.Extensions.append(e);
        }

        LanguageDefinition def;
        bool ok = false;
        // An invalid CaseSensitive value skips the whole file before anything is registered.
        def.CaseSensitive = toBoolean(single(definitionFile, "CaseSensitive"), &ok);
        if (!ok) {
            skip(lineOf(content, QStringLiteral("CaseSensitive"), QStringLiteral("ele")),
                 QStringLiteral("CaseSensitive \"%1\" is neither True, False nor a number")
                     .arg(single(definitionFile, "CaseSensitive")));
            continue;
        }
        def.EscapeChar = single(definitionFile, "EscapeChar");
        def.Keywords = joined(definitionFile, "Keywords");
        def.MultiLineComments1 = joined(definitionFile, "MultiLineComments1");
        def.MultiLineComments2 = joined(definitionFile, "MultiLineComments2");
        def.Operators = joined(definitionFile, "Operators");
        def.ScopeKeywords1 = single(definitionFile, "ScopeKeywords1");
        def.ScopeKeywords2 = single(definitionFile, "ScopeKeywords2");
        def.SingleLineComments = single(definitionFile, "SingleLineComments");
        def.StringDelims = joined(definitionFile, "StringDelims");
        // Style is stored as 32 bits, so "&HFFFFFFFF" makes every style bit set, including
        // TagLanguage.
        def.Style = int(toNumber(single(definitionFile, "Style"), &ok));
        if (!ok) {
            skip(lineOf(content, QStringLiteral("Style"), QStringLiteral("ele")),
                 QStringLiteral("Style \"%1\" is not a number")
                     .arg(single(definitionFile, "Style")));
            continue;
        }
        def.TagAttributeNames = joined(definitionFile, "TagAttributeNames");
        def.TagElementNames = joined(definitionFile, "TagElementNames");
        def.TagEntities = joined(definitionFile, "TagEntities");
        def.TerminatorChar = single(definitionFile, "TerminatorChar");
        // Registration happens once both checks have passed. A later file with the same Name
        // replaces the earlier definition in the registry, while both entries stay in m_entries.
        LanguageRegistry::registerLanguage(entry.Name, def);

        // Missing keys are kept as empty values, so every Colours list lines up with colourKeys()
        // by index.
        for (const QString &key : colourKeys())
            entry.Colours.append(definitionFile.value(QStringLiteral("colors"), key));
        m_entries.append(entry);
    }
    // The problems are joined into one message, one line per skipped file.
    m_error = m_problems.join(QLatin1Char('\n'));
    return m_problems.isEmpty();
}

QStringList LanguageSet::problems() const
{
    return m_problems;
}

QString LanguageSet::extensionFor(const QString &fileName) const
{
    // Only the file's own name counts: a period in a folder name is no extension.
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    // A name without a period, such as "Makefile", takes the configured default_ext, or "js" when
    // none is set.
    if (dot < 0) {
        const QString configured =
            Profile::readValue(m_settingsFolder + QStringLiteral("halvera.ini"),
                               QStringLiteral("startup"), QStringLiteral("default_ext"))
                .toLower();
        return configured.isEmpty() ? QStringLiteral("js") : configured;
    }
    // "archive.tar.gz" gives "gz", and ".bashrc" gives "bashrc".
    QString extension = name.mid(dot + 1).toLower();
    // "page.tidy" always maps to "htm", while "x.tmp" maps to "htm" only in the CodeLibrary
    // variant.
    if (extension == QLatin1String("tidy") ||
        (extension == QLatin1String("tmp") && m_variant == Variant::CodeLibrary))
        extension = QStringLiteral("htm");
    return extension;
}

bool LanguageSet::SetLang(const QString &fileName, CodeEditor *editor)
{
    m_error.clear();
    // A null editor changes nothing and reports failure.
    if (!editor)
        return false;
    const QString extension = extensionFor(fileName);
    const Entry *chosen = nullptr;
    // The first matching entry wins. Because Load() reads files sorted by name, the same file
    // always wins for a given extension.
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.Extensions.contains(extension)) {
            chosen = &entry;
            break;
        }
    }
    // An extension that no entry lists leaves the editor as it was and counts as success.
    if (!chosen)
        return true;

    const auto value = [chosen](const char *key) {
        // A key missing from colourKeys() gives index -1, and QList::value() returns an empty
        // string for it.
        return chosen->Colours.value(int(colourKeys().indexOf(QLatin1String(key))));
    };
    // The language is set before the colours. A bad colour later returns false with the language
    // and the earlier colours already applied.
    editor->setLanguage(chosen->Name);
    for (const AppliedColour &c : AppliedColours) {
        bool ok = false;
        const qint32 colour = toNumber(value(c.key), &ok);
        // An empty value is refused explicitly, even though toNumber() already fails on empty
        // text.
        if (!ok || value(c.key).trimmed().isEmpty()) {
            m_error = QStringLiteral("%1: colour %2 \"%3\" is not a number")
                          .arg(chosen->Name, QLatin1String(c.key), value(c.key));
            return false;
        }
        editor->SetColor(c.colourItem, colour);
        if (c.styleItem >= 0)
            editor->SetFontStyle(c.styleItem, CodeEditor::FontNormal);
    }
    bool ok = false;
    // Empty values fall back to these defaults, for example 10 points and a tab width of 3.
    const QString fontName = valueOrDefault(value("fontname"), QStringLiteral("courier new"));
    const double size = valueOrDefault(value("FontSize"), QStringLiteral("10")).toDouble();
    // Text that is neither boolean nor a number makes toBoolean() return false, so the font is not
    // bold.
    const bool bold = toBoolean(valueOrDefault(value("FontBold"), QStringLiteral("0")), &ok);
    const bool italic = toBoolean(valueOrDefault(value("FontItalic"), QStringLiteral("0")), &ok);
    editor->SetFont(fontName, size, bold, italic);
    editor->setTabSize(valueOrDefault(value("TabSize"), QStringLiteral("3")).toInt());
    return true;
}

} // namespace kvn
