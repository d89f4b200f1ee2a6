/*
 * Tests the grid exports to .xls, .xlsx, HTML and XML by writing small, generated and very large
 * grids and reading the files back with independent readers: xlrd and openpyxl run through Python,
 * LibreOffice converting to CSV, and libxml2 for HTML and XML. Reader output becomes one canonical
 * string per cell ("n:" and a number, "s:" and text, or "(null)"). That string is compared with
 * what expectedCell derives from the grid, and an Expectation says what a format or reader loses.
 * Further tests cover the export log, progress and cancel, failure into a missing folder or onto a
 * full disk leaving the earlier file untouched, and removal of abandoned temporary workbooks.
 * Tests skip when their external tool is missing.
 */
#include "griddata.h"
#include "gridexport.h"

#include "kvncsvreader.h"
#include "kvnsmallfs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "kvnexternaltools.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using tavolo::GridData;

namespace {

using kvn::testing::pythonWith;

using Cell = std::optional<QString>; // nullopt: a NULL cell
// Written in place of a cell in the row lists below to make it NULL.
constexpr std::nullopt_t Null = std::nullopt;

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A grid held in lists.
class TableGrid : public GridData
{
public:
    // Each inner vector of rows needs one entry per header, and numeric one flag per header. Grid
    // rows and columns are 1-based, so the accessors subtract one.
    QStringList headers;
    QList<bool> numeric;
    std::vector<std::vector<Cell>> rows;

    int columnCount() const override { return int(headers.size()); }
    int dataRowCount() const override { return int(rows.size()); }
    QString headerText(int col) const override { return headers.at(col - 1); }
    QString cellText(int row, int col) const override
    {
        // A NULL cell reads as empty text; only isNull tells it from an empty string.
        return rows.at(size_t(row - 1)).at(size_t(col - 1)).value_or(QString());
    }
    bool isNull(int row, int col) const override
    {
        return !rows.at(size_t(row - 1)).at(size_t(col - 1)).has_value();
    }
    bool isNumeric(int col) const override { return numeric.at(col - 1); }
};

// Rows made up on demand, for sizes no list should hold: columns 1, 2, 4, 5, 6 and 8 numeric,
// column 3 a text unique to the row, column 7 one of seven repeated texts.
class GeneratedGrid : public GridData
{
public:
    GeneratedGrid(int rows, int columns) : m_rows(rows), m_columns(columns) {}

