#include "tavolosettings.h"

#include "connection.h"
#include "separatedformat.h"
#include "settingsload.h"
#include "sheetfiles.h"
#include "tavologging.h"

#include "kvncoreutility.h"
#include "kvnprofile.h"
#include "kvnsafefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <climits>
#include <initializer_list>

namespace tavolo {

Settings &settings()
{
    static Settings s;
    return s;
}

QString programFolder()
{
    return kvn::dataFolder("TAVOLO_HOME", QCoreApplication::applicationDirPath(),
                           QStringLiteral("tavolo"));
}

QString stateFolder()
{
    return kvn::stateFolder("TAVOLO_HOME", QCoreApplication::applicationDirPath(),
                            QStringLiteral("tavolo"));
}

QString ReadSetting(const QString &section, const QString &key, const QString &fileName)
{
    if (const SettingsLoad *load = SettingsLoad::current(fileName))
        return load->value(section, key);
    SettingsLoad::countRead();
    // Read whole: the old 254-character cap would cut long paths short.
    return kvn::Profile::readValue(programFolder() + fileName, section, key);
}

bool WriteSetting(const QString &fileName, const QString &section, const QString &key,
                  const QVariant &value, QString *error)
{
    const QString text = value.toString();
    // The settings may name data sources and folders: a new file is the user's alone.
    if (!kvn::Profile::writeValue(programFolder() + fileName, section, key, text, error, true))
        return false;
    // A load under way reads what the file now holds.
    if (SettingsLoad *load = SettingsLoad::current(fileName))
        load->written(section, key, text);
    return true;
}

void WriteSettingOrLog(const QString &fileName, const QString &section, const QString &key,
                       const QVariant &value)
{
    QString error;
    if (!WriteSetting(fileName, section, key, value, &error))
        qCWarning(lcTavolo, "setting [%s] %s not saved: %s", qUtf8Printable(section),
                  qUtf8Printable(key), qUtf8Printable(error));
}

namespace {

QString read(const char *section, const QString &key)
{
    return ReadSetting(QLatin1String(section), key, settingsFileName());
}

void write(const char *section, const QString &key, const QVariant &value)
{
    WriteSettingOrLog(settingsFileName(), QLatin1String(section), key, value);
}

QString numbered(const char *word, int n)
{
    return QLatin1String(word) + QString::number(n);
}

struct DefaultKeyword
{
    const char *keyword;
    qint32 colour;
};

constexpr DefaultKeyword DefaultKeywords[] = {
    {"SELECT", 255},        {"FROM", 16744448}, {"WHERE", 16744703}, {"GROUP BY", 12615680},
    {"ORDER BY", 12615808}, {"'", 4227072},     {",", 8454143},      {".", 8454016},
    {"AND", 8421440},       {"=", 16711808},    {"(", 8421631},      {")", 8421631},
};

constexpr const char *DefaultCommands[] = {"DELETE,1", "UPDATE,1", "ALTER TABLE,1", "DROP TABLE,1"};

QStringList sectionEntries(const QString &section)
{
    if (const SettingsLoad *load = SettingsLoad::current(settingsFileName()))
        return load->section(section);
    SettingsLoad::countRead();
    return kvn::Profile::readSection(programFolder() + settingsFileName(), section);
}

// A counted section read in one pass over the file. The count key is the user's to edit, so it
// is never trusted to bound a loop: numbered keys past the highest one present are all empty,
// and reading stops there. Entries may be numbered by more than one word ("Sentencia1",
// "Color1"); the highest number of any of them bounds the reading.
class CountedSection
{
public:
    CountedSection(const char *section, std::initializer_list<QLatin1String> words)
    {
        const QStringList entries = sectionEntries(QLatin1String(section));
        for (const QString &entry : entries) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString key = entry.left(eq).toLower();
            if (m_values.contains(key))
                continue; // the first of two equal keys is the one a lookup finds
            m_values.insert(key, entry.mid(eq + 1));
            for (const QLatin1String word : words) {
                if (!key.startsWith(word, Qt::CaseInsensitive))
                    continue;
                const QString number = key.mid(word.size());
                bool ok = false;
                const int n = number.toInt(&ok);
                if (ok && n > m_highest && number == QString::number(n))
                    m_highest = n;
            }
        }
    }

    QString value(const QString &key) const { return m_values.value(key.toLower()); }
    QString numbered(const QString &word, int n) const { return value(word + QString::number(n)); }
    /** How many numbered entries to read for @p count: no more than the file holds. */
    int entriesToRead(int count) const { return qBound(0, count, m_highest); }

private:
    QHash<QString, QString> m_values;
    int m_highest = 0;
};

} // namespace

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
    s.HistoryFolder = kvn::valueOrDefault(read("Historial", QStringLiteral("Path")), stateFolder());
    s.HistoryLimitText =
        kvn::valueOrDefault(read("Historial", QStringLiteral("Numero")), QStringLiteral("100"));
    bool isNumber = false;
    const qlonglong limit = s.HistoryLimitText.toLongLong(&isNumber);
    // A limit that is not a number is reported when the history is written, not at start-up.
    s.HistoryLimit = isNumber ? int(std::clamp<qlonglong>(limit, 0, INT_MAX)) : -1;
    // Any value but 0 keeps the native reading, which is what a missing key means.
    s.NativeSqlite = read("Options", QStringLiteral("NativeSqlite")) != QLatin1String("0");
    DbAccess::Connection::setNativeSqlite(s.NativeSqlite);
    loadExportOptions(s);
}

