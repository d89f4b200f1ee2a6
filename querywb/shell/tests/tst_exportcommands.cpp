// The Export menu on a grid loaded from a real query (SQLite through ODBC), each file read back
// by a reader that is not ours.
#include "datasourcetable.h"
#include "frmmain.h"
#include "frmquery.h"
#include "grid.h"
#include "gridmodel.h"
#include "mconexiones.h"
#include "tavolosettings.h"
#include "workbenchfixture.h"

#include "kvncsvreader.h"
#include "kvnexternaltools.h"
#include "kvnsmallfs.h"

#include "connection.h"
#include "dberror.h"
#include "kvnprompt.h"
#include "recordset.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <utility>

using namespace tavolo;
using Format = FrmMain::ExportFormat;

namespace {

using kvn::testing::pythonWith;

// Values that separated text must quote, a NULL, an empty text, numbers and non-ASCII text.
const char *const SampleSql[] = {
    "DROP TABLE IF EXISTS t",
    "CREATE TABLE t (id INTEGER, name TEXT, note TEXT, amount REAL)",
    "INSERT INTO t VALUES (1, 'plain', 'a;b', 2.5)",
    "INSERT INTO t VALUES (2, 'say \"hi\"', NULL, -1)",
    "INSERT INTO t VALUES (3, 'two' || char(13, 10) || 'lines', 'tab' || char(9) || 'in', 0)",
    "INSERT INTO t VALUES (4, 'lf' || char(10) || 'only', '', 1000)",
    "INSERT INTO t VALUES (5, ' spaced ', 'ñandú 漢字', NULL)",
    // Rows enough that writing them takes many time slices.
    "DROP TABLE IF EXISTS big",
    "CREATE TABLE big (id INTEGER, name TEXT)",
    "INSERT INTO big WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
    "WHERE i < 200000) SELECT i, 'row ' || i FROM n",
    // What JSON and SQL must escape, numbers, NULL beside the text NULL, and a value that would
    // end its statement if it were not quoted.
    "DROP TABLE IF EXISTS j",
    "CREATE TABLE j (id INTEGER, name TEXT, amount NUMERIC, note TEXT)",
    "INSERT INTO j VALUES (1, 'it''s', 2.5, 'plain')",
    "INSERT INTO j VALUES (2, 'back\\slash \"dq\"', -0.5, NULL)",
    "INSERT INTO j VALUES (3, 'ñandú 漢字 😀', 1e20, 'NULL')",
    "INSERT INTO j VALUES (4, 'cr' || char(13, 10) || 'lf' || char(9) || 'tab', NULL, "
    "'''); DROP TABLE t; --')",
    "INSERT INTO j VALUES (5, '', 1234567890123456, '')",
};

// Gives an empty text when the file cannot be opened, so a missing output compares as empty rather
// than aborting.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Raw bytes, for comparisons that must see a byte order mark or CR LF exactly; empty when the file
// cannot be opened.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Plants an earlier file at a path an export will then target, so a test can check that a failed
// or cancelled export leaves it untouched.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each reader prints the rows it finds as a JSON array of arrays; numbers as numbers, empty
// cells as null.
const char CsvReader[] = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], strict=True))))
)";

// Only number and text cells keep their values; empty, blank and any other cell type become None,
// which matches the nulls that expectedRows and readBack build. The workbook must hold a sheet
// named Sheet1.
const char XlrdReader[] = R"(
import json, sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_name('Sheet1')
def value(c):
    return c.value if c.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_TEXT) else None
print(json.dumps([[value(c) for c in s.row(r)] for r in range(s.nrows)]))
)";

// openpyxl leaves the _xHHHH_ escapes of OOXML text (how a carriage return is stored) as they
// are; spreadsheet programs decode them, and so does this.
const char OpenpyxlReader[] = R"(
import json, re, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], read_only=True)['Sheet1']
def value(v):
    return re.sub("_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), v) if isinstance(v, str) else v
print(json.dumps([[value(v) for v in r] for r in ws.iter_rows(values_only=True)]))
)";

// The header row (the first object's keys, which every object must have in the same order),
// then each object's values; numbers as floating point, as the grid's texts are compared.
const char JsonReader[] = R"(
import json, sys
with open(sys.argv[1], encoding='utf-8') as f:
    rows = json.load(f, object_pairs_hook=lambda pairs: pairs)
keys = [k for k, _ in rows[0]]
assert all([k for k, _ in row] == keys for row in rows)
def value(v):
    return float(v) if isinstance(v, (int, float)) and not isinstance(v, bool) else v
print(json.dumps([keys] + [[value(v) for _, v in row] for row in rows]))
)";

// The script runs with -c, and arguments become sys.argv[1] onward. A timeout after two minutes or
// a non-zero exit logs the reader's stderr and gives an empty array, which then fails the
// comparison with the expected rows.
QJsonArray runPython(const QString &python, const char *script, const QStringList &arguments)
{
    QProcess p;
    p.start(python, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning().noquote() << "reader failed:" << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// An HTML or XML file as libxml2 parses it, written out by xmllint as XML, with libxml2's
// complaints; empty when xmllint is missing.
struct Parsed
{
    // True only when xmllint was found and finished within a minute; false lets the caller skip
    // the check.
    bool ran = false;
    QByteArray xml;
    // libxml2's stderr, plus a note of any non-zero exit code, so comparing it with an empty text
    // catches both.
    QString errors;
};

// --nonet keeps the parser from fetching anything. For HTML, --html --xmlout re-serializes the
// parsed page as XML, which QXmlStreamReader can then walk.
Parsed xmllint(const QString &path, bool html)
{
    Parsed result;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (program.isEmpty())
        return result;
    QStringList arguments{QStringLiteral("--nonet")};
    if (html)
        arguments << QStringLiteral("--html") << QStringLiteral("--xmlout");
    QProcess p;
    // The path is appended last, after the options.
    p.start(program, arguments << path);
    result.ran = p.waitForFinished(60000);
    result.xml = p.readAllStandardOutput();
    result.errors = QString::fromUtf8(p.readAllStandardError());
    if (p.exitCode() != 0)
        result.errors += QStringLiteral("exit code %1").arg(p.exitCode());
    return result;
}

// The table of an HTML export: the texts of each tr's cells.
QJsonArray htmlRows(const QByteArray &xml)
{
    QJsonArray rows;
    QJsonArray row;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        // td and th are collected alike, so the header row becomes row 0. IncludeChildElements
        // joins the text of nested elements, so a cell holding <b>x</b> gives "x".
        if (reader.isStartElement() && (reader.name() == u"td" || reader.name() == u"th"))
            row.append(reader.readElementText(QXmlStreamReader::IncludeChildElements));
        else if (reader.isEndElement() && reader.name() == u"tr")
            rows.append(std::exchange(row, QJsonArray()));
    }
    return rows;
}

// An XML export: the root's name, then per record its children's texts, null for a child
// marked null="true".
QJsonArray xmlRecords(const QByteArray &xml, QString *rootName)
{
    QJsonArray rows;
    QXmlStreamReader reader(xml);
    // The first start element is the root; rootName must not be null.
    reader.readNextStartElement();
    *rootName = reader.name().toString();
    while (reader.readNextStartElement()) {
        QJsonArray row;
        // A record under any other name gets a marker text as its first cell, so the comparison
        // fails and shows the element's name.
        if (reader.name() != u"collection_element")
            row.append(QStringLiteral("unexpected element ") + reader.name().toString());
        while (reader.readNextStartElement()) {
            // The null attribute tells a NULL apart from an empty element: both have empty text,
            // but only the first becomes a JSON null.
            const bool null = reader.attributes().value(QLatin1String("null")) == u"true";
            const QString text = reader.readElementText();
            row.append(null ? QJsonValue() : QJsonValue(text));
        }
        rows.append(row);
    }
    if (reader.hasError())
        qWarning() << reader.errorString();
    return rows;
}

/** What @p program prints; std::nullopt (and a warning) when it fails. */
std::optional<QByteArray> runTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // The exit status check also catches a tool that crashed, whose exit code alone could read 0.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << program << arguments.value(0)
                             << "failed:" << p.readAllStandardError();
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

/** psql's arguments for the server of an ODBC connection string (Servername, Port, Database,
 *  UID). */
QStringList psqlArguments(const QString &odbc)
{
    QHash<QString, QString> keys;
    // Keys are trimmed and lowercased, and a value is everything after the first '=', so
    // "Servername=db;Port=5433;Database=x;UID=u" gives -h db -p 5433 -U u -d x. Missing keys take
    // the defaults below, except the database, which becomes empty.
    for (const QString &pair : odbc.split(u';', Qt::SkipEmptyParts))
        keys.insert(pair.section(u'=', 0, 0).trimmed().toLower(), pair.section(u'=', 1).trimmed());
    // -X skips the user's psqlrc, -q quiets notices, and ON_ERROR_STOP makes the first failing
    // statement exit non-zero, which runTool then reports.
    return {
        QStringLiteral("-X"), QStringLiteral("-q"),
        QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
        QStringLiteral("-h"), keys.value(QStringLiteral("servername"), QStringLiteral("127.0.0.1")),
        QStringLiteral("-p"), keys.value(QStringLiteral("port"), QStringLiteral("5432")),
        QStringLiteral("-U"), keys.value(QStringLiteral("uid"), QStringLiteral("postgres")),
        QStringLiteral("-d"), keys.value(QStringLiteral("database"))};
}

/** A scripted prompt backend that keeps the last save request and can pick a filter. */
class RecordingPrompts : public kvn::ScriptedPromptBackend
{
public:
    // The request is recorded before the scripted answer is taken, so lastSave holds the latest
    // dialog even when the answer is Cancel. A positive chosenFilter replaces the filter index the
    // scripted answer carries.
    kvn::FileDialogResult saveFile(QWidget *parent, const kvn::FileDialogRequest &request) override
    {
        lastSave = request;
        kvn::FileDialogResult result = ScriptedPromptBackend::saveFile(parent, request);
        if (chosenFilter > 0)
            result.filterIndex = chosenFilter;
        return result;
    }
    kvn::FileDialogRequest lastSave;
    int chosenFilter = 0; // 0: the filter the dialog offered first
};

} // namespace