    int columnCount() const override { return m_columns; }
    int dataRowCount() const override { return m_rows; }
    QString headerText(int col) const override { return QStringLiteral("col%1").arg(col); }
    // Every value follows from the row number alone, so any row can be checked without storing it.
    // For row 10 the cells are 10, "2.50", "row 10", -490, "1000000010.125", NULL, "group 3" and
    // 30.
    QString cellText(int row, int col) const override
    {
        switch (col) {
        case 1:
            return QString::number(row);
        case 2:
            return QString::number(row * 0.25, 'f', 2);
        case 3:
            return QStringLiteral("row %1").arg(row);
        case 4:
            return QString::number(row % 1000 - 500);
        case 5:
            return QString::number(1e9 + row + 0.125, 'f', 3);
        case 6:
            return QString::number(row % 97);
        case 7:
            return QStringLiteral("group %1").arg(row % 7);
        default:
            return QString::number(row * 3);
        }
    }
    // Column 6 is NULL on every tenth row; grids with fewer than six columns have no NULLs.
    bool isNull(int row, int col) const override { return col == 6 && row % 10 == 0; }
    bool isNumeric(int col) const override { return col != 3 && col != 7; }

private:
    int m_rows;
    int m_columns;
};

// Text and numbers, NULLs, markup characters, non-Latin-1 text, a numeric column holding text.
TableGrid mixedGrid()
{
    // The sixth header is empty, and expectedCell expects an empty header cell back as "(null)".
    TableGrid g;
    g.headers = {s("id"), s("name"), s("amount"), s("note"), s("unit price"), s("")};
    g.numeric = {true, false, true, false, true, false};
    // Row 4 holds "x12" in the numeric id column, and "1e3" in a numeric column, which parses to
    // 1000. Row 5 holds "n/a" in a numeric column. The numbers in row 5 have equal size and
    // opposite sign.
    g.rows = {
        {s("1"), s("plain"), s("12.5"), s("a&b <c> \"q\" 'a'"), s("0.1"), s("x")},
        {s("2"), s("Ünïcode ✓ 😀 日本"), s("-3"), s("line\nbreak\ttab"), s("1234567.25"), Null},
        {s("3"), Null, Null, s(""), Null, s("")},
        {s("x12"), s(" 0042 "), s("1e3"), s("cr\r\nlf"), s("123456789012.5"), s("y")},
        {s("536870912"), s("bell\u0007char"), s("-536870912"), s("&amp; stays"), s("n/a"), s("z")},
    };
    return g;
}

// Enough strings to need CONTINUE records, some split inside, in both widths; one cell over
// the length limit.
TableGrid stringsGrid()
{
    TableGrid g;
    g.headers = {s("key"), s("text")};
    g.numeric = {false, false};
    // Rows 500, 1000 and so on up to 3000 get wide text of 9000+r characters. Rows 300, 600, 900,
    // 1200, 1800, 2100, 2400 and 2700 get 8300 Latin-1 characters. Every other row gets a short
    // phrase repeated one to seven times.
    for (int r = 1; r <= 3000; ++r) {
        QString text;
        if (r % 500 == 0)
            text = QString(9000 + r, QChar(0x0100 + r % 50)); // wide, spans two records
        else if (r % 300 == 0)
            text = QString(8300, QChar(u'a' + r % 26)); // Latin-1, spans two records
        else
            text = QStringLiteral("text %1 ").arg(r).repeated(r % 7 + 1);
        // The key column repeats 200 distinct values, so the same strings recur many times.
        g.rows.push_back({QStringLiteral("k%1").arg(r % 200), text});
    }
    // Row 3001 has 40000 characters, over the 32767 limit, so it is cut; logRecordsChanges expects
    // that row in the log.
    g.rows.push_back({s("long"), QString(40000, u'L')});
    return g;
}

// A reader's cell as one comparable string.
QString canonical(const QJsonValue &v)
{
    // A JSON null and a position missing from the reader's row both count as NULL.
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("(null)");
    // Seventeen significant digits make equal doubles print equally and unequal ones differently;
    // expectedCell prints numbers the same way.
    if (v.isDouble())
        return QStringLiteral("n:") + QString::number(v.toDouble(), 'g', 17);
    return QStringLiteral("s:") + v.toString();
}

struct Expectation
{
    bool dropsControlCharacters = false; // the format cannot hold them
    bool dropsCarriageReturns = false;   // the reader loses them
    // The default matches XlsxExport::MaxCellLength. The .xls reads use it too, as shown by the
    // row-3001 cut that logRecordsChanges expects for .xls.
    int cellLimit = 32767;
};

QString withoutControls(QString text)
{
    text.removeIf(
        [](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    return text;
}

// What a spreadsheet reader should find in one cell of the grid.
QString expectedCell(const GridData &g, int row, int col, const Expectation &e)
{
    // Row 0 stands for the header row, which is never NULL or numeric.
    const bool header = row == 0;
    QString text = header ? g.headerText(col) : g.cellText(row, col);
    // Empty text, an empty header included, is expected back as an empty cell.
    if ((!header && g.isNull(row, col)) || text.isEmpty())
        return QStringLiteral("(null)");
    bool ok = false;
    // A numeric column expects a number only where the text parses as a double. "12.5" gives
    // "n:12.5" and "1e3" gives "n:1000", while "x12" and "n/a" stay text.
    const double value = text.toDouble(&ok);
    if (!header && g.isNumeric(col) && ok)
        return QStringLiteral("n:") + QString::number(value, 'g', 17);
    // Control characters are removed before the cut, so the limit counts the characters that
    // remain. That is the same order as the xlsx CellWriter::text.
    if (e.dropsControlCharacters)
        text = withoutControls(text);
    if (e.dropsCarriageReturns)
        text.remove(u'\r');
    // The 40000 'L's of row 3001 are expected back as 32767.
    return QStringLiteral("s:") + text.left(e.cellLimit);
}

QStringList expectedRow(const GridData &g, int row, const Expectation &e)
{
    QStringList cells;
    for (int c = 1; c <= g.columnCount(); ++c)
        cells << expectedCell(g, row, c, e);
    return cells;
}

// A reader's row that is shorter than the grid is padded with NULLs up to the grid's column count.
QStringList actualRow(const QJsonArray &row, int columns)
{
    QStringList cells;
    for (int c = 0; c < columns; ++c)
        cells << canonical(c < row.size() ? row.at(c) : QJsonValue());
    return cells;
}

// The sheets of a reader's answer against the grid split into sheets of @p sheetRows rows.
// Fails the calling test through QCOMPARE: callers check QTest::currentTestFailed().
void compareSheets(const QJsonArray &sheets, const GridData &g, int sheetRows, const Expectation &e)
{
    // Each sheet holds a header row and sheetRows - 1 data rows. With 65536, 140000 rows need
    // ceil(140000 / 65535) = 3 sheets, and the third holds rows 131071 to 140000. An empty grid
    // still gives one sheet.
    const int perSheet = sheetRows - 1;
    const int expectedSheets = std::max(1, (g.dataRowCount() + perSheet - 1) / perSheet);
    QCOMPARE(sheets.size(), expectedSheets);
    for (int sh = 0; sh < expectedSheets; ++sh) {
        const QJsonArray rows = sheets.at(sh).toObject().value(QLatin1String("rows")).toArray();
        const int first = sh * perSheet + 1;
        const int last = std::min(g.dataRowCount(), first + perSheet - 1);
        // A header row plus the sheet's data rows. For an empty grid, first is 1 and last is 0,
        // which leaves the header alone.
        QCOMPARE(rows.size(), 1 + last - first + 1);
        // Every sheet repeats the grid's header row.
        QCOMPARE(actualRow(rows.at(0).toArray(), g.columnCount()), expectedRow(g, 0, e));
        for (int r = first; r <= last; ++r)
            QCOMPARE(actualRow(rows.at(r - first + 1).toArray(), g.columnCount()),
                     expectedRow(g, r, e));
    }
}

// Every sheet as {"name", "rows": [[number | text | null, ...], ...]}.
const char XlrdAll[] = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
def value(c):
    if c.ctype == xlrd.XL_CELL_NUMBER: return c.value
    if c.ctype == xlrd.XL_CELL_TEXT: return c.value
    if c.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK): return None
    return "unexpected type %d" % c.ctype
print(json.dumps([{"name": s.name, "rows": [[value(c) for c in s.row(r)] for r in range(s.nrows)]}
                  for s in book.sheets()]))
)";

// Sheet names, and the last sheet's size, first and last row, loading no other sheet.
const char XlrdLast[] = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], on_demand=True)
s = book.sheet_by_index(book.nsheets - 1)
row = lambda r: [c.value if c.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_TEXT) else None for c in s.row(r)]
print(json.dumps({"names": book.sheet_names(), "nrows": s.nrows, "first": row(0), "last": row(s.nrows - 1)}))
)";

// openpyxl leaves the _xHHHH_ escapes of OOXML text (how a carriage return is stored) as they
// are; Excel decodes them, and so does this.
const char OpenpyxlAll[] = R"(
import json, re, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
def value(v):
    return re.sub("_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), v) if isinstance(v, str) else v
print(json.dumps([{"name": ws.title, "rows": [[value(v) for v in r] for r in ws.iter_rows(values_only=True)]}
                  for ws in book.worksheets]))
)";

