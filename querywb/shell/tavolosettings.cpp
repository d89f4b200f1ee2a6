/*
 * Keeps the program's settings in one shared Settings object, filled from and saved back to an
 * INI-style profile in the program folder through kvn::Profile, one key at a time. Lists are
 * stored as a count key plus numbered keys (Sentencia1, Color1, ...) and read back from 1 up to
 * the count. When the keyword or command list is missing, its defaults are written to the file
 * first and then read back like saved ones. Saved queries are separate UTF-8 files named
 * query<n>.sql in the same folder, written through QSaveFile.
 */
#include "tavolosettings.h"

#include "kvnprofile.h"
#include "kvnutility.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace tavolo {

// A function-local static, built on the first call and shared by every caller; assigning
// Settings() through the returned reference resets it in place.
Settings &settings()
{
    static Settings s;
    return s;
}

// Comes from kvn::dataFolder given the TAVOLO_HOME name, the application's directory and "tavolo";
// callers append file names to it directly, with no separator inserted.
QString programFolder()
{
    return kvn::dataFolder("TAVOLO_HOME", QCoreApplication::applicationDirPath(),
                           QStringLiteral("tavolo"));
}

// The argument order here is section, key, file, while WriteSetting takes file, section, key.
QString ReadSetting(const QString &section, const QString &key, const QString &fileName)
{
    // Read whole: the old 254-character cap would cut long paths short.
    return kvn::Profile::readValue(programFolder() + fileName, section, key);
}

bool WriteSetting(const QString &fileName, const QString &section, const QString &key,
                  const QVariant &value)
{
    // The value is stored as its QVariant::toString() text, so the int 12 becomes "12" and reads
    // back through toInt().
    return kvn::Profile::writeValue(programFolder() + fileName, section, key, value.toString());
}

namespace {

// The section is a Latin-1 literal and the file is always settingsFileName(); write below is its
// counterpart.
QString read(const char *section, const QString &key)
{
    return ReadSetting(QLatin1String(section), key, settingsFileName());
}

void write(const char *section, const QString &key, const QVariant &value)
{
    WriteSetting(settingsFileName(), QLatin1String(section), key, value);
}

// For example, numbered("Color", 3) gives "Color3".
QString numbered(const char *word, int n)
{
    return QLatin1String(word) + QString::number(n);
}

struct DefaultKeyword
{
    const char *keyword;
    qint32 colour;
};

// Written in this order as Sentencia1/Color1 up to Sentencia12/Color12 when no keyword count is
// stored.
constexpr DefaultKeyword DefaultKeywords[] = {
    {"SELECT", 255},        {"FROM", 16744448}, {"WHERE", 16744703}, {"GROUP BY", 12615680},
    {"ORDER BY", 12615808}, {"'", 4227072},     {",", 8454143},      {".", 8454016},
    {"AND", 8421440},       {"=", 16711808},    {"(", 8421631},      {")", 8421631},
};

// Each entry is a command, a comma and a confirm flag; loadCriticalCommands cuts off the last two
// characters and reads the flag from the final one.
constexpr const char *DefaultCommands[] = {"DELETE,1", "UPDATE,1", "ALTER TABLE,1", "DROP TABLE,1"};

} // namespace

// Each value falls back through kvn::valueOrDefault to the literal beside it. Numeric ones are
// then parsed with toInt(), which gives 0 for text that is not a number. The history folder falls
// back to the program folder itself.
void readStartupSettings(Settings &s)
{
    s.EditorFontName =
        kvn::valueOrDefault(read("Editor", QStringLiteral("Letra")), QStringLiteral("Courier New"));
    s.EditorFontSize =
        kvn::valueOrDefault(read("Editor", QStringLiteral("Size")), QStringLiteral("10")).toInt();
    s.EditorBackColour =
        kvn::valueOrDefault(read("Editor", QStringLiteral("BackColor")), QStringLiteral("16777215"))
            .toInt();
    s.EditorTextColour = kvn::valueOrDefault(read("Editor", QStringLiteral("ColorFuente")),
                                             QStringLiteral("8388608"))
                             .toInt();
    s.HistoryFolder =
        kvn::valueOrDefault(read("Historial", QStringLiteral("Path")), programFolder());
    s.HistoryLimit =
        kvn::valueOrDefault(read("Historial", QStringLiteral("Numero")), QStringLiteral("100"))
            .toInt();
}