// QTest uses one object for all test functions, so member values set in one function carry over to
// those that run after it. init gives each function a fresh workbench on export.db with table t
// loaded, and cleanup undoes the export options and closes it.
class tst_ExportCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void textBytes_data();
    void textBytes();
    void readBack_data();
    void readBack();
    void saveDialog();
    void fileNames_data();
    void fileNames();
    void refusals_data();
    void refusals();
    void dialogCancelled();
    void writeErrors_data();
    void writeErrors();
    void gridWriterProblems_data();
    void gridWriterProblems();
    void fullDisk_data();
    void fullDisk();
    void cancelDuringExport_data();
    void cancelDuringExport();
    void nonAsciiNames_data();
    void nonAsciiNames();
    void jsonReadBack();
    void sqlReadBack_data();
    void sqlReadBack();
    void sqlTableName_data();
    void sqlTableName();
    void exportMenuItems();
    void exportOptions_data();
    void exportOptions();
    void byteOrderMarkByLibreOffice();

private:
    FrmQuery *sheet() const { return m_main->activeSheet(); }
    void load(const char *sql);
    /** Runs the menu command, answering its save dialog with @p answer (and the SQL export's
     *  table question with m_table first). */
    void exportTo(Format format, const QString &answer);
    QString lastMessage() const;
    QString folder(const QString &name) const;
    /** Each cell of the loaded grid, header row first, as a reader of @p format should find
     *  it: the grid's text, or null for a NULL cell where the format leaves those empty. */
    QJsonArray expectedRows(bool nullsEmpty, bool numbers) const;

    // Holds export.db and every output folder; it is removed when the test object goes away.
    QTemporaryDir m_dir;
    std::unique_ptr<FrmMain> m_main;
    // Not owning: the backend belongs to kvn::Prompt once setBackend takes it.
    RecordingPrompts *m_prompts = nullptr;
    // The answer to the SQL export's table question; sqlReadBack replaces it for itself and for
    // every function after it.
    QString m_table = QStringLiteral("copy");
};

// useFolder points the program folder at the temporary directory. The sample tables are then built
// in export.db through the program's own connection class, checking each statement's error.
void tst_ExportCommands::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testing::useFolder(m_dir.path());
    DbAccess::Connection c;
    QVERIFY2(c.Open(QStringLiteral("DRIVER=SQLite3;Database=%1")
                        .arg(m_dir.filePath(QStringLiteral("export.db")))),
             qPrintable(c.lastError().Description()));
    for (const char *sql : SampleSql) {
        c.Execute(QString::fromUtf8(sql));
        QVERIFY2(!c.lastError().isError(), qPrintable(c.lastError().Description()));
    }
}

void tst_ExportCommands::init()
{
    auto prompts = std::make_unique<RecordingPrompts>();
    // Taken before the move, which empties the unique_ptr.
    m_prompts = prompts.get();
    kvn::Prompt::setBackend(std::move(prompts));
    // openWorkbench reports failure as text, empty on success.
    const QString error =
        testing::openWorkbench(m_main, QStringLiteral("DRIVER=SQLite3;Database=%1")
                                           .arg(m_dir.filePath(QStringLiteral("export.db"))));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Ordered by id so that every reader's rows line up with the grid's.
    load("SELECT * FROM t ORDER BY id");
    // Prompts from opening and running the query are dropped, so each test's history starts with
    // its own export.
    kvn::Prompt::clearHistory();
}

void tst_ExportCommands::cleanup()
{
    // The export options go back to what a first start has.
    for (const char *key : {"Separator", "ByteOrderMark", "NullAsEmpty"})
        QVERIFY(WriteSetting(settingsFileName(), QStringLiteral("Export"), QLatin1String(key),
                             QString()));
    testing::closeWorkbench(m_main);
    kvn::Prompt::setBackend(nullptr);
}

void tst_ExportCommands::load(const char *sql)
{
    sheet()->setSqlText(QString::fromUtf8(sql));
    QVERIFY(testing::runQuery(m_main.get()));
}

void tst_ExportCommands::exportTo(Format format, const QString &answer)
{
    // Answers are consumed in the order they are asked, so the table name must be queued before
    // the file name.
    if (format == Format::Sql)
        m_prompts->queueAnswer(m_table);
    m_prompts->queueAnswer(answer);
    m_main->ExportGrid(format);
    // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop turning while it waits, which lets the sliced
    // export run.
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->isExporting(), 120000); // text is written in slices
    // Zero left means every queued answer was asked for, e.g. an SQL export asked both its
    // questions.
    QCOMPARE(m_prompts->pendingAnswers(), 0);
}

QString tst_ExportCommands::lastMessage() const
{
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    // Empty when nothing was asked or said.
    return prompts.isEmpty() ? QString() : prompts.constLast().text;
}

QString tst_ExportCommands::folder(const QString &name) const
{
    QString path = m_dir.filePath(name);
    // mkpath also creates missing parents and succeeds when the folder already exists.
    QDir().mkpath(path);
    return path;
}

QJsonArray tst_ExportCommands::expectedRows(bool nullsEmpty, bool numbers) const
{
    const Grid *grid = sheet()->grid();
    QJsonArray rows;
    // Row 0 is the header; data rows run from 1 to DataRowCnt and columns from 1 to MaxCols.
    for (int r = 0; r <= grid->DataRowCnt(); ++r) {
        QJsonArray row;
        for (int c = 1; c <= grid->MaxCols(); ++c) {
            const QString text = grid->GetText(c, r);
            bool number = false;
            const double value = text.toDouble(&number);
            // NULL only applies to data rows. A number is kept as a number only when the column is
            // numeric and its text parses, so with numbers set, 2.5 in the amount column becomes
            // 2.5, while the same text in a text column stays "2.5".
            if (r > 0 && nullsEmpty && grid->gridModel()->isNull(c, r))
                row.append(QJsonValue());
            else if (r > 0 && numbers && grid->gridModel()->isNumeric(c) && number)
                row.append(value);
            else
                row.append(text);
        }
        rows.append(row);
    }
    return rows;
}

void tst_ExportCommands::textBytes_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("bytes");

    // One column per case: a separator to quote, a NULL, an empty text, embedded quotes, a tab and
    // a non-ASCII letter.
    const char *sql = "SELECT 1 AS id, 'x;y' AS a, NULL AS b, '' AS c, "
                      "'say \"hi\"' AS d, 'tab' || char(9) AS e, 'é' AS f";
    // Filter 1 is the dialog's first filter; filter 2 picks the byte order mark variant. Only
    // fields holding the separator, a quote or a line break are quoted, and quotes inside are
    // doubled. NULL goes out as the text NULL, an empty text as nothing, non-ASCII text as UTF-8,
    // and each record ends with CR LF.
    QTest::newRow("csv: quoted only where needed, NULL as shown, CR LF")
        << Format::Csv << 1 << sql
        << QByteArray("id;a;b;c;d;e;f\r\n1;\"x;y\";NULL;;\"say \"\"hi\"\"\";tab\t;\xC3\xA9\r\n");
    QTest::newRow("tab: the semicolon is plain, the tab quoted")
        << Format::Tab << 1 << sql
        << QByteArray("id\ta\tb\tc\td\te\tf\r\n1\tx;y\tNULL\t\t\"say \"\"hi\"\"\"\t\"tab\t\"\t"
                      "\xC3\xA9\r\n");
    QTest::newRow("csv with BOM") << Format::Csv << 2 << "SELECT 'a' AS x"
                                  << QByteArray("\xEF\xBB\xBFx\r\na\r\n");
    QTest::newRow("tab with BOM") << Format::Tab << 2 << "SELECT 'a' AS x, 2 AS y"
                                  << QByteArray("\xEF\xBB\xBFx\ty\r\na\t2\r\n");
    QTest::newRow("line breaks quoted")
        << Format::Csv << 1 << "SELECT 'a' || char(13, 10) || 'b' AS x, 'c' || char(10) AS y"
        << QByteArray("x;y\r\n\"a\r\nb\";\"c\n\"\r\n");
}