// Runs a reader script with python -c, passing the file as its argument, and parses the JSON the
// script prints. A run of over 300000 ms, or a nonzero exit, logs stderr and returns an undefined
// value. Its toArray is empty, so callers fail on their size checks.
QJsonValue runReader(const QString &python, const char *script, const QString &file)
{
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        qWarning().noquote() << "reader failed:" << p.readAllStandardError();
        return QJsonValue();
    }
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    // The all-sheets scripts print an array; XlrdLast prints an object.
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// libxml2 messages of level error or worse, collected while a document is parsed.
struct ParseErrors
{
    QStringList messages;
    // Installs itself as libxml2's structured error handler while it exists. The destructor clears
    // the handler rather than restoring an earlier one.
    ParseErrors() { xmlSetStructuredErrorFunc(this, &ParseErrors::collect); }
    ~ParseErrors() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    static void collect(void *self, xmlErrorPtr error)
    {
        // Warnings are ignored. Errors and fatal errors are kept, so a test that compares with an
        // empty list fails on any of them.
        if (error->level >= XML_ERR_ERROR)
            static_cast<ParseErrors *>(self)->messages
                << QString::fromUtf8(error->message).trimmed();
    }
};

struct DocFree
{
    // The tree is freed when the Doc goes out of scope, also when a QVERIFY returns early.
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

QString content(xmlNode *node)
{
    // xmlNodeGetContent joins the text of all descendants into a buffer the caller owns, which is
    // freed with xmlFree.
    xmlChar *text = xmlNodeGetContent(node);
    QString result = QString::fromUtf8(reinterpret_cast<const char *>(text));
    xmlFree(text);
    return result;
}

QString attributeOf(xmlNode *node, const char *name)
{
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    // "(none)" stands for a missing attribute, kept apart from an empty value like the one the
    // empty header gives in xml().
    QString result =
        value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : QStringLiteral("(none)");
    xmlFree(value);
    return result;
}

QString name(xmlNode *node)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(node->name));
}

// Only direct element children, optionally just those of one name; text nodes such as indentation
// are skipped.
std::vector<xmlNode *> elements(xmlNode *parent, const char *only = nullptr)
{
    std::vector<xmlNode *> result;
    for (xmlNode *n = parent->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && (!only || name(n) == QLatin1String(only)))
            result.push_back(n);
    }
    return result;
}

// Depth-first, and it searches below a match as well, so a nested element of the same name is
// found too. html() relies on this to see a second html element inside the first.
std::vector<xmlNode *> descendants(xmlNode *parent, const char *wanted)
{
    std::vector<xmlNode *> result;
    for (xmlNode *n = parent->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (name(n) == QLatin1String(wanted))
            result.push_back(n);
        const std::vector<xmlNode *> below = descendants(n, wanted);
        result.insert(result.end(), below.begin(), below.end());
    }
    return result;
}

// A log that cannot be opened reads as no lines, and blank lines are dropped.
QStringList readLog(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Log entries start with their date and time, "YYYY-MM-DD hh:mm:ss ".
const QRegularExpression DatedLine(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void excelReadBack_data();
    void excelReadBack();
    void xlsSheets_data();
    void xlsSheets();
    void xlsReadByLibreOffice();
    void html_data();
    void html();
    void xml();
    void xmlRejectsInvalidElementNames();
    void failures_data();
    void failures();
    void logRecordsChanges();
    void unwritableLogDoesNotFail();
    void progressAndCancel_data();
    void progressAndCancel();
    void largeGrid();
    void fullDiskKeepsEarlierFile_data();
    void fullDiskKeepsEarlierFile();
    void fullDiskKeepsEarlierLog();
    void abandonedWorkbooksAreRemoved();

private:
    // One temporary folder serves every test; file() gives paths inside it.
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }
};

void TestGridExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestGridExport::excelReadBack_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("strings"); // the strings grid, else the mixed one

    // Every name not ending in ".xlsx" goes out as .xls and is read by xlrd, the upper-case and
    // unknown extensions included.
    QTest::newRow("xls: numbers, text, NULLs, markup, Unicode") << s("mixed.xls") << false;
    QTest::newRow("upper-case .XLS") << s("MIXED.XLS") << false;
    QTest::newRow("unknown extension written as .xls") << s("mixed.dat") << false;
    QTest::newRow("xls: strings split over CONTINUE records, one cut") << s("strings.xls") << true;
    QTest::newRow("xlsx: numbers, text, NULLs, markup, Unicode") << s("mixed.xlsx") << false;
    QTest::newRow("xlsx: long strings, one cut") << s("strings.xlsx") << true;
}

void TestGridExport::excelReadBack()
{
    QFETCH(QString, fileName);
    QFETCH(bool, strings);
    // Only a lower-case ".xlsx" ending chooses openpyxl, which matches the rows above.
    const bool xlsx = fileName.endsWith(QLatin1String(".xlsx"));
    const QString module = xlsx ? QStringLiteral("openpyxl") : QStringLiteral("xlrd");
    const QString python = pythonWith(module);
    if (python.isEmpty())
        QSKIP(qPrintable(QStringLiteral("python3-%1 is not installed").arg(module)));

    const TableGrid grid = strings ? stringsGrid() : mixedGrid();
    const QString path = file(fileName);
    QString error;
    QVERIFY2(tavolo::exportToExcel(grid, path, QStringLiteral("Sheet1"),
                                   file(QStringLiteral("log.txt")), &error),
             qPrintable(error));

    const QJsonArray sheets = runReader(python, xlsx ? OpenpyxlAll : XlrdAll, path).toArray();
    QVERIFY(!sheets.isEmpty());
    QCOMPARE(sheets.at(0).toObject().value(QLatin1String("name")).toString(),
             QStringLiteral("Sheet1"));
    Expectation e;
    // Only xlsx drops control characters; in .xls the bell of row 5 is expected back as written.
    e.dropsControlCharacters = xlsx;
    // An xlsx sheet takes 1048576 rows and an xls sheet 65536, each including its header.
    compareSheets(sheets, grid, xlsx ? 1048576 : 65536, e);
    if (!xlsx)
        QCOMPARE(QFileInfo(path).size() % 512, 0); // whole sectors of a compound file
}