void loadKeywords(Settings &s)
{
    QString count = read("Sentencias", QStringLiteral("nSentencias"));
    // An empty count means the keywords were never stored. The twelve defaults are written, the
    // count is set to 12, and the entries are then read back from the file like any saved list.
    if (count.isEmpty()) {
        int n = 0;
        for (const DefaultKeyword &k : DefaultKeywords) {
            ++n;
            write("Sentencias", numbered("Sentencia", n), QString::fromLatin1(k.keyword));
            write("Sentencias", numbered("Color", n), k.colour);
        }
        write("Sentencias", QStringLiteral("nSentencias"), n);
        count = QString::number(n);
    }
    // Cleared first so that a second load replaces the list instead of appending to it.
    s.SqlKeywords.clear();
    const int total = count.toInt();
    for (int n = 1; n <= total; ++n) {
        SqlKeyword entry;
        entry.Keyword = read("Sentencias", numbered("Sentencia", n));
        entry.Colour = read("Sentencias", numbered("Color", n)).toInt();
        s.SqlKeywords.append(entry);
    }
}

void loadTimeout(Settings &s)
{
    s.QueryTimeout =
        kvn::valueOrDefault(read("General", QStringLiteral("timeout")), QStringLiteral("0"));
}

void loadMdbFiles(Settings &s)
{
    s.MdbFileList.clear();
    // A missing or non-numeric count gives 0 and an empty list.
    const int count = read("ArchivosMDB", QStringLiteral("nArchivosMdb")).toInt();
    for (int n = 1; n <= count; ++n)
        s.MdbFileList.append(read("ArchivosMDB", numbered("Archivo", n)));
}

void loadCriticalCommands(Settings &s)
{
    s.CriticalCommands.clear();
    int count = read("Comandos", QStringLiteral("ncomandos")).toInt();
    // A count of zero or less, including a missing key, writes the four defaults and the count 4,
    // then rereads the count. If that reread still gives zero or less, the function returns at
    // once, so the loop body runs at most once.
    while (count <= 0) {
        write("Comandos", QStringLiteral("ncomandos"), 4);
        int n = 0;
        for (const char *command : DefaultCommands)
            write("Comandos", numbered("comando", ++n), QString::fromLatin1(command));
        count = read("Comandos", QStringLiteral("ncomandos")).toInt();
        if (count <= 0)
            return; // the file cannot be written: go on without critical commands
    }
    for (int n = 1; n <= count; ++n) {
        const QString entry = read("Comandos", numbered("comando", n));
        // Entries that read back empty are skipped, so the list can hold fewer than count items.
        if (entry.isEmpty())
            continue;
        CriticalCommand command;
        // Drops the comma and the flag: "ALTER TABLE,1" gives "ALTER TABLE". An entry shorter than
        // two characters gives an empty command.
        command.Command = entry.left(qMax(0, int(entry.size()) - 2));
        // Only a final '0' turns confirmation off; any other last character keeps it on.
        command.Confirm = !entry.endsWith(QLatin1Char('0'));
        s.CriticalCommands.append(command);
    }
}

int savedQueryCount()
{
    return read("Querys", QStringLiteral("nquerys")).toInt();
}

// A missing or unreadable file gives an empty text, the same result as an empty saved query.
QString readQueryFile(int n)
{
    QFile file(programFolder() + QStringLiteral("query%1.sql").arg(n));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool writeQueryFile(int n, const QString &text, QString *error)
{
    // QSaveFile writes to a temporary file and replaces query<n>.sql only on commit(), so a failed
    // write leaves the earlier file as it was.
    QSaveFile file(programFolder() + QStringLiteral("query%1.sql").arg(n));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        if (file.commit())
            return true;
    }
    // error may be null; the text is that of whichever step failed, the open or the commit.
    if (error)
        *error = file.errorString();
    return false;
}

// Counts are rewritten along with the entries. Entries past a shorter new count stay in the file,
// but readers stop at the count. Each command is joined back as its text plus ",1" or ",0", the
// form loadCriticalCommands splits.
void saveSettingsLists(const Settings &s, int queryFiles)
{
    write("Querys", QStringLiteral("nquerys"), queryFiles);
    write("ArchivosMDB", QStringLiteral("nArchivosMdb"), int(s.MdbFileList.size()));
    for (int i = 0; i < s.MdbFileList.size(); ++i)
        write("ArchivosMDB", numbered("Archivo", i + 1), s.MdbFileList.at(i));
    for (int i = 0; i < s.CriticalCommands.size(); ++i) {
        const CriticalCommand &c = s.CriticalCommands.at(i);
        write("Comandos", numbered("comando", i + 1),
              c.Command + (c.Confirm ? QStringLiteral(",1") : QStringLiteral(",0")));
    }
    write("Comandos", QStringLiteral("ncomandos"), int(s.CriticalCommands.size()));
}

QString StripLineBreaks(const QString &text)
{
    QString out = text;
    // Each CR and each LF becomes one space, so "a\r\nb" becomes "a  b" with two spaces.
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

} // namespace tavolo