void tst_ExportCommands::textBytes()
{
    QFETCH(Format, format);
    QFETCH(int, filter);
    QFETCH(QString, sql);
    QFETCH(QByteArray, bytes);
    // load takes a C string, so the row's SQL is turned back into UTF-8.
    load(sql.toUtf8().constData());
    m_prompts->chosenFilter = filter;
    // out.txt already has an extension, so the written name is exactly this path.
    const QString path = folder(QStringLiteral("bytes")) + QStringLiteral("/out.txt");
    exportTo(format, path);
    QCOMPARE(lastMessage(), QStringLiteral("Ok!"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

void tst_ExportCommands::readBack_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("reader");
    // The last column names which reader takes the file back; readBack dispatches on it.
    QTest::newRow("csv by python3 csv") << Format::Csv << "out.csv"
                                        << "csv";
    QTest::newRow("tab by python3 csv") << Format::Tab << "out.tab"
                                        << "csv";
    QTest::newRow("xls by xlrd") << Format::Xls << "out.xls"
                                 << "xlrd";
    // A separate name, because LibreOffice writes its CSV to lo/lo.csv beside the other outputs.
    QTest::newRow("xls by LibreOffice") << Format::Xls << "lo.xls"
                                        << "soffice";
    // The Xls command writes a workbook, not the older format, when the name ends in .xlsx.
    QTest::newRow("xlsx by openpyxl") << Format::Xls << "out.xlsx"
                                      << "openpyxl";
    QTest::newRow("html by libxml2") << Format::Html << "out.html"
                                     << "xmllint";
    QTest::newRow("xml by libxml2") << Format::Xml << "out.xml"
                                    << "xmllint";
}

void tst_ExportCommands::readBack()
{
    QFETCH(Format, format);
    QFETCH(QString, fileName);
    QFETCH(QString, reader);
    const QString dir = folder(QStringLiteral("readback"));
    const QString path = dir + QLatin1Char('/') + fileName;
    exportTo(format, path);
    QCOMPARE(lastMessage(), QStringLiteral("Ok!"));
    QCOMPARE(kvn::Prompt::history().constLast().icon, QStringLiteral("information"));

    QJsonArray actual;
    // CSV and TAB write NULL as its text by default, so only the other formats expect nulls; only
    // spreadsheets keep numbers as numbers.
    QJsonArray expected =
        expectedRows(format != Format::Csv && format != Format::Tab, format == Format::Xls);
    if (reader == QLatin1String("csv")) {
        const QString python = pythonWith(QStringLiteral("csv"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        const QString separator =
            format == Format::Csv ? QStringLiteral(";") : QStringLiteral("\t");
        // The separator must match what the export used: a semicolon for CSV, a tab for TAB.
        actual = runPython(python, CsvReader, {path, separator});
    } else if (reader == QLatin1String("xlrd") || reader == QLatin1String("openpyxl")) {
        const QString python = pythonWith(reader);
        if (python.isEmpty())
            QSKIP(qPrintable(QStringLiteral("python3-%1 is not installed").arg(reader)));
        actual = runPython(python, reader == QLatin1String("xlrd") ? XlrdReader : OpenpyxlReader,
                           {path});
    } else if (reader == QLatin1String("soffice")) {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed");
        QProcess p;
        // A private profile inside the test folder keeps LibreOffice off the user's own profile
        // and lets it run headless beside another instance.
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir +
                              QStringLiteral("/lo-profile"),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                          QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,"
                                         "false,true,false,false"),
                          QStringLiteral("--outdir"), dir + QStringLiteral("/lo"), path});
        QVERIFY(p.waitForFinished(300000));
        QCOMPARE(p.exitCode(), 0);
        // The converted file is read back by the kit's own quoted-CSV reader.
        actual = kvn::testing::readQuotedCsv(readAll(dir + QStringLiteral("/lo/lo.csv")));
        // LibreOffice turns CR LF in a cell into LF as it reads it, and NULL cells come back
        // empty as they were written.
        for (qsizetype r = 0; r < expected.size(); ++r) {
            QJsonArray row = expected.at(r).toArray();
            for (qsizetype c = 0; c < row.size(); ++c) {
                if (row.at(c).isString())
                    row[c] = row.at(c).toString().remove(u'\r');
            }
            expected[r] = row;
        }
    } else {
        const Parsed parsed = xmllint(path, format == Format::Html);
        if (!parsed.ran)
            QSKIP("xmllint (libxml2-utils) is not installed");
        // Any complaint from libxml2, or a non-zero exit, fails here.
        QCOMPARE(parsed.errors, QString());
        if (format == Format::Html) {
            actual = htmlRows(parsed.xml);
            // Empty cells are empty texts in a table.
            for (qsizetype r = 0; r < expected.size(); ++r) {
                QJsonArray row = expected.at(r).toArray();
                for (qsizetype c = 0; c < row.size(); ++c) {
                    if (row.at(c).isNull())
                        row[c] = QString();
                }
                expected[r] = row;
            }
        } else {
            QString root;
            actual = xmlRecords(parsed.xml, &root);
            QCOMPARE(root, QStringLiteral("root_element"));
            // The headers appear as element names, not as a data row.
            expected.removeFirst(); // the headers name the elements
        }
    }
    // Spreadsheets hold empty texts as empty cells.
    if (format == Format::Xls) {
        // Applied to both sides, so an empty text and an empty cell compare equal whichever side
        // has which.
        for (QJsonArray *rows : {&actual, &expected}) {
            for (qsizetype r = 0; r < rows->size(); ++r) {
                QJsonArray row = rows->at(r).toArray();
                for (qsizetype c = 0; c < row.size(); ++c) {
                    if (row.at(c) == QJsonValue(QString()))
                        row[c] = QJsonValue();
                }
                (*rows)[r] = row;
            }
        }
    }
    QCOMPARE(actual, expected);
}

void tst_ExportCommands::saveDialog()
{
    const QString path = folder(QStringLiteral("dialog")) + QStringLiteral("/out.csv");
    exportTo(Format::Csv, path);
    const kvn::FileDialogRequest &request = m_prompts->lastSave;
    // The scripted backend records the request as the program built it: title, starting folder,
    // options and filter.
    QCOMPARE(request.title, QStringLiteral("Save As ..."));
    QCOMPARE(request.initialFolder, programFolder());
    QCOMPARE(request.options, kvn::FileOption::CreatePrompt | kvn::FileOption::HideReadOnly |
                                  kvn::FileOption::OverwritePrompt);
    // Filters are "name|pattern|" pairs; the whole string ends with '|'.
    QVERIFY2(request.filter.startsWith(QLatin1String("CSV (Comma Delimited)|")),
             qPrintable(request.filter));
    QVERIFY(request.filter.endsWith(u'|'));
    QCOMPARE(kvn::Prompt::history().constFirst().caption, QStringLiteral("Save As ..."));

    // The same path is reused; the scripted answer skips any overwrite prompt, and only the
    // request's filter is checked.
    exportTo(Format::Tab, path);
    QVERIFY2(m_prompts->lastSave.filter.startsWith(QLatin1String("Text (Tab Delimited)|")),
             qPrintable(m_prompts->lastSave.filter));
    exportTo(Format::Xls, path);
    QVERIFY2(m_prompts->lastSave.filter.startsWith(QLatin1String("Excel Files (*.XLS)|*.XLS|")),
             qPrintable(m_prompts->lastSave.filter));
    // The Excel filter also offers a workbook pattern, which picks the .xlsx output that fileNames
    // checks.
    QVERIFY(m_prompts->lastSave.filter.contains(QLatin1String("*.XLSX|")));
    exportTo(Format::Json, path);
    QCOMPARE(m_prompts->lastSave.filter, QStringLiteral("JSON Files (*.json)|*.json|"));
    exportTo(Format::Sql, path);
    QCOMPARE(m_prompts->lastSave.filter, QStringLiteral("SQL Files (*.sql)|*.sql|"));
    QCOMPARE(m_prompts->lastSave.title, QStringLiteral("Save As ..."));
}

void tst_ExportCommands::fileNames_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("folderName");
    // fileNames puts two blanks before the folder, so each answer also checks that leading blanks
    // are trimmed.
    QTest::addColumn<QString>("answer"); // after the folder
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("start"); // the first bytes of the file

    // An extension is added only when no dot appears anywhere in the path; the next row shows a
    // dot in a folder name counts too.
    QTest::newRow("csv: no dot anywhere gets .txt") << Format::Csv << 1 << "plain-csv"
                                                    << "/out"
                                                    << "out.txt" << QByteArray("id;name");
    QTest::newRow("csv: a dot in a folder name adds nothing") << Format::Csv << 1 << "my.data"
                                                              << "/out"
                                                              << "out" << QByteArray("id;name");
    QTest::newRow("tab: .txt") << Format::Tab << 1 << "plain-tab"
                               << "/out"
                               << "out.txt" << QByteArray("id\tname");
    QTest::newRow("tab with BOM: .txt") << Format::Tab << 2 << "plain-tab-bom"
                                        << "/out"
                                        << "out.txt" << QByteArray("\xEF\xBB\xBFid\tname");
    // The start bytes tell the two Excel outputs apart: a compound file for .xls, a zip (PK) for
    // .xlsx.
    QTest::newRow("xls: .xls, a compound file") << Format::Xls << 1 << "plain-xls"
                                                << "/out"
                                                << "out.xls" << QByteArray("\xD0\xCF\x11\xE0");
    QTest::newRow("xls with the workbook filter: .xlsx, a zip") << Format::Xls << 2 << "plain-xlsx"
                                                                << "/out"
                                                                << "out.xlsx" << QByteArray("PK");
    QTest::newRow("a typed .xlsx is a workbook whatever the filter")
        << Format::Xls << 1 << "typed-xlsx"
        << "/out.XLSX"
        << "out.XLSX" << QByteArray("PK");
    QTest::newRow("html: .html") << Format::Html << 1 << "plain-html"
                                 << "/out"
                                 << "out.html" << QByteArray("<!DOCTYPE html>");
    QTest::newRow("xml: .xml") << Format::Xml << 1 << "plain-xml"
                               << "/out"
                               << "out.xml" << QByteArray("<?xml");
    QTest::newRow("json: .json") << Format::Json << 1 << "plain-json"
                                 << "/out"
                                 << "out.json" << QByteArray("[\n{\"id\":1,");
    // The table name is m_table's value at this point, "copy", quoted.
    QTest::newRow("sql: .sql") << Format::Sql << 1 << "plain-sql"
                               << "/out"
                               << "out.sql" << QByteArray("INSERT INTO \"copy\" (\"id\", ");
    QTest::newRow("own extension kept") << Format::Csv << 1 << "own"
                                        << "/out.csv"
                                        << "out.csv" << QByteArray("id;");
    // The name ends at the embedded NUL, so the junk and its trailing blanks never reach the file
    // system.
    QTest::newRow("spaces trimmed, cut at the NUL")
        << Format::Csv << 1 << "nul"
        << QStringLiteral("/out.csv") + QChar(0) + QStringLiteral("junk  ") << "out.csv"
        << QByteArray("id;");
}