void TestGridExport::xlsSheets_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QStringList>("names");

    // 65535 data rows plus the header come to 65536, a full xls sheet.
    QTest::newRow("65,535 data rows fill one sheet")
        << 65535 << s("Data") << QStringList{s("Data")};
    QTest::newRow("one row more opens a second sheet")
        << 65536 << s("Data") << QStringList{s("Data"), s("Data (2)")};
    QTest::newRow("140,000 rows on three sheets")
        << 140000 << s("Data") << QStringList{s("Data"), s("Data (2)"), s("Data (3)")};
    // "/", "[", "]" and ":" become "_", and the name is cut to 31 characters. For the second sheet
    // the base is cut further, so that "a ve" plus " (2)" still comes to 31.
    QTest::newRow("long and invalid names made valid")
        << 70000 << s("Orders/returns [2024]: a very long name")
        << QStringList{s("Orders_returns _2024__ a very l"), s("Orders_returns _2024__ a ve (2)")};
    // An empty sheet name becomes "Sheet1", and zero rows still give one sheet holding the header.
    QTest::newRow("empty grid: header row only") << 0 << s("") << QStringList{s("Sheet1")};
}

void TestGridExport::xlsSheets()
{
    QFETCH(int, rows);
    QFETCH(QString, sheetName);
    QFETCH(QStringList, names);
    const QString python = pythonWith(QStringLiteral("xlrd"));
    if (python.isEmpty())
        QSKIP("python3-xlrd is not installed");

    // Three generated columns: two numeric and one text unique to each row.
    const GeneratedGrid grid(rows, 3);
    const QString path = file(QStringLiteral("sheets%1.xls").arg(rows));
    QString error;
    QVERIFY2(tavolo::exportToExcel(grid, path, sheetName, QString(), &error), qPrintable(error));
    const QJsonArray sheets = runReader(python, XlrdAll, path).toArray();
    QStringList actualNames;
    for (const auto &sheet : sheets)
        actualNames << sheet.toObject().value(QLatin1String("name")).toString();
    QCOMPARE(actualNames, names);
    compareSheets(sheets, grid, 65536, Expectation());
}

void TestGridExport::xlsReadByLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");

    const TableGrid mixed = mixedGrid();
    const TableGrid strings = stringsGrid();
    const GeneratedGrid large(70000, 8);
    QDir(m_dir.path()).mkdir(QStringLiteral("lo"));
    const QString mixedPath = file(QStringLiteral("lo/mixed.xls"));
    const QString stringsPath = file(QStringLiteral("lo/strings.xls"));
    const QString largePath = file(QStringLiteral("lo/large.xls"));
    QVERIFY(tavolo::exportToExcel(mixed, mixedPath, QStringLiteral("Mixed"), QString()));
    QVERIFY(tavolo::exportToExcel(strings, stringsPath, QStringLiteral("Strings"), QString()));
    // 70000 rows need two xls sheets, hence two CSV files for this grid below.
    QVERIFY(tavolo::exportToExcel(large, largePath, QStringLiteral("Large"), QString()));

    // Every sheet to its own file, text quoted; numbers come bare only when written as shown.
    QProcess p;
    // The profile lives in the temporary folder, so the conversion does not use the user's own
    // LibreOffice profile.
    p.start(soffice,
            {QStringLiteral("-env:UserInstallation=file://") + file(QStringLiteral("lo/profile")),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false,"
                            "true,false,false,-1"),
             QStringLiteral("--outdir"), file(QStringLiteral("lo/csv")), mixedPath, stringsPath,
             largePath});
    QVERIFY(p.waitForFinished(300000));
    QCOMPARE(p.exitCode(), 0);

    struct Case
    {
        const GridData &grid;
        QStringList csvFiles;
    };
    const Case cases[] = {
        {mixed, {QStringLiteral("mixed-Mixed.csv")}},
        {strings, {QStringLiteral("strings-Strings.csv")}},
        {large, {QStringLiteral("large-Large.csv"), QStringLiteral("large-Large (2).csv")}}};
    for (const Case &c : cases) {
        QJsonArray sheets;
        for (const QString &csvName : c.csvFiles) {
            QFile csv(file(QStringLiteral("lo/csv/") + csvName));
            QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(csvName));
            const QJsonArray rows = kvn::testing::readQuotedCsv(QString::fromUtf8(csv.readAll()));
            sheets.append(QJsonObject{{QStringLiteral("rows"), rows}});
        }
        // LibreOffice turns CR LF in a cell into LF as it reads it.
        Expectation e;
        e.dropsCarriageReturns = true;
        compareSheets(sheets, c.grid, 65536, e);
        // compareSheets fails through QCOMPARE in its own frame, so the loop checks for a failure
        // here and stops.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestGridExport::html_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<bool>("existing");

    QTest::newRow("new document") << false << false;
    QTest::newRow("replacing a file") << false << true;
    QTest::newRow("appended to our own document") << true << true;
    QTest::newRow("append to a missing file starts a document") << true << false;
}