void loadExportOptions(Settings &s)
{
    const ExportOptions defaults;
    // Values are read trimmed, so a blank can be no separator; neither can a quote or a line
    // break, which the quoting of values relies on.
    const QString separator = read("Export", QStringLiteral("Separator"));
    s.Export.Separator =
        separator.size() == 1 && SeparatedFormat::isUsableSeparator(separator.front())
            ? separator.front()
            : defaults.Separator;
    const auto flag = [](const char *key, bool fallback) {
        const QString value = read("Export", QLatin1String(key));
        return value.isEmpty() ? fallback : value.toInt() != 0;
    };
    s.Export.ByteOrderMark = flag("ByteOrderMark", defaults.ByteOrderMark);
    s.Export.NullAsEmpty = flag("NullAsEmpty", defaults.NullAsEmpty);
}

bool saveExportOptions(const ExportOptions &options)
{
    const auto put = [](const char *key, const QVariant &value) {
        return WriteSetting(settingsFileName(), QStringLiteral("Export"), QLatin1String(key),
                            value);
    };
    return put("Separator", QString(options.Separator)) &&
           put("ByteOrderMark", int(options.ByteOrderMark)) &&
           put("NullAsEmpty", int(options.NullAsEmpty));
}

void loadKeywords(Settings &s)
{
    QString count = read("Sentencias", QStringLiteral("nSentencias"));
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
    s.SqlKeywords.clear();
    const CountedSection keywords("Sentencias",
                                  {QLatin1String("Sentencia"), QLatin1String("Color")});
    const int total = keywords.entriesToRead(count.toInt());
    s.SqlKeywords.reserve(total);
    for (int n = 1; n <= total; ++n) {
        SqlKeyword entry;
        entry.Keyword = keywords.numbered(QStringLiteral("Sentencia"), n);
        entry.Colour = keywords.numbered(QStringLiteral("Color"), n).toInt();
        s.SqlKeywords.append(entry);
    }
}

void loadTimeout(Settings &s)
{
    s.QueryTimeout =
        kvn::valueOrDefault(read("General", QStringLiteral("timeout")), QStringLiteral("0"));
    s.ScriptGoesOnAfterErrors = read("Script", QStringLiteral("GoOnAfterErrors")).toInt() != 0;
}

void loadMdbFiles(Settings &s)
{
    s.MdbFileList.clear();
    const CountedSection files("ArchivosMDB", {QLatin1String("Archivo")});
    const int count = files.entriesToRead(files.value(QStringLiteral("nArchivosMdb")).toInt());
    for (int n = 1; n <= count; ++n)
        s.MdbFileList.append(files.numbered(QStringLiteral("Archivo"), n));
}

void loadCriticalCommands(Settings &s)
{
    s.CriticalCommands.clear();
    const auto append = [&s](const QString &entry) {
        CriticalCommand command;
        command.Command = entry.left(qMax(0, int(entry.size()) - 2));
        command.Confirm = !entry.endsWith(QLatin1Char('0'));
        s.CriticalCommands.append(command);
    };
    int count = read("Comandos", QStringLiteral("ncomandos")).toInt();
    if (count <= 0) {
        bool written = true;
        const auto put = [&written](const QString &key, const QVariant &value) {
            QString error;
            if (!WriteSetting(settingsFileName(), QStringLiteral("Comandos"), key, value, &error)) {
                qCWarning(lcTavolo, "setting [Comandos] %s not saved: %s", qUtf8Printable(key),
                          qUtf8Printable(error));
                written = false;
            }
        };
        put(QStringLiteral("ncomandos"), 4);
        int n = 0;
        for (const char *command : DefaultCommands)
            put(numbered("comando", ++n), QString::fromLatin1(command));
        count = read("Comandos", QStringLiteral("ncomandos")).toInt();
        if (!written || count <= 0) {
            // The guard does not depend on the disk: the defaults hold for this session.
            for (const char *command : DefaultCommands)
                append(QString::fromLatin1(command));
            return;
        }
    }
    const CountedSection commands("Comandos", {QLatin1String("comando")});
    count = commands.entriesToRead(count);
    for (int n = 1; n <= count; ++n) {
        const QString entry = commands.numbered(QStringLiteral("comando"), n);
        if (!entry.isEmpty())
            append(entry);
    }
}

int savedQueryCount()
{
    // The program folder's query files belong to the workbench that claimed them first.
    if (!sheetFiles().ownsProgramFolder())
        return 0;
    const int count = read("Querys", QStringLiteral("nquerys")).toInt();
    if (count <= 0)
        return 0;
    // Files past the highest one on disk are all missing: no need to look for each of them.
    return qMin(count, sheetFiles().highestQueryFile());
}

QueryFileText readQueryFile(int n)
{
    if (!sheetFiles().canSave())
        return QueryFileText();
    return SheetFiles::read(sheetFiles().queryFile(n));
}

bool writeQueryFile(int n, const QString &text, QString *error)
{
    if (!sheetFiles().canSave()) {
        if (error)
            *error = sheetFiles().errorString();
        return false;
    }
    return kvn::writeFileSafely(sheetFiles().queryFile(n), text.toUtf8(), error, true);
}

void saveSettingsLists(const Settings &s, int queryFiles)
{
    saveQueryCount(queryFiles);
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

void saveQueryCount(int queryFiles)
{
    SheetFiles &files = sheetFiles();
    if (!files.canSave())
        return; // the program folder's count is another workbench's
    if (files.ownsProgramFolder())
        write("Querys", QStringLiteral("nquerys"), queryFiles);
    files.trimQueryFiles(queryFiles);
}

QString StripLineBreaks(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

} // namespace tavolo