void tst_ExportCommands::fileNames()
{
    QFETCH(Format, format);
    QFETCH(int, filter);
    QFETCH(QString, folderName);
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QByteArray, start);
    const QString dir = folder(folderName);
    m_prompts->chosenFilter = filter;
    exportTo(format, QStringLiteral("  ") + dir + answer);
    QCOMPARE(lastMessage(), QStringLiteral("Ok!"));
    // Hidden entries are listed too, so a leftover temporary dot-file would also fail the check.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{written});
    QFile file(dir + QLatin1Char('/') + written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(start.size()), start);
}

void tst_ExportCommands::refusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("no data source in the chooser") << "empty chooser"
                                                   << "You must connect to DataSource.";
    QTest::newRow("none chosen") << "none chosen"
                                 << "You must select a DataSource.";
    QTest::newRow("empty grid") << "no rows"
                                << "No records to export.";
}

void tst_ExportCommands::refusals()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    // imgConexiones is the sheet's data source chooser; each situation leaves it unusable or the
    // grid empty.
    auto *chooser = sheet()->findChild<QComboBox *>(QStringLiteral("imgConexiones"));
    QVERIFY(chooser);
    if (situation == QLatin1String("empty chooser")) {
        sheet()->clearDataSources();
    } else if (situation == QLatin1String("none chosen")) {
        chooser->setCurrentIndex(-1);
    } else {
        load("SELECT * FROM t WHERE id < 0");
        kvn::Prompt::clearHistory();
    }
    const QString dir = folder(QStringLiteral("refused"));
    for (Format format : {Format::Xls, Format::Html, Format::Xml, Format::Csv, Format::Tab,
                          Format::Json, Format::Sql}) {
        // Each attempt still gets an answer queued, so a dialog that did open would go through and
        // write a file.
        m_prompts->queueAnswer(dir + QStringLiteral("/out"));
        m_main->ExportGrid(format);
    }
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    // Seven formats, seven refusals, and nothing else asked.
    QCOMPARE(prompts.size(), 7); // the message each time, never the table question or the dialog
    for (const kvn::PromptRecord &prompt : prompts) {
        QCOMPARE(prompt.text, message);
        QCOMPARE(prompt.icon, QStringLiteral("critical"));
    }
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());
    // CheckExportable is expected to agree with the refusal.
    QVERIFY(!m_main->CheckExportable());
}

void tst_ExportCommands::dialogCancelled()
{
    for (Format format : {Format::Xls, Format::Csv, Format::Tab})
        exportTo(format, QStringLiteral("Cancel"));
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QCOMPARE(prompts.size(), 3);
    for (const kvn::PromptRecord &prompt : prompts)
        QCOMPARE(prompt.kind, kvn::PromptRecord::Kind::SaveFile);
}

void tst_ExportCommands::writeErrors_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("target"); // in the test's folder
    QTest::addColumn<bool>("sizeLimit");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("reason");
    QTest::newRow("csv into a missing folder")
        << Format::Csv << "errors/missing/out.csv" << false << "none"
        << "No such file or directory";
    // writeErrors makes errors/folder.txt a folder, so writing a file there fails.
    QTest::newRow("tab onto a folder") << Format::Tab << "errors/folder.txt" << false << "critical"
                                       << "Is a directory";
    // The icon column is whatever icon each format's error message is expected to carry.
    QTest::newRow("csv past the file size limit, previous file kept")
        << Format::Csv << "errors/limited.csv" << true << "none"
        << "File too large";
    QTest::newRow("tab past the file size limit, previous file kept")
        << Format::Tab << "errors/limited.txt" << true << "critical"
        << "File too large";
    QTest::newRow("json into a missing folder")
        << Format::Json << "errors/missing/out.json" << false << "critical"
        << "No such file or directory";
    QTest::newRow("sql past the file size limit, previous file kept")
        << Format::Sql << "errors/limited.sql" << true << "critical"
        << "File too large";
}