void TestGridExport::html()
{
    QFETCH(bool, append);
    QFETCH(bool, existing);
    // One file per case, named after the two flags as 0 or 1, e.g. grid-1-0.html.
    const QString path = file(QStringLiteral("grid-%1-%2.html").arg(append).arg(existing));
    TableGrid first;
    first.headers = {s("first")};
    first.numeric = {false};
    first.rows = {{s("earlier table")}};
    // The earlier file is always a new document holding one table with "earlier table".
    if (existing)
        QVERIFY(tavolo::exportToHTML(first, path, false, QString()));

    const TableGrid grid = mixedGrid();
    QString error;
    QVERIFY2(tavolo::exportToHTML(grid, path, append, QString(), &error), qPrintable(error));

    // Errors are collected only from here until the function ends.
    ParseErrors errors;
    // No encoding given: the document must declare UTF-8 itself.
    const Doc doc(htmlReadFile(path.toLocal8Bit().constData(), nullptr, HTML_PARSE_NONET));
    QVERIFY(doc);
    QCOMPARE(errors.messages, QStringList());
    xmlNode *root = xmlDocGetRootElement(doc.get());
    // root is the html element itself, so any html element found below it means that a second
    // document was appended inside the first.
    QCOMPARE(descendants(root, "html").size(), size_t(0)); // one document, not two
    QCOMPARE(descendants(root, "body").size(), size_t(1));
    // The title is the file's name.
    QCOMPARE(content(descendants(root, "title").at(0)), QFileInfo(path).fileName());
    QCOMPARE(attributeOf(descendants(root, "meta").at(0), "charset").toLower(),
             QStringLiteral("utf-8"));

    const std::vector<xmlNode *> tables = descendants(root, "table");
    // Appending to an existing file gives two tables. Appending to a missing file, or replacing
    // one, gives only the new table.
    QCOMPARE(tables.size(), size_t(append && existing ? 2 : 1));
    if (tables.size() == 2)
        QCOMPARE(content(descendants(tables.front(), "td").at(0)), QStringLiteral("earlier table"));
    const std::vector<xmlNode *> rows = descendants(tables.back(), "tr");
    QCOMPARE(int(rows.size()), 1 + grid.dataRowCount());
    for (int r = 0; r <= grid.dataRowCount(); ++r) {
        QStringList actual, expected, classes, expectedClasses;
        for (xmlNode *cell : elements(rows[size_t(r)])) {
            // Header cells are th and data cells td.
            QCOMPARE(name(cell), r == 0 ? QStringLiteral("th") : QStringLiteral("td"));
            actual << content(cell);
            classes << attributeOf(cell, "class");
        }
        for (int c = 1; c <= grid.columnCount(); ++c) {
            // Control characters do not survive in HTML; the bell of row 5 is expected without it.
            expected << withoutControls(r == 0 ? grid.headerText(c) : grid.cellText(r, c));
            // Numeric columns have class "num" on every cell, the header included; other columns
            // have no class.
            expectedClasses << (grid.isNumeric(c) ? QStringLiteral("num")
                                                  : QStringLiteral("(none)"));
        }
        QCOMPARE(actual, expected);
        QCOMPARE(classes, expectedClasses);
    }
}

void TestGridExport::xml()
{
    TableGrid grid = mixedGrid();
    // Extra headers: one starting with a digit, one starting with "xml", one with a colon, one
    // non-ASCII and one with a tab. Only "Größe" is expected to become an element name.
    grid.headers << s("1st") << s("xmlish") << s("a:b") << s("Größe") << s("tab\there");
    grid.numeric << false << false << false << false << false;
    for (auto &row : grid.rows)
        row.insert(row.end(), {s("v1"), s("v2"), s("v3"), s("v4"), Null});
    const QString path = file(QStringLiteral("grid.xml"));
    const QString log = file(QStringLiteral("xml-log.txt"));
    QString error;
    QVERIFY2(tavolo::exportToXML(grid, path, QStringLiteral("root_element"),
                                 QStringLiteral("collection_element"), 0, log, &error),
             qPrintable(error));

    ParseErrors errors;
    const Doc doc(xmlReadFile(path.toLocal8Bit().constData(), nullptr, XML_PARSE_NONET));
    QVERIFY(doc);
    QCOMPARE(errors.messages, QStringList());
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(doc->encoding)),
             QStringLiteral("UTF-8"));
    xmlNode *root = xmlDocGetRootElement(doc.get());
    QCOMPARE(name(root), QStringLiteral("root_element"));
    const std::vector<xmlNode *> records = elements(root);
    // The root has one child element per data row.
    QCOMPARE(int(records.size()), grid.dataRowCount());

    // Headers that are element names name the element; the others go into a name attribute.
    const QStringList expectedNames = {
        QStringLiteral("id"),     QStringLiteral("name"),   QStringLiteral("amount"),
        QStringLiteral("note"),   QStringLiteral("column"), QStringLiteral("column"),
        QStringLiteral("column"), QStringLiteral("column"), QStringLiteral("column"),
        QStringLiteral("Größe"),  QStringLiteral("column")};
    // An XML parser normalizes a literal tab in an attribute value to a space. Reading "tab\there"
    // back intact therefore shows that the tab was written as a character reference.
    const QStringList expectedAttributes = {
        QStringLiteral("(none)"), QStringLiteral("(none)"),     QStringLiteral("(none)"),
        QStringLiteral("(none)"), QStringLiteral("unit price"), QStringLiteral(""),
        QStringLiteral("1st"),    QStringLiteral("xmlish"),     QStringLiteral("a:b"),
        QStringLiteral("(none)"), QStringLiteral("tab\there")};
    for (int r = 1; r <= grid.dataRowCount(); ++r) {
        xmlNode *record = records[size_t(r - 1)];
        QCOMPARE(name(record), QStringLiteral("collection_element"));
        QStringList names, attributes, values, nulls, expectedValues, expectedNulls;
        for (xmlNode *cell : elements(record)) {
            names << name(cell);
            attributes << attributeOf(cell, "name");
            values << content(cell);
            nulls << attributeOf(cell, "null");
        }
        for (int c = 1; c <= grid.columnCount(); ++c) {
            // A NULL cell reads back as empty content, and the bell of row 5, column 2 is expected
            // without it.
            expectedValues << withoutControls(grid.cellText(r, c));
            expectedNulls << (grid.isNull(r, c) ? QStringLiteral("true")
                                                : QStringLiteral("(none)"));
        }
        QCOMPARE(names, expectedNames);
        QCOMPARE(attributes, expectedAttributes);
        QCOMPARE(values, expectedValues);
        QCOMPARE(nulls, expectedNulls);
    }
    // The bell character could not be kept.
    const QStringList lines = readLog(log);
    // The dropped bell is the only change in this export, so the log holds one line.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.at(0).contains(QStringLiteral("row 5, column 2")));
}