void tst_ExportCommands::writeErrors()
{
    QFETCH(Format, format);
    QFETCH(QString, target);
    QFETCH(bool, sizeLimit);
    QFETCH(QString, icon);
    QFETCH(QString, reason);
    const QString dir = folder(QStringLiteral("errors"));
    // Created for every row, so the directory case always finds it.
    folder(QStringLiteral("errors/folder.txt"));
    const QString path = m_dir.filePath(target);
    const QByteArray previous("the previous file\r\n");
    if (sizeLimit) {
        writeFile(path, previous);
        // 200000 rows produce far more than the 100 KB limit, so the write fails partway through.
        load("SELECT * FROM big");
        kvn::Prompt::clearHistory();
    }
    // Taken after the earlier file is planted, so the final comparison shows that nothing was
    // added or removed.
    const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // A real write error midway: files may grow to 100 KB only (the signal would end us).
    rlimit saved{};
    void (*savedHandler)(int) = SIG_DFL;
    if (sizeLimit) {
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = 100 * 1024;
        // SIGXFSZ is ignored before the limit is lowered, so a write past the limit fails with
        // EFBIG inside the program.
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    exportTo(format, path);
    if (sizeLimit) {
        // Restored at once, so later writes in this run are not limited.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }

    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    // The table question for SQL, the dialog, then the error.
    QCOMPARE(prompts.size(), format == Format::Sql ? 3 : 2);
    const kvn::PromptRecord &error = prompts.constLast();
    const QString operation = format == Format::Csv    ? QStringLiteral("CSVExport : ")
                              : format == Format::Tab  ? QStringLiteral("TABExport : ")
                              : format == Format::Json ? QStringLiteral("JSONExport : ")
                                                       : QStringLiteral("SQLExport : ");
    QVERIFY2(error.text.startsWith(operation), qPrintable(error.text));
    // Then the file error's number and its text.
    QVERIFY2(error.text.section(u' ', 2, 2).toInt() > 0, qPrintable(error.text));
    // The text splits on spaces: "CSVExport : 2 No such file or directory" gives "CSVExport", ":",
    // "2", and section 3 onward is the reason.
    QCOMPARE(error.text.section(u' ', 3), reason);
    QCOMPARE(error.icon, icon);
    QCOMPARE(error.buttons, QStringLiteral("OK"));
    if (sizeLimit) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The earlier file survives a failed export whole.
        QCOMPARE(file.readAll(), previous);
    }
    // No temporary file is left behind.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void tst_ExportCommands::gridWriterProblems_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("message");
    QTest::newRow("xls") << Format::Xls << "Problems exporting contents to Excel file";
    QTest::newRow("html") << Format::Html << "Problems exporting contents to Html file";
    QTest::newRow("xml") << Format::Xml << "Problems exporting contents to XML file";
}

void tst_ExportCommands::gridWriterProblems()
{
    QFETCH(Format, format);
    QFETCH(QString, message);
    // The log is removed first, so the contains check below can only match this export's entry.
    const QString log = programFolder() + QStringLiteral("LOGFILE.TXT");
    QFile::remove(log);
    // The folder does not exist, so the grid writer's open fails with ENOENT.
    exportTo(format, m_dir.filePath(QStringLiteral("missing/out")));
    // The format's message, then why.
    QVERIFY2(lastMessage().startsWith(message + QLatin1Char('\n')), qPrintable(lastMessage()));
    QVERIFY2(lastMessage().endsWith(qt_error_string(ENOENT)), qPrintable(lastMessage()));
    QCOMPARE(kvn::Prompt::history().constLast().icon, QStringLiteral("critical"));
    // The grid wrote down what went wrong in the program folder's log.
    QVERIFY2(readAll(log).contains(QLatin1String("missing/out.")), qPrintable(readAll(log)));
}

void tst_ExportCommands::fullDisk_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("message"); // what the text starts with
    QTest::newRow("xls") << Format::Xls << "out.xls"
                         << "critical"
                         << "Problems exporting contents to Excel file\n";
    QTest::newRow("xlsx") << Format::Xls << "out.xlsx"
                          << "critical"
                          << "Problems exporting contents to Excel file\n";
    QTest::newRow("html") << Format::Html << "out.html"
                          << "critical"
                          << "Problems exporting contents to Html file\n";
    QTest::newRow("xml") << Format::Xml << "out.xml"
                         << "critical"
                         << "Problems exporting contents to XML file\n";
    QTest::newRow("csv") << Format::Csv << "out.csv"
                         << "none"
                         << "CSVExport : ";
    QTest::newRow("tab") << Format::Tab << "out.txt"
                         << "critical"
                         << "TABExport : ";
    QTest::newRow("json") << Format::Json << "out.json"
                          << "critical"
                          << "JSONExport : ";
    QTest::newRow("sql") << Format::Sql << "out.sql"
                         << "critical"
                         << "SQLExport : ";
}

// Every export over an earlier file on a disk with no room left: no "Ok!", the user is told the
// system's reason, and the earlier file is there as it was, with nothing beside it.
void tst_ExportCommands::fullDisk()
{
    QFETCH(Format, format);
    QFETCH(QString, fileName);
    QFETCH(QString, icon);
    QFETCH(QString, message);
    // The macro provides fs, a small file system whose path() and fill() are used below.
    KVN_REQUIRE_SMALL_FS(fs);
    const QString path = fs.path(fileName);
    const QByteArray previous("the previous file\r\n");
    writeFile(path, previous);
    // Filled after the earlier file is written, so there is no room left for the export's data.
    QVERIFY(fs.fill());

    exportTo(format, path);
    const kvn::PromptRecord said = kvn::Prompt::history().constLast();
    QVERIFY2(said.text.startsWith(message), qPrintable(said.text));
    QVERIFY2(said.text.endsWith(qt_error_string(ENOSPC)), qPrintable(said.text));
    QCOMPARE(said.icon, icon);
    // No "Ok!" anywhere in the history, not only at its end.
    for (const kvn::PromptRecord &prompt : kvn::Prompt::history())
        QVERIFY(prompt.text != QLatin1String("Ok!"));
    QCOMPARE(readBytes(path), previous);
    // Only the filler file and the untouched earlier file are left.
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral(".filler"), fileName}));
}

void tst_ExportCommands::cancelDuringExport_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("rowMark"); // what each row of the finished file has once
    // -1 marks the Excel outputs, which are binary; they are only checked to have grown.
    QTest::addColumn<int>("marks");       // -1: a binary file, read back elsewhere
    // 200001 marks for CSV and TAB: the header line plus 200000 rows, each ending in CR LF. HTML
    // also counts a tr for the header; JSON, SQL and XML count one mark per record.
    QTest::newRow("csv: Escape") << Format::Csv << "out.txt" << true << "\r\n" << 200001;
    QTest::newRow("tab: the status bar's Cancel") << Format::Tab << "out.txt" << false << "\r\n"
                                                  << 200001;
    QTest::newRow("json: Escape") << Format::Json << "out.txt" << true << "\n{" << 200000;
    QTest::newRow("sql: the status bar's Cancel")
        << Format::Sql << "out.txt" << false << "INSERT INTO " << 200000;
    QTest::newRow("xls: Escape") << Format::Xls << "out.xls" << true << "" << -1;
    QTest::newRow("xlsx: the status bar's Cancel")
        << Format::Xls << "out.xlsx" << false << "" << -1;
    QTest::newRow("html: the status bar's Cancel")
        << Format::Html << "out.html" << false << "<tr>" << 200001;
    QTest::newRow("xml: Escape") << Format::Xml << "out.xml" << true << "<collection_element>"
                                 << 200000;
}

void tst_ExportCommands::cancelDuringExport()
{
    QFETCH(Format, format);
    QFETCH(QString, fileName);
    QFETCH(bool, escape);
    QFETCH(QString, rowMark);
    QFETCH(int, marks);
    load("SELECT * FROM big");
    kvn::Prompt::clearHistory();
    const QString dir = folder(QStringLiteral("cancel"));
    // Emptied, so the listings below see only this row's files.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + fileName;
    const QByteArray previous("the previous file\r\n");
    writeFile(path, previous);
    // staQuery_2 is the status bar panel that shows the export's progress.
    auto *panel = sheet()->findChild<QLabel *>(QStringLiteral("staQuery_2"));
    const QString statusBefore = panel->text();

    // Cancel as soon as the export shows its progress, as the user would.
    QString shown;
    QTimer watcher;
    // Runs at most once: the first time the progress text appears it records the text and cancels,
    // by Escape on the grid or by clicking cmdCancelExport.
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (!shown.isEmpty() || !panel->text().startsWith(QLatin1String("Exporting ... ")))
            return;
        shown = panel->text();
        if (escape) {
            QTest::keyClick(sheet()->grid(), Qt::Key_Escape);
        } else {
            auto *button = sheet()->findChild<QToolButton *>(QStringLiteral("cmdCancelExport"));
            QVERIFY(button && button->isVisible());
            button->click();
        }
    });
    // A 1 ms timer fires while exportTo waits in the event loop, between the export's slices.
    watcher.start(1);
    exportTo(format, path);
    watcher.stop();

    QVERIFY2(!shown.isEmpty(), "no progress was shown");
    // The dialog only (after the table question for SQL): no "Ok!", no error.
    QCOMPARE(kvn::Prompt::history().size(), format == Format::Sql ? 2 : 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), previous);
    // No temporary file is left beside the earlier one.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{fileName});
    // The status bar is as it was, and the window's commands are back.
    QCOMPARE(panel->text(), statusBefore);
    // The cancel button exists only while an export runs.
    QVERIFY(!sheet()->findChild<QToolButton *>(QStringLiteral("cmdCancelExport")));
    QVERIFY(m_main->button(QStringLiteral("cmdSalir"))->isEnabled());

    // Left to run, the same export completes.
    // The last progress shown before the file is closed is all but complete.
    int lastShown = 0;
    // The first handler stays connected but returns at once because shown is already set. This one
    // parses "Exporting ... 95%": section 2 is "95%", and chopping the last character gives 95.
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (panel->text().startsWith(QLatin1String("Exporting ... ")))
            lastShown = panel->text().section(u' ', 2).chopped(1).toInt();
    });
    watcher.start(1);
    exportTo(format, path);
    watcher.stop();
    QCOMPARE(lastMessage(), QStringLiteral("Ok!"));
    QVERIFY2(lastShown >= 90, qPrintable(QString::number(lastShown)));
    // The whole file was replaced, so the earlier text is gone and each row's mark counts exactly
    // once.
    if (marks >= 0)
        QCOMPARE(readAll(path).count(rowMark), marks);
    else
        QVERIFY(QFileInfo(path).size() > previous.size());
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{fileName});
}