void TestGridExport::xmlRejectsInvalidElementNames()
{
    const TableGrid grid = mixedGrid();
    const QString path = file(QStringLiteral("invalid-root.xml"));
    // An empty name, a leading digit, a space, a colon and a markup character. Each is tried as
    // the root and as the collection element.
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("1root"), QStringLiteral("a b"),
                               QStringLiteral("ns:root"), QStringLiteral("a<b")}) {
        QString error;
        QVERIFY(!tavolo::exportToXML(grid, path, bad, QStringLiteral("row"), 0, QString(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(
            !tavolo::exportToXML(grid, path, QStringLiteral("root"), bad, 0, QString(), &error));
    }
    // Every rejection happens before a file is created.
    QVERIFY(!QFile::exists(path));
}

void TestGridExport::failures_data()
{
    QTest::addColumn<QString>("format");
    for (const char *format : {"xls", "xlsx", "html", "html-append", "xml"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

void TestGridExport::failures()
{
    QFETCH(QString, format);
    const TableGrid grid = mixedGrid();
    // The folder does not exist. "html-append" takes the extension before the hyphen, "html".
    const QString path = file(QStringLiteral("no-such-folder/out.") + format.section(u'-', 0, 0));
    const QString log = file(QStringLiteral("failures-") + format + QStringLiteral(".txt"));
    QString error;
    bool ok = true;
    if (format.startsWith(u"xls"))
        ok = tavolo::exportToExcel(grid, path, QStringLiteral("Sheet1"), log, &error);
    else if (format.startsWith(u"html"))
        ok = tavolo::exportToHTML(grid, path, format.endsWith(u"append"), log, &error);
    else
        ok = tavolo::exportToXML(grid, path, QStringLiteral("r"), QStringLiteral("c"), 0, log,
                                 &error);
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    // A failed export writes one dated line to the log, naming the path.
    const QStringList lines = readLog(log);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(DatedLine.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(0).contains(path), qPrintable(lines.at(0)));
}

void TestGridExport::logRecordsChanges()
{
    // One over-long cell, rows beyond the first sheet: one line each, appended to what the
    // log already holds.
    const QString log = file(QStringLiteral("changes.txt"));
    {
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier line\n");
    }
    // The strings grid adds one line for its single cut cell, the 70000-row grid one line for its
    // second sheet, and the clean XML export none, so there are three lines with the earlier one.
    QVERIFY(tavolo::exportToExcel(stringsGrid(), file(QStringLiteral("changes1.xls")),
                                  QStringLiteral("S"), log));
    QVERIFY(tavolo::exportToExcel(GeneratedGrid(70000, 1), file(QStringLiteral("changes2.xls")),
                                  QStringLiteral("S"), log));
    QVERIFY(tavolo::exportToXML(GeneratedGrid(10, 2), file(QStringLiteral("clean.xml")),
                                QStringLiteral("r"), QStringLiteral("c"), 0, log));
    const QStringList lines = readLog(log);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("earlier line"));
    QVERIFY2(lines.at(1).contains(QStringLiteral("1 cell(s) cut to 32767 characters, the first "
                                                 "at row 3001, column 2")),
             qPrintable(lines.at(1)));
    // Data row 65536 is the first that does not fit on the first sheet.
    QVERIFY2(lines.at(2).contains(QStringLiteral("rows from 65536 on went to 1 further sheet")),
             qPrintable(lines.at(2)));
    for (int i = 1; i < 3; ++i) {
        QVERIFY(DatedLine.match(lines.at(i)).hasMatch());
        // Each line names the operation that wrote it.
        QVERIFY(lines.at(i).contains(QStringLiteral(" ExportToExcel ")));
    }
}

void TestGridExport::unwritableLogDoesNotFail()
{
    // The log path is a folder, so the log cannot be written, yet every export must still report
    // success.
    const QString logIsFolder = m_dir.path();
    const TableGrid grid = stringsGrid(); // has a cut cell, so something is logged
    QVERIFY(tavolo::exportToExcel(grid, file(QStringLiteral("nolog.xls")), QStringLiteral("S"),
                                  logIsFolder));
    QVERIFY(tavolo::exportToExcel(grid, file(QStringLiteral("nolog.xlsx")), QStringLiteral("S"),
                                  logIsFolder));
    QVERIFY(tavolo::exportToXML(mixedGrid(), file(QStringLiteral("nolog.xml")), QStringLiteral("r"),
                                QStringLiteral("c"), 0, logIsFolder));
}

void TestGridExport::progressAndCancel_data()
{
    QTest::addColumn<QString>("format");
    for (const char *format : {"xls", "xlsx", "html", "html-append", "xml"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

// Each export tells its progress as it goes and up to 100 at the end; cancelled half-way, it
// leaves the file that was at the path as it was and nothing beside it.
void TestGridExport::progressAndCancel()
{
    QFETCH(QString, format);
    const QString dir = file(QStringLiteral("cancel-") + format);
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/out.") + format.section(u'-', 0, 0);
    const QByteArray previous("<html><body><p>the previous file</p></body></html>\n");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(previous);
    }
    // 100000 rows, enough for several progress reports before 30 percent.
    const GeneratedGrid grid(100000, 4);
    auto exportWith = [&](const tavolo::ExportProgress &progress, QString *error) {
        if (format == u"html" || format == u"html-append")
            return tavolo::exportToHTML(grid, path, format == u"html-append", QString(), error,
                                        progress);
        if (format == u"xml")
            return tavolo::exportToXML(grid, path, QStringLiteral("rows"), QStringLiteral("row"), 0,
                                       QString(), error, progress);
        return tavolo::exportToExcel(grid, path, QStringLiteral("Sheet1"), QString(), error,
                                     progress);
    };

    std::vector<int> seen;
    QString error;
    QVERIFY(!exportWith(
        [&](int percent) {
            seen.push_back(percent);
            // Returning false cancels the export, which happens at the first report of 30 or more.
            return percent < 30;
        },
        &error));
    QVERIFY2(seen.size() >= 2, "no progress was told before the cancel");
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    // The last value seen is the report that cancelled the export.
    QVERIFY(seen.back() >= 30 && seen.back() < 100);
    QVERIFY(!error.isEmpty());
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), previous);
    old.close();
    // No temporary or partial file is left beside the earlier one.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(path).fileName()});

    seen.clear();
    QVERIFY2(exportWith(
                 [&](int percent) {
                     seen.push_back(percent);
                     return true;
                 },
                 &error),
             qPrintable(error));
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QCOMPARE(seen.back(), 100);
    // With append, the new table goes in right after the earlier file's content, inside the same
    // body.
    QVERIFY(QFileInfo(path).size() > previous.size());
    if (format == u"html-append") {
        QFile appended(path);
        QVERIFY(appended.open(QIODevice::ReadOnly));
        QVERIFY(appended.readAll().startsWith("<html><body><p>the previous file</p><table>"));
    }
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(path).fileName()});

    // The job the window drives: cancelled between two slices, it leaves nothing either.
    QVERIFY(QFile::remove(path));
    const std::unique_ptr<tavolo::GridExport> job =
        format == u"xml" ? tavolo::GridExport::xml(grid, path, QStringLiteral("rows"),
                                                   QStringLiteral("row"), QString())
        : format.startsWith(u"html")
            ? tavolo::GridExport::html(grid, path, false, QString())
            : tavolo::GridExport::excel(grid, path, QStringLiteral("Sheet1"), QString());
    // The first one-row slice leaves more work. After cancel, the next slice reports Cancelled,
    // and whatever the first slice created is gone.
    QCOMPARE(job->writeSlice(1), tavolo::GridExport::Step::More);
    job->cancel();
    QCOMPARE(job->writeSlice(1), tavolo::GridExport::Step::Cancelled);
    QVERIFY(QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

void TestGridExport::fullDiskKeepsEarlierFile_data()
{
    QTest::addColumn<QString>("format");
    for (const char *format : {"xls", "xlsx", "html", "html-append", "xml"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

// Each writer over an earlier file on a disk with no room left: the export fails with the
// system's reason, and the earlier file is there as it was, with nothing beside it.
void TestGridExport::fullDiskKeepsEarlierFile()
{
    QFETCH(QString, format);
    KVN_REQUIRE_SMALL_FS(fs);
    const QString path = fs.path(QStringLiteral("out.") + format.section(u'-', 0, 0));
    const QByteArray previous("<html><body><p>the previous file</p></body></html>\n");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(previous), previous.size());
    }
    // The earlier file is written first; after that the file system is left with no room.
    QVERIFY(fs.fill());

    const TableGrid grid = mixedGrid();
    QString error;
    bool ok = true;
    if (format.startsWith(u"xls"))
        ok = tavolo::exportToExcel(grid, path, QStringLiteral("Sheet1"), QString(), &error);
    else if (format.startsWith(u"html"))
        ok = tavolo::exportToHTML(grid, path, format.endsWith(u"append"), QString(), &error);
    else
        ok = tavolo::exportToXML(grid, path, QStringLiteral("r"), QStringLiteral("c"), 0, QString(),
                                 &error);
    QVERIFY(!ok);
    // The exact message, "Cannot write <path>:" followed by the system's text for a full disk, for
    // every format.
    QCOMPARE(error, QStringLiteral("Cannot write %1: %2").arg(path, qt_error_string(ENOSPC)));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), previous);
    // Hidden files are listed too, so a leftover temporary workbook with a leading dot would show
    // up.
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral(".filler"), QFileInfo(path).fileName()}));
}