void tst_ExportCommands::nonAsciiNames_data()
{
    QTest::addColumn<QString>("connect");
    // 1 opens the connection string through openWorkbench; 2 connects an Access file through
    // connectSource.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");

    // A two-byte Latin letter, CJK text and a character outside the Basic Multilingual Plane,
    // which counts as two UTF-16 units.
    const QStringList names = {QStringLiteral("Dirección"), QStringLiteral("名前"),
                               QStringLiteral("x😀y")};
    const QString query = QStringLiteral("SELECT * FROM \"Tábla名😀\"");
    QTest::newRow("SQLite3")
        << QStringLiteral("DRIVER=SQLite3;Database=%1")
               .arg(m_dir.filePath(QStringLiteral("names.db")))
        << 1
        << QStringList{QStringLiteral("CREATE TABLE IF NOT EXISTS \"Tábla名😀\" "
                                      "(\"Dirección\" TEXT, \"名前\" INTEGER, \"x😀y\" REAL)"),
                       QStringLiteral("DELETE FROM \"Tábla名😀\""),
                       QStringLiteral("INSERT INTO \"Tábla名😀\" VALUES ('ñ', 1, 2.5)")}
        << query << names;
    // PostgreSQL and Access rows are added only when their server or data file is available.
    const QString pg = qEnvironmentVariable("HALVERA_TEST_PG_CONNECT");
    if (!pg.isEmpty())
        QTest::newRow("PostgreSQL")
            << pg << 1
            << QStringList{QStringLiteral("DROP TABLE IF EXISTS \"Tábla名😀\""),
                           QStringLiteral("CREATE TABLE \"Tábla名😀\" "
                                          "(\"Dirección\" text, \"名前\" integer, \"x😀y\" float8)"),
                           QStringLiteral("INSERT INTO \"Tábla名😀\" VALUES ('ñ', 1, 2.5)")}
            << query << names;
    const QString nwind =
        qEnvironmentVariable("KVN_TESTDATA") + QStringLiteral("/mdb/mdbtestdata/nwind.mdb");
    if (QFileInfo::exists(nwind))
        QTest::newRow("Access file")
            << QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False;"
                              "Data Source=") +
                   nwind
            << 2 << QStringList()
            << QStringLiteral("SELECT OrderID AS [Número], CustomerID AS [名前], "
                              "ShipVia AS [x😀y] FROM [Umsätze]")
            << QStringList{QStringLiteral("Número"), QStringLiteral("名前"), QStringLiteral("x😀y")};
}

// Names come out exactly as the database holds them, whatever the driver counts in: in the
// grid's header, the field list, Copy Header and every export.
void tst_ExportCommands::nonAsciiNames()
{
    QFETCH(QString, connect);
    QFETCH(int, kind);
    QFETCH(QStringList, setup);
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    // Each setup statement runs on its own connection, and any error stops the row.
    for (const QString &sql : std::as_const(setup)) {
        DbAccess::Connection c;
        QVERIFY2(c.Open(connect), qPrintable(c.lastError().Description()));
        c.Execute(sql);
        QVERIFY2(!c.lastError().isError(), qPrintable(c.lastError().Description()));
    }
    // The workbench from init is closed so it can be reopened on this row's database.
    testing::closeWorkbench(m_main);
    if (kind == 1) {
        const QString error = testing::openWorkbench(m_main, connect);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else {
        // Settings are reset to defaults and the startup ones read again, the state a new window
        // expects.
        settings() = Settings();
        readStartupSettings(settings());
        m_main = std::make_unique<FrmMain>();
        m_main->show();
        m_main->load();
        // The last section after '=' of the connection string, the file path, is passed as the
        // source's location.
        QVERIFY(testing::connectSource(m_main.get(), connect, 2, connect.section(u'=', -1),
                                       QStringLiteral("nwind.mdb")));
        RefreshSheetChoosers(m_main.get());
    }
    sheet()->setSqlText(query);
    QVERIFY(testing::runQuery(m_main.get()));

    const Grid *grid = sheet()->grid();
    QStringList header;
    for (int c = 1; c <= names.size(); ++c)
        header.append(grid->GetText(c, 0));
    QCOMPARE(header, names);
    QStringList fields;
    for (int i = 0; i < names.size(); ++i)
        fields.append(sheet()->fieldList()->topLevelItem(i)->text(0));
    QCOMPARE(fields, names);
    m_main->CopyHeader();
    // Only as many characters as the joined names are compared; whatever follows the names on the
    // clipboard is ignored.
    QCOMPARE(QGuiApplication::clipboard()->text().left(names.join(QStringLiteral(" , ")).size()),
             names.join(QStringLiteral(" , ")));

    const QString dir = folder(QStringLiteral("names"));
    // The header is the text before the first CR LF.
    const auto firstLine = [](const QString &path) {
        return readAll(path).section(QStringLiteral("\r\n"), 0, 0);
    };
    exportTo(Format::Csv, dir + QStringLiteral("/n.csv"));
    QVERIFY(firstLine(dir + QStringLiteral("/n.csv")).startsWith(names.join(u';')));
    exportTo(Format::Tab, dir + QStringLiteral("/n.tab"));
    QVERIFY(firstLine(dir + QStringLiteral("/n.tab")).startsWith(names.join(u'\t')));
    exportTo(Format::Html, dir + QStringLiteral("/n.html"));
    const Parsed html = xmllint(dir + QStringLiteral("/n.html"), true);
    // Checked only when xmllint ran; the first table row holds the headers.
    if (html.ran)
        QCOMPARE(htmlRows(html.xml).first().toArray().toVariantList().mid(0, names.size()),
                 QVariant(names).toList());
    exportTo(Format::Xml, dir + QStringLiteral("/n.xml"));
    const Parsed xml = xmllint(dir + QStringLiteral("/n.xml"), false);
    if (xml.ran) {
        QCOMPARE(xml.errors, QString());
        for (const QString &name : std::as_const(names)) {
            // The names are used as element names, so each must appear as an open tag exactly as
            // written.
            QVERIFY2(
                QString::fromUtf8(xml.xml).contains(QLatin1Char('<') + name + QLatin1Char('>')),
                qPrintable(name));
        }
    }
    for (const char *file : {"/n.xls", "/n.xlsx"}) {
        exportTo(Format::Xls, dir + QLatin1String(file));
        // Names ending in x are read by openpyxl, the others by xlrd; a missing reader skips that
        // file.
        const QString reader = QLatin1String(file).endsWith(QLatin1String("x"))
                                   ? QStringLiteral("openpyxl")
                                   : QStringLiteral("xlrd");
        const QString python = pythonWith(reader);
        if (python.isEmpty())
            continue;
        const QJsonArray rows =
            runPython(python, reader == QLatin1String("xlrd") ? XlrdReader : OpenpyxlReader,
                      {dir + QLatin1String(file)});
        QCOMPARE(rows.first().toArray().toVariantList().mid(0, names.size()),
                 QVariant(names).toList());
    }
}

void tst_ExportCommands::jsonReadBack()
{
    const QString python = pythonWith(QStringLiteral("json"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    load("SELECT * FROM j ORDER BY id");
    kvn::Prompt::clearHistory();
    const QString path = folder(QStringLiteral("json")) + QStringLiteral("/out.json");
    // j's values need escaping in JSON: quotes, a backslash, control characters, an emoji, big
    // numbers, NULL and the text NULL.
    exportTo(Format::Json, path);
    QCOMPARE(lastMessage(), QStringLiteral("Ok!"));
    QCOMPARE(kvn::Prompt::history().constLast().icon, QStringLiteral("information"));
    // Keys are the headers; NULL is null, numbers of numeric columns are numbers, the text
    // "NULL" and everything else strings.
    // As variants, numbers compare by value whether held as integers or not.
    QCOMPARE(runPython(python, JsonReader, {path}).toVariantList(),
             expectedRows(true, true).toVariantList());
}

void tst_ExportCommands::sqlReadBack_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite, read by sqlite3") << "sqlite";
    QTest::newRow("PostgreSQL, read by psql") << "pg";
}

// The statements run by the database's own shell into an empty table made here come back as
// the rows they were written from: the same query on both tables gives the same answer.
void tst_ExportCommands::sqlReadBack()
{
    QFETCH(QString, backend);
    const bool pg = backend == QLatin1String("pg");
    const QString pgConnect = qEnvironmentVariable("HALVERA_TEST_PG_CONNECT");
    const QString tool =
        QStandardPaths::findExecutable(pg ? QStringLiteral("psql") : QStringLiteral("sqlite3"));
    // PostgreSQL needs both a server named in the environment and psql; SQLite needs only sqlite3.
    if (pg && pgConnect.isEmpty())
        QSKIP("HALVERA_TEST_PG_CONNECT is not set (no PostgreSQL server for the tests)");
    if (tool.isEmpty())
        QSKIP(pg ? "psql is not installed" : "sqlite3 is not installed");

    const QString dir = folder(QStringLiteral("sql"));
    const QString target = dir + QStringLiteral("/target.db");
    // Removed first, so the copy table is created fresh and holds only rows from this export.
    QFile::remove(target);
    const char *columns = "(id integer, name text, amount numeric, note text)";
    QStringList sql = pg ? psqlArguments(pgConnect) : QStringList{target};
    if (pg) {
        // j is rebuilt on the server with the same rows as in export.db, and t exists so it can be
        // checked for after the import.
        const QString error = testing::runStatements(
            pgConnect, {"DROP TABLE IF EXISTS j", "DROP TABLE IF EXISTS \"copy \"\"of\"\" j\"",
                        "CREATE TABLE IF NOT EXISTS t (x integer)",
                        "CREATE TABLE j (id integer, name text, amount numeric, note text)",
                        "INSERT INTO j VALUES (1, 'it''s', 2.5, 'plain'), "
                        "(2, 'back\\slash \"dq\"', -0.5, NULL), (3, 'ñandú 漢字 😀', 1e20, 'NULL'), "
                        "(4, 'cr' || chr(13) || chr(10) || 'lf' || chr(9) || 'tab', NULL, "
                        "'''); DROP TABLE t; --'), (5, '', 1234567890123456, '')"});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        testing::closeWorkbench(m_main);
        // Reopened on the server, so the grid's rows come from PostgreSQL.
        const QString opened = testing::openWorkbench(m_main, pgConnect);
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(runTool(tool, QStringList(sql)
                                  << QStringLiteral("-c")
                                  << QStringLiteral("CREATE TABLE \"copy \"\"of\"\" j\" ") +
                                         QLatin1String(columns)));
    } else {
        // In SQLite the target file gets t and the empty copy table; sqlite3 creates the file.
        QVERIFY(runTool(tool, {target, QStringLiteral("CREATE TABLE t (x); CREATE TABLE \"copy "
                                                      "\"\"of\"\" j\" ") +
                                           QLatin1String(columns)}));
    }
    load("SELECT * FROM j ORDER BY id");
    kvn::Prompt::clearHistory();

    // The table is named with its schema: each part is quoted.
    m_table =
        pg ? QStringLiteral(" public.copy \"of\" j ") : QStringLiteral(" main.copy \"of\" j ");
    const QString path = dir + QStringLiteral("/out.sql");
    exportTo(Format::Sql, path);
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    // The table question, the save dialog, then "Ok!".
    QCOMPARE(prompts.size(), 3);
    QCOMPARE(prompts.at(0).kind, kvn::PromptRecord::Kind::Input);
    QCOMPARE(prompts.at(0).caption, QStringLiteral("Export To .SQL"));
    QCOMPARE(prompts.at(0).text, QStringLiteral("Table name for the INSERT statements:"));
    QCOMPARE(prompts.at(1).kind, kvn::PromptRecord::Kind::SaveFile);
    QCOMPARE(prompts.at(2).text, QStringLiteral("Ok!"));
    const QByteArray statements = readBytes(path);
    const QByteArray start = QByteArray("INSERT INTO \"") + (pg ? "public" : "main") +
                             "\".\"copy \"\"of\"\" j\" (\"id\", \"name\", \"amount\", \"note\") "
                             "VALUES (1, 'it''s', 2.5, 'plain');\n";
    QVERIFY2(statements.startsWith(start), statements.left(200).constData());

    const auto query = [&](const char *table) {
        const QString select =
            pg ? QStringLiteral("SELECT json_agg(r ORDER BY id) FROM (SELECT id, name, amount, "
                                "note FROM %1) r")
               : QStringLiteral("SELECT id, name, typeof(amount) AS type, amount, note FROM %1 "
                                "ORDER BY id");
        const QStringList arguments =
            pg ? QStringList(sql) << QStringLiteral("-At") << QStringLiteral("-c")
                                  << select.arg(QLatin1String(table))
               : QStringList{QStringLiteral("-json"),
                             QLatin1String(table) == QLatin1String("j")
                                 ? m_dir.filePath(QStringLiteral("export.db"))
                                 : target,
                             select.arg(QLatin1String(table))};
        // A failed tool run gives an empty array, which then fails the comparisons.
        return QJsonDocument::fromJson(runTool(tool, arguments).value_or("")).array();
    };
    if (pg) {
        QVERIFY(runTool(tool, QStringList(sql) << QStringLiteral("-f") << path));
    } else {
        // As one argument: reading a file, the shell drops the CR of a CR LF even inside a
        // literal (psql keeps it).
        QVERIFY(runTool(tool, {QStringLiteral("-bail"), target, QString::fromUtf8(statements)}));
    }
    const QJsonArray source = query("j");
    QCOMPARE(source.size(), 5);
    // The same query on the original and on the copy must give the same JSON.
    QCOMPARE(query("\"copy \"\"of\"\" j\""), source);
    // The quoted value ended no statement: the table it names is still there.
    QVERIFY(runTool(tool, pg ? QStringList(sql) << QStringLiteral("-c")
                                                << QStringLiteral("SELECT count(*) FROM t")
                             : QStringList{target, QStringLiteral("SELECT count(*) FROM t")}));
}

void tst_ExportCommands::sqlTableName_data()
{
    // Queued in the order asked; Cancel answers whichever question comes next.
    QTest::addColumn<QStringList>("answers"); // to the table question, then to the dialog
    QTest::addColumn<QString>("message");     // empty: none
    QTest::addColumn<bool>("dialog");
    QTest::newRow("cancelled: nothing more")
        << QStringList{QStringLiteral("Cancel")} << "" << false;
    QTest::newRow("empty") << QStringList{QString()} << "You must enter a table name." << false;
    QTest::newRow("blanks only") << QStringList{QStringLiteral("   ")}
                                 << "You must enter a table name." << false;
    // A name with an empty part between its dots is refused, quoted back in the message.
    QTest::newRow("an empty part")
        << QStringList{QStringLiteral("a..b")} << "\"a..b\" is not a valid table name." << false;
    QTest::newRow("named, then the dialog cancelled")
        << QStringList{QStringLiteral("t"), QStringLiteral("Cancel")} << "" << true;
}

void tst_ExportCommands::sqlTableName()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, message);
    QFETCH(bool, dialog);
    for (const QString &answer : std::as_const(answers))
        m_prompts->queueAnswer(answer);
    // exportEnded must not fire: a refused or cancelled SQL export never starts.
    QSignalSpy ended(m_main.get(), &FrmMain::exportEnded);
    m_main->ExportGrid(Format::Sql);
    // ExportGrid returns at once in these cases, so no waiting is needed before checking.
    QCOMPARE(m_prompts->pendingAnswers(), 0);
    QVERIFY(!m_main->isExporting());
    QVERIFY(ended.isEmpty());
    QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QCOMPARE(prompts.takeFirst().kind, kvn::PromptRecord::Kind::Input);
    // The dialog appears only when a table name was accepted.
    if (dialog)
        QCOMPARE(prompts.takeFirst().kind, kvn::PromptRecord::Kind::SaveFile);
    if (!message.isEmpty()) {
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(prompts.constFirst().text, message);
        QCOMPARE(prompts.constFirst().icon, QStringLiteral("critical"));
    } else {
        QCOMPARE(prompts.size(), 0);
    }
}