// The log has room for part of its lines only: none of them is written, and a warning says
// why; the export itself stands.
void TestGridExport::fullDiskKeepsEarlierLog()
{
    KVN_REQUIRE_SMALL_FS(fs);
    const QString log = fs.path(QStringLiteral("LOGFILE.TXT"));
    // 4000 bytes of earlier content, which must survive unchanged.
    const QByteArray earlier = QByteArray(4000, 'e') + '\n';
    {
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(earlier), earlier.size());
    }
    QVERIFY(fs.fill());
    // QTest fails the test unless a warning matching this pattern is emitted.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^export log .*LOGFILE.TXT not written: ") +
                                         QRegularExpression::escape(qt_error_string(ENOSPC))));
    // A cut cell is logged.
    QString error;
    QVERIFY2(tavolo::exportToExcel(stringsGrid(), file(QStringLiteral("logged.xls")),
                                   QStringLiteral("S"), log, &error),
             qPrintable(error));
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The log is exactly as before, with no partial line added.
    QCOMPARE(f.readAll(), earlier);
}

// A workbook is made under a name of its own beside the target, locked while it is written; the
// next workbook export into the folder removes one whose export died, and no other.
void TestGridExport::abandonedWorkbooksAreRemoved()
{
    const QString dir = file(QStringLiteral("abandoned"));
    QVERIFY(QDir().mkpath(dir));
    const auto make = [&dir](const char *name) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(name));
        return f.open(QIODevice::WriteOnly) && f.write("PK") == 2;
    };
    // An abandoned workbook: marked as an export's but unlocked.
    QVERIFY(make(".old.xlsx.kvnxlsx-dead"));
    // A live workbook, locked below as a running export would hold it.
    QVERIFY(make(".live.xlsx.kvnxlsx-live"));
    QVERIFY(make("notes.xlsx.kvnxlsx-kept")); // not one of ours: no leading dot
    const QByteArray live = QFile::encodeName(dir + QStringLiteral("/.live.xlsx.kvnxlsx-live"));
    const int liveFd = ::open(live.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(liveFd >= 0);
    // The lock lasts until liveFd is closed after the export.
    QCOMPARE(::flock(liveFd, LOCK_EX), 0); // as its export holds it

    const GeneratedGrid grid(100000, 4);
    const std::unique_ptr<tavolo::GridExport> job = tavolo::GridExport::excel(
        grid, dir + QStringLiteral("/out.xlsx"), QStringLiteral("Sheet1"), QString());
    // The first slice starts the export, which removes the unlocked file and creates its own
    // temporary workbook.
    QCOMPARE(job->writeSlice(1), tavolo::GridExport::Step::More);
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    const QStringList ours =
        names.filter(QRegularExpression(QStringLiteral("^\\.out\\.xlsx\\.kvnxlsx-")));
    QCOMPARE(ours.size(), 1);
    names.removeAll(ours.first());
    QCOMPARE(names, (QStringList{QStringLiteral(".live.xlsx.kvnxlsx-live"),
                                 QStringLiteral("notes.xlsx.kvnxlsx-kept")}));
    // The running export's file is locked, so that another export leaves it alone.
    const int ourFd = ::open(QFile::encodeName(dir + QLatin1Char('/') + ours.first()).constData(),
                             O_RDONLY | O_CLOEXEC);
    QVERIFY(ourFd >= 0);
    // LOCK_NB makes the attempt fail at once with -1 instead of waiting while the export holds the
    // lock.
    QCOMPARE(::flock(ourFd, LOCK_EX | LOCK_NB), -1);
    ::close(ourFd);

    // The workbook takes the name out.xlsx, and the live file is still locked until here.
    QCOMPARE(job->writeAll(), tavolo::GridExport::Step::Done);
    ::close(liveFd);
    // Names are listed sorted: the live file, the one without a leading dot, and the result.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral(".live.xlsx.kvnxlsx-live"),
                          QStringLiteral("notes.xlsx.kvnxlsx-kept"), QStringLiteral("out.xlsx")}));
}