void tst_ExportCommands::exportMenuItems()
{
    auto *menu = m_main->menuBar()->findChild<QMenu *>(QStringLiteral("mnuExport"));
    QVERIFY(menu);
    QStringList items;
    for (const QAction *action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(items,
             (QStringList{QStringLiteral("Export To .XLS"), QStringLiteral("Export To .HTML"),
                          QStringLiteral("Export To .XML"), QStringLiteral("Export To .CSV"),
                          QStringLiteral("Export To .TAB"), QStringLiteral("Export To .JSON"),
                          QStringLiteral("Export To .SQL"), QStringLiteral("-"),
                          QStringLiteral("Export Options ...")}));
}

void tst_ExportCommands::exportOptions_data()
{
    // The text "sep,bom,nullIndex" is read from its ends: ",,0,1" means a comma separator, no
    // mark, and NULL written as an empty field.
    QTest::addColumn<QString>("before");  // the options the window opens with: sep,bom,empty
    QTest::addColumn<QString>("actions"); // done in the window, one per character, see below
    QTest::addColumn<QString>("after");   // the options then in use and in TAVOLO.INI
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("tab");
    // Actions: s semicolon, c comma, o other, | or another character typed, b the byte order
    // mark box, n NULL as an empty field, t NULL as the text, K OK, R Return, E Escape.
    QTest::newRow("first start: semicolon, no mark, NULL as text; OK keeps them")
        << ";,0,0"
        << "K"
        << ";,0,0" << QByteArray("id;a;b\r\n1;NULL;x,y\r\n")
        << QByteArray("id\ta\tb\r\n1\tNULL\tx,y\r\n");
    QTest::newRow("comma and NULL as empty, Return presses OK")
        << ";,0,0"
        << "cnR"
        << ",,0,1" << QByteArray("id,a,b\r\n1,,\"x,y\"\r\n")
        << QByteArray("id\ta\tb\r\n1\t\tx,y\r\n");
    // 'o' picks Other and checks that an empty, quote or blank separator keeps OK disabled, then
    // '|' is typed as the separator.
    QTest::newRow("another character and the mark")
        << ";,0,0"
        << "o|bK"
        << "|,1,0" << QByteArray("\xEF\xBB\xBFid|a|b\r\n1|NULL|x,y\r\n")
        << QByteArray("\xEF\xBB\xBFid\ta\tb\r\n1\tNULL\tx,y\r\n");
    QTest::newRow("the saved options shown, back to the defaults")
        << "|,1,1"
        << "stbK"
        << ";,0,0" << QByteArray("id;a;b\r\n1;NULL;x,y\r\n")
        << QByteArray("id\ta\tb\r\n1\tNULL\tx,y\r\n");
    // Escape discards the changes, so "after" equals "before".
    QTest::newRow("Escape keeps what was there")
        << ",,0,1"
        << "snbE"
        << ",,0,1" << QByteArray("id,a,b\r\n1,,\"x,y\"\r\n")
        << QByteArray("id\ta\tb\r\n1\t\tx,y\r\n");
}

void tst_ExportCommands::exportOptions()
{
    QFETCH(QString, before);
    QFETCH(QString, actions);
    QFETCH(QString, after);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, tab);
    const auto options = [](const QString &text) {
        ExportOptions o;
        // The separator is the first character, and the flags come from the last two comma
        // sections, so a comma separator does not shift them.
        o.Separator = text.front();
        o.ByteOrderMark = text.section(u',', -2, -2) == QLatin1String("1");
        o.NullAsEmpty = text.section(u',', -1) == QLatin1String("1");
        return o;
    };
    settings().Export = options(before);
    // Saved so that the dialog opens showing these values.
    QVERIFY(saveExportOptions(settings().Export));
    load("SELECT 1 AS id, NULL AS a, 'x,y' AS b");

    QAction *item = nullptr;
    for (QAction *action :
         m_main->menuBar()->findChild<QMenu *>(QStringLiteral("mnuExport"))->actions()) {
        if (action->text() == QLatin1String("Export Options ..."))
            item = action;
    }
    QVERIFY(item && item->isEnabled());
    QString shown;
    bool done = false;
    // trigger() blocks in the dialog's modal loop, and a zero timer fires once that loop runs. Any
    // missing control returns with done still false.
    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // Whatever fails below, the window goes, so the test goes on to report it.
        const auto closer = qScopeGuard([dialog] {
            // Rejecting a still-open dialog lets trigger() return even when a check fails.
            if (auto *window = qobject_cast<QDialog *>(dialog); window && window->isVisible())
                window->reject();
        });
        if (dialog->objectName() != QLatin1String("frmExportOptions"))
            return;
        const auto radio = [dialog](const char *name) {
            return dialog->findChild<QRadioButton *>(QLatin1String(name));
        };
        auto *other = dialog->findChild<QLineEdit *>(QStringLiteral("txtSeparator"));
        auto *mark = dialog->findChild<QCheckBox *>(QStringLiteral("chkByteOrderMark"));
        auto *nulls = dialog->findChild<QComboBox *>(QStringLiteral("cboNullAs"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"));
        if (!other || !mark || !nulls || !ok || !radio("optSemicolon") || !radio("optComma") ||
            !radio("optOther"))
            return;
        // OK is the default button, which is why Return presses it.
        QVERIFY(ok->isDefault());
        // Every input can be named: a label's buddy, its own text or an accessible name.
        QVERIFY(!other->accessibleName().isEmpty());
        bool labelled = false;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            labelled = labelled || label->buddy() == nulls;
        QVERIFY(labelled);
        // Rebuilds the dialog's initial state in the "sep,bom,nullIndex" form of the data rows.
        shown = QString(radio("optSemicolon")->isChecked() ? QChar(u';')
                        : radio("optComma")->isChecked()   ? QChar(u',')
                                                           : other->text().front()) +
                QStringLiteral(",%1,%2").arg(int(mark->isChecked())).arg(nulls->currentIndex());
        for (const QChar action : std::as_const(actions)) {
            switch (action.unicode()) {
            case u's':
                radio("optSemicolon")->click();
                break;
            case u'c':
                radio("optComma")->click();
                break;
            case u'o':
                radio("optOther")->click();
                other->clear();
                // No character, a quote or a blank cannot separate: OK waits.
                QVERIFY(!ok->isEnabled());
                QTest::keyClicks(other, QStringLiteral("\""));
                QVERIFY(!ok->isEnabled());
                other->clear();
                QTest::keyClicks(other, QStringLiteral(" "));
                QVERIFY(!ok->isEnabled());
                other->clear();
                break;
            case u'b':
                mark->click();
                break;
            case u'n':
                nulls->setCurrentIndex(1);
                break;
            case u't':
                nulls->setCurrentIndex(0);
                break;
            case u'K':
                ok->click();
                break;
            case u'R':
                QTest::keyClick(dialog, Qt::Key_Return);
                break;
            case u'E':
                QTest::keyClick(dialog, Qt::Key_Escape);
                break;
            default:
                // Any other character is typed into the separator box and must enable OK.
                QTest::keyClicks(other, QString(action));
                QVERIFY(ok->isEnabled());
                break;
            }
        }
        done = true;
    });
    item->trigger();
    QVERIFY2(done, "the options window did not show, or lacked a control");
    // Built from before's parts, so for "|,1,1" it expects "|,1,1".
    QCOMPARE(shown, before.left(2) + before.section(u',', -2, -2) + QLatin1Char(',') +
                        before.section(u',', -1));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(kvn::Prompt::history().size(), 0); // nothing asked or said

    // The options are checked in memory and then in the file, key by key.
    QCOMPARE(settings().Export, options(after));
    QCOMPARE(ReadSetting(QStringLiteral("Export"), QStringLiteral("Separator"), settingsFileName()),
             after.left(1));
    QCOMPARE(
        ReadSetting(QStringLiteral("Export"), QStringLiteral("ByteOrderMark"), settingsFileName()),
        after.section(u',', -2, -2));
    QCOMPARE(
        ReadSetting(QStringLiteral("Export"), QStringLiteral("NullAsEmpty"), settingsFileName()),
        after.section(u',', -1));

    // Every export after follows them without asking; TAB keeps the tab.
    const QString dir = folder(QStringLiteral("options"));
    // CSV follows all three options; TAB keeps the tab separator but honours the mark and the NULL
    // option.
    exportTo(Format::Csv, dir + QStringLiteral("/out.csv"));
    QCOMPARE(readBytes(dir + QStringLiteral("/out.csv")), csv);
    exportTo(Format::Tab, dir + QStringLiteral("/out.tab"));
    QCOMPARE(readBytes(dir + QStringLiteral("/out.tab")), tab);

    // The next start reads them.
    testing::closeWorkbench(m_main);
    const QString error =
        testing::openWorkbench(m_main, QStringLiteral("DRIVER=SQLite3;Database=%1")
                                           .arg(m_dir.filePath(QStringLiteral("export.db"))));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(settings().Export, options(after));
}