void TestGridExport::largeGrid()
{
    // 1,000,000 rows of 8 columns in every format, in seconds; the .xls read back at its end.
    const GeneratedGrid grid(1000000, 8);
    struct Output
    {
        QString name;
        qint64 maxBytes;
    };
    // Upper bounds on the file size for each format.
    const Output outputs[] = {{QStringLiteral("large.xls"), 200'000'000},
                              {QStringLiteral("large.xlsx"), 200'000'000},
                              {QStringLiteral("large.html"), 400'000'000},
                              {QStringLiteral("large.xml"), 500'000'000}};
    for (const Output &o : outputs) {
        const QString path = file(o.name);
        QElapsedTimer timer;
        timer.start();
        QString error;
        bool ok = false;
        if (o.name.endsWith(u".html"))
            ok = tavolo::exportToHTML(grid, path, false, QString(), &error);
        else if (o.name.endsWith(u".xml"))
            ok = tavolo::exportToXML(grid, path, QStringLiteral("rows"), QStringLiteral("row"), 0,
                                     QString(), &error);
        else
            ok = tavolo::exportToExcel(grid, path, QStringLiteral("Big"), QString(), &error);
        QVERIFY2(ok, qPrintable(error));
        const qint64 ms = timer.elapsed();
        const qint64 size = QFileInfo(path).size();
        qInfo("%s: %lld ms, %lld bytes", qPrintable(o.name), ms, size);
        QVERIFY2(size < o.maxBytes, qPrintable(o.name));
    }

    // The XML streamed through libxml2: well-formed to the end, every row there.
    {
        ParseErrors errors;
        xmlTextReaderPtr reader = xmlReaderForFile(
            file(QStringLiteral("large.xml")).toLocal8Bit().constData(), nullptr, XML_PARSE_NONET);
        QVERIFY(reader);
        int records = 0;
        int status = 0;
        // xmlTextReaderRead returns 1 while nodes remain, 0 at the end and -1 on an error. Element
        // starts at depth 1 are the rows.
        while ((status = xmlTextReaderRead(reader)) == 1) {
            if (xmlTextReaderDepth(reader) == 1 &&
                xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT)
                ++records;
        }
        xmlFreeTextReader(reader);
        QCOMPARE(status, 0);
        QCOMPARE(errors.messages, QStringList());
        QCOMPARE(records, grid.dataRowCount());
    }

    const QString python = pythonWith(QStringLiteral("xlrd"));
    if (python.isEmpty())
        QSKIP("python3-xlrd is not installed");
    const QJsonObject last =
        runReader(python, XlrdLast, file(QStringLiteral("large.xls"))).toObject();
    // The ceiling of 1000000 / 65535, which is 16 sheets. The last sheet holds 1000000 - 15 *
    // 65535 = 16975 data rows plus the header.
    const int sheets = (1000000 + 65534) / 65535;
    const QJsonArray names = last.value(QLatin1String("names")).toArray();
    QCOMPARE(names.size(), sheets);
    QCOMPARE(names.last().toString(), QStringLiteral("Big (%1)").arg(sheets));
    QCOMPARE(last.value(QLatin1String("nrows")).toInt(), 1 + 1000000 - (sheets - 1) * 65535);
    // The last sheet's header row, and its last row, which is grid row 1000000.
    QCOMPARE(actualRow(last.value(QLatin1String("first")).toArray(), 8), expectedRow(grid, 0, {}));
    QCOMPARE(actualRow(last.value(QLatin1String("last")).toArray(), 8),
             expectedRow(grid, 1000000, {}));
}

QTEST_GUILESS_MAIN(TestGridExport)
#include "tst_gridexport.moc"