// The byte order mark lets a spreadsheet program take the text as UTF-8: LibreOffice, left to
// find the character set itself, shows the non-ASCII header and values intact, with no stray
// mark in the first header.
void tst_ExportCommands::byteOrderMarkByLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    // Set in memory only; cleanup clears the stored options afterwards.
    settings().Export.ByteOrderMark = true;
    load("SELECT 'ñandú 漢字 😀' AS \"Dirección\", 'plain' AS b, 'Ærø' AS \"名前\"");
    const QString dir = folder(QStringLiteral("bom"));
    const QString path = dir + QStringLiteral("/bom.csv");
    exportTo(Format::Csv, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The mark must be the file's first three bytes.
    QCOMPARE(file.read(3), QByteArray("\xEF\xBB\xBF"));

    QProcess p;
    p.start(soffice,
            {QStringLiteral("-env:UserInstallation=file://") + dir + QStringLiteral("/lo-profile"),
             QStringLiteral("--headless"),
             // Semicolons, double quotes, the character set left to LibreOffice.
             QStringLiteral("--infilter=Text - txt - csv (StarCalc):59,34,0,1"),
             QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,"
                            "false,true,false,false"),
             QStringLiteral("--outdir"), dir + QStringLiteral("/lo"), path});
    QVERIFY(p.waitForFinished(300000));
    QCOMPARE(p.exitCode(), 0);
    const QJsonArray rows =
        kvn::testing::readQuotedCsv(readAll(dir + QStringLiteral("/lo/bom.csv")));
    // Intact non-ASCII text and a first header without a stray mark show that LibreOffice took the
    // text as UTF-8.
    QCOMPARE(rows, (QJsonArray{QJsonArray{QStringLiteral("Dirección"), QStringLiteral("b"),
                                          QStringLiteral("名前")},
                               QJsonArray{QStringLiteral("ñandú 漢字 😀"), QStringLiteral("plain"),
                                          QStringLiteral("Ærø")}}));
}

QTEST_MAIN(tst_ExportCommands)
#include "tst_exportcommands.moc"
