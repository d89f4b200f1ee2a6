// The row formats of the text export, each file read back by a reader that is not ours: JSON by
// Python's json module, SQL statements by the sqlite3 shell; separated text byte for byte. Also
// the texts the selected cells are copied as.
#include "cellcopy.h"
#include "gridmodel.h"
#include "jsonformat.h"
#include "separatedformat.h"
#include "sqlinsertformat.h"
#include "textexport.h"

#include "kvnexternaltools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tavolo;

namespace {

// Numbers JSON and SQL read differently, quotes, a backslash, line breaks and control
// characters, non-ASCII text, NULL beside the text "NULL", and a value that would end its
// statement if it were not quoted.
const QString WeirdHeader = QStringLiteral("we\"ird`\\ col");
// A cell of the sample as UTF-8 text plus a NULL flag. A NULL is flagged rather than told by its
// text, so a cell with empty text and one that is NULL stay apart.
struct Cell
{
    const char *text;
    bool null = false;
};
// Empty text flagged as NULL. Row 5's name, {""}, is the empty string that must come out
// differently.
const Cell Null{"", true};
// Eight rows in the column order id, name, amount, note and the weird header, and fillSample marks
// id and amount numeric. The amount texts pick the edges: 2.5, -0.5 and 1e+20 are JSON numbers as
// they stand, while 007, n/a and .5 are not. 12345678901234567 needs more digits than a double
// holds exactly, so a reader that went through a double would show other digits.
const std::initializer_list<std::initializer_list<Cell>> Rows = {
    {{"1"}, {"it's"}, {"2.5"}, {"plain"}, {"a"}},
    {{"2"}, {"back\\slash \"dq\""}, {"-0.5"}, Null, {"b"}},
    {{"3"}, {"ñandú 漢字 😀"}, {"1e+20"}, {"NULL"}, {"c"}},
    {{"4"}, {"cr\r\nlf\ttab\x01"}, Null, {"'); DROP TABLE t; --"}, {"d"}},
    {{"5"}, {""}, {"007"}, {"x"}, {"e"}},
    {{"6"}, {"x"}, {"n/a"}, {"y"}, {"f"}},
    {{"7"}, {"x"}, {".5"}, {""}, {"g"}},
    {{"8"}, {"x"}, {"12345678901234567"}, {"z"}, {"h"}},
};

// Sets the model to exactly the given headers and rows. Columns are numbered from 1, row 0 carries
// the headers, and numeric holds 1-based column numbers. Data rows are appended with their texts
// and NULL flags side by side, and flushAppended is called once after the last one.
void fill(GridModel *model, const QStringList &headers, QList<int> numeric,
          std::initializer_list<std::initializer_list<Cell>> rows)
{
    model->setMaxCols(int(headers.size()));
    model->setMaxRows(0);
    for (int c = 1; c <= headers.size(); ++c)
        model->setText(c, 0, headers.at(c - 1));
    for (int c : numeric)
        model->setNumeric(c, true);
    for (const auto &row : rows) {
        QStringList texts;
        std::vector<bool> nulls;
        // Texts and flags are kept in two parallel lists, one entry per cell in order, which is
        // the shape appendRow takes.
        for (const Cell &cell : row) {
            texts.append(QString::fromUtf8(cell.text));
            nulls.push_back(cell.null);
        }
        model->appendRow(texts, nulls);
    }
    model->flushAppended();
}

// Columns 1 (id) and 3 (amount) are numeric. Note is text, so its "NULL" and "'); DROP TABLE t;
// --" must be written as strings in every format.
void fillSample(GridModel *model)
{
    fill(model,
         {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount"),
          QStringLiteral("note"), WeirdHeader},
         {1, 3}, Rows);
}

// True only when writeAll reports Step::Done, so any other step counts as a failed write. The
// format is handed over to the export, a temporary that lives just for this call.
bool write(const GridModel &model, const QString &path, std::unique_ptr<RowFormat> format)
{
    return TextExport(model, path, std::move(format)).writeAll() == TextExport::Step::Done;
}

// An unreadable file reads as empty, so the comparisons that follow fail instead of the test
// stopping.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs @p program; its standard output, or nothing (and a warning) when it fails.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments,
                              const QString &input = QString())
{
    QProcess p;
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    p.start(program, arguments);
    // Each failure counts the same: no finish within 60 s, a crash, or a non-zero exit code. The
    // tool's standard error goes to the log so the cause shows.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << program << "failed:" << p.readAllStandardError();
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

// Each object as a list of [key, Python type, value] in the file's order, keys that repeat
// included; numbers as Python writes them back, so their exact digits show.
const char JsonReader[] = R"(
import json, sys
with open(sys.argv[1], encoding='utf-8') as f:
    rows = json.load(f, object_pairs_hook=lambda pairs: pairs)
def shown(v):
    return v if v is None or isinstance(v, str) else repr(v)
print(json.dumps([[[k, type(v).__name__, shown(v)] for k, v in row] for row in rows]))
)";

// One entry as JsonReader prints it: the key, the Python type name, and the value. The value is a
// string for numbers because JsonReader passes them through repr.
QJsonArray triple(const QString &key, const char *type, const QJsonValue &value)
{
    return QJsonArray{key, QString::fromLatin1(type), value};
}

} // namespace

// Each test writes into m_dir and reads the file back with an outside tool, skipping itself when
// that tool is not found. The SQL tests need sqlite3 on the path, the JSON ones a python with
// json.
class tst_RowFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void jsonByPython();
    void jsonRepeatedHeaders();
    void sqlBySqlite_data();
    void sqlBySqlite();
    void quoteTableName_data();
    void quoteTableName();
    void separated_data();
    void separated();
    void copiedCells_data();
    void copiedCells();
    void copiedInsertsBySqlite();

private:
    QJsonArray readJson(const QString &path);
    // One temporary directory for all tests, so a later test overwrites a file of the same name.
    // QTemporaryDir removes the directory when the object goes.
    QTemporaryDir m_dir;
};

// Every test writes into m_dir, so a directory that could not be made fails here, before any of
// them runs.
void tst_RowFormats::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Runs JsonReader on the file and returns its rows. It gives an empty array when no python is
// found and a one-string array when the script fails, so a failed read never matches an expected
// result.
QJsonArray tst_RowFormats::readJson(const QString &path)
{
    const QString python = kvn::testing::pythonWith(QStringLiteral("json"));
    if (python.isEmpty())
        return {};
    const std::optional<QByteArray> out =
        run(python, {QStringLiteral("-c"), QString::fromUtf8(JsonReader), path});
    return out ? QJsonDocument::fromJson(*out).array() : QJsonArray{QStringLiteral("failed")};
}

void tst_RowFormats::jsonByPython()
{
    if (kvn::testing::pythonWith(QStringLiteral("json")).isEmpty())
        QSKIP("python3 is not installed");
    GridModel model;
    fillSample(&model);
    const QString path = m_dir.filePath(QStringLiteral("sample.json"));
    QVERIFY(write(model, path, std::make_unique<JsonFormat>()));

    // Numbers only where the column is numeric and the text is a JSON number as it stands.
    const QString id = QStringLiteral("id");
    const QString name = QStringLiteral("name");
    const QString amount = QStringLiteral("amount");
    const QString note = QStringLiteral("note");
    // A default QJsonValue is JSON null, which is how None comes back from JsonReader.
    const QJsonValue null;
    // Builds one expected row. id is numeric, so it is an int whose value is its digits as repr
    // gives them, and the weird-header column is always plain text.
    const auto row = [&](int n, const QJsonArray &nameCell, const QJsonArray &amountCell,
                         const QJsonArray &noteCell, const char *last) {
        return QJsonArray{triple(id, "int", QString::number(n)), nameCell, amountCell, noteCell,
                          triple(WeirdHeader, "str", QString::fromLatin1(last))};
    };
    // Worked through the amount column: 2.5 becomes the float 2.5 and 1e+20 the float whose repr
    // is 1e+20. 007 and .5 stay strings because JSON allows neither a leading zero nor a bare
    // point, and 12345678901234567 comes back as an int with all its digits. Note is not numeric,
    // so its text "NULL" stays a string while the flagged NULLs become None.
    const QJsonArray expected = {
        row(1, triple(name, "str", QStringLiteral("it's")),
            triple(amount, "float", QStringLiteral("2.5")),
            triple(note, "str", QStringLiteral("plain")), "a"),
        row(2, triple(name, "str", QStringLiteral("back\\slash \"dq\"")),
            triple(amount, "float", QStringLiteral("-0.5")), triple(note, "NoneType", null), "b"),
        row(3, triple(name, "str", QStringLiteral("ñandú 漢字 😀")),
            triple(amount, "float", QStringLiteral("1e+20")),
            triple(note, "str", QStringLiteral("NULL")), "c"),
        row(4, triple(name, "str", QStringLiteral("cr\r\nlf\ttab\x01")),
            triple(amount, "NoneType", null),
            triple(note, "str", QStringLiteral("'); DROP TABLE t; --")), "d"),
        row(5, triple(name, "str", QString()), triple(amount, "str", QStringLiteral("007")),
            triple(note, "str", QStringLiteral("x")), "e"),
        row(6, triple(name, "str", QStringLiteral("x")),
            triple(amount, "str", QStringLiteral("n/a")), triple(note, "str", QStringLiteral("y")),
            "f"),
        row(7, triple(name, "str", QStringLiteral("x")),
            triple(amount, "str", QStringLiteral(".5")), triple(note, "str", QString()), "g"),
        row(8, triple(name, "str", QStringLiteral("x")),
            triple(amount, "int", QStringLiteral("12345678901234567")),
            triple(note, "str", QStringLiteral("z")), "h"),
    };
    QCOMPARE(readJson(path), expected);
    // One row a line, LF only.
    QCOMPARE(readAll(path).count('\n'), 10);
    QVERIFY(!readAll(path).contains('\r'));
}

// A one-row model whose headers repeat, read back for the keys only; no column is numeric.
void tst_RowFormats::jsonRepeatedHeaders()
{
    if (kvn::testing::pythonWith(QStringLiteral("json")).isEmpty())
        QSKIP("python3 is not installed");
    // A join's two "id" columns, a column that already has the name the second would get, and
    // a header that needs escaping.
    GridModel model;
    fill(&model,
         {QStringLiteral("id"), QStringLiteral("id"), QStringLiteral("id_2"),
          QStringLiteral("tab\there"), QStringLiteral("id")},
         {}, {{{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}});
    const QString path = m_dir.filePath(QStringLiteral("repeated.json"));
    QVERIFY(write(model, path, std::make_unique<JsonFormat>()));
    QJsonArray keys;
    // Only the first row is read, and element 0 of each triple is the key as the file wrote it.
    for (const QJsonValue &entry : readJson(path).at(0).toArray())
        keys.append(entry.toArray().at(0));
    // Worked through: the first id keeps its name. The second would be id_2, but that header
    // exists, so it gets id_3, while id_2 stays as it is. The last id takes the next free suffix,
    // id_4, and the tab header comes back unchanged, so it was escaped and read.
    QCOMPARE(keys, (QJsonArray{QStringLiteral("id"), QStringLiteral("id_3"), QStringLiteral("id_2"),
                               QStringLiteral("tab\there"), QStringLiteral("id_4")}));
}

// Each row gives the identifier quote and a schema-qualified table name with a quote mark in it.
// The name holds a double quote for the first three rows and a backtick for the last, so in those
// rows the mark has to be doubled.
void tst_RowFormats::sqlBySqlite_data()
{
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("table");
    // sqlite3 takes each of these quotes; the table is named with its schema.
    QTest::newRow("double quotes") << "\""
                                   << "main.we\"ird tab";
    QTest::newRow("no quote of its own: double quotes") << " "
                                                        << "main.we\"ird tab";
    QTest::newRow("square brackets") << "["
                                     << "main.we\"ird tab";
    QTest::newRow("backticks") << "`"
                               << "main.we`ird tab";
}

void tst_RowFormats::sqlBySqlite()
{
    QFETCH(QString, quote);
    QFETCH(QString, table);
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        QSKIP("sqlite3 is not installed");
    GridModel model;
    fillSample(&model);
    const QString path = m_dir.filePath(QStringLiteral("sample.sql"));
    // The quoted name is what goes into every INSERT; an empty result would mean the name was
    // refused.
    const QString quotedTable = SqlInsertFormat::quoteTableName(table, quote);
    QVERIFY(!quotedTable.isEmpty());
    QVERIFY(write(model, path, std::make_unique<SqlInsertFormat>(quotedTable, quote)));
    const QByteArray statements = readAll(path);
    // One INSERT per sample row, and the last ends in ");" and LF; no statement ends in CR LF.
    QCOMPARE(statements.count("INSERT INTO "), 8);
    QVERIFY(statements.endsWith(");\n"));
    QVERIFY(!statements.contains(";\r\n"));

    // An empty table made here, and one a statement breaking out of its quotes would drop.
    const QString db =
        m_dir.filePath(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".db"));
    // A file per data row, removed first so that a leftover from an earlier run cannot already
    // hold the tables.
    QFile::remove(db);
    // The part after the first dot: for "main.we\"ird tab" it is we"ird tab, the name the CREATE
    // uses without the main schema.
    const QString tableName = table.section(u'.', 1);
    // Table t is made beside the target so that a statement breaking out of a literal would drop
    // it. In the target, each double quote in a name is doubled inside the double-quoted
    // identifier, and amount has NUMERIC affinity.
    const QString create =
        QStringLiteral("CREATE TABLE t (x); CREATE TABLE \"%1\" (id INTEGER, name TEXT, "
                       "amount NUMERIC, note TEXT, \"%2\" TEXT);")
            .arg(QString(tableName).replace(u'"', QStringLiteral("\"\"")),
                 QString(WeirdHeader).replace(u'"', QStringLiteral("\"\"")));
    QVERIFY(run(sqlite, {db, create}));
    // The statements go in as one argument: reading a file, the shell takes it line by line and
    // drops the CR of each CR LF, even one inside a literal (psql keeps it).
    QVERIFY(statements.contains("'cr\r\nlf"));
    // With -bail the shell stops at the first failing statement, so any statement sqlite3 rejects
    // makes the run fail.
    QVERIFY(run(sqlite, {QStringLiteral("-bail"), db, QString::fromUtf8(statements)}));

    // typeof(amount) shows the storage class each amount ended up with. -json prints an array of
    // objects keyed by these column names.
    const std::optional<QByteArray> out =
        run(sqlite,
            {QStringLiteral("-json"), db,
             QStringLiteral("SELECT id, name, typeof(amount) AS type, amount, note, \"%1\" AS w "
                            "FROM \"%2\" ORDER BY id")
                 .arg(QString(WeirdHeader).replace(u'"', QStringLiteral("\"\"")),
                      QString(tableName).replace(u'"', QStringLiteral("\"\"")))});
    QVERIFY(out);
    QJsonArray actual;
    // The objects are turned into arrays in a fixed column order, so the comparison does not
    // depend on key order.
    for (const QJsonValue &object : QJsonDocument::fromJson(*out).array()) {
        const QJsonObject o = object.toObject();
        actual.append(QJsonArray{o[QLatin1String("id")], o[QLatin1String("name")],
                                 o[QLatin1String("type")], o[QLatin1String("amount")],
                                 o[QLatin1String("note")], o[QLatin1String("w")]});
    }
    // Row 4's amount is NULL, so typeof gives null. Row 8's amount comes back as an exact 64-bit
    // integer, not rounded through a double.
    const QJsonValue null;
    // Numeric literals land as numbers (sqlite reads 007 and .5 as such), everything else as
    // the very text.
    const QJsonArray expected = {
        QJsonArray{1, QStringLiteral("it's"), QStringLiteral("real"), 2.5, QStringLiteral("plain"),
                   QStringLiteral("a")},
        QJsonArray{2, QStringLiteral("back\\slash \"dq\""), QStringLiteral("real"), -0.5, null,
                   QStringLiteral("b")},
        QJsonArray{3, QStringLiteral("ñandú 漢字 😀"), QStringLiteral("real"), 1e20,
                   QStringLiteral("NULL"), QStringLiteral("c")},
        QJsonArray{4, QStringLiteral("cr\r\nlf\ttab\x01"), QStringLiteral("null"), null,
                   QStringLiteral("'); DROP TABLE t; --"), QStringLiteral("d")},
        QJsonArray{5, QString(), QStringLiteral("integer"), 7, QStringLiteral("x"),
                   QStringLiteral("e")},
        QJsonArray{6, QStringLiteral("x"), QStringLiteral("text"), QStringLiteral("n/a"),
                   QStringLiteral("y"), QStringLiteral("f")},
        QJsonArray{7, QStringLiteral("x"), QStringLiteral("real"), 0.5, QString(),
                   QStringLiteral("g")},
        QJsonArray{8, QStringLiteral("x"), QStringLiteral("integer"), qint64(12345678901234567),
                   QStringLiteral("z"), QStringLiteral("h")},
    };
    QCOMPARE(actual, expected);
    // t still exists and is empty. Had row 4's note ended its literal, the DROP would have run and
    // this SELECT would fail, which value_or turns into "failed".
    QCOMPARE(run(sqlite, {db, QStringLiteral("SELECT count(*) FROM t")}).value_or("failed"),
             QByteArray("0\n"));
}

// The rows pin down these rules. Blanks around the name and around each dot go, a blank quote
// means double quotes, and dots split parts only outside quotes. Each part gets the chosen quote
// with its closing mark doubled, which is ] for brackets. A part already quoted keeps its
// contents, and with brackets a double-quoted part is still read as quoted and rewritten in
// brackets. An empty part, a dot at either end, an unclosed quote, text after a closing quote, an
// empty quoted part or a blank name are refused.
void tst_RowFormats::quoteTableName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("quoted"); // empty: refused

    QTest::newRow("plain") << "people"
                           << "\""
                           << "\"people\"";
    QTest::newRow("blanks around go") << "  people  "
                                      << "\""
                                      << "\"people\"";
    QTest::newRow("blank quote: double quotes") << "people"
                                                << " "
                                                << "\"people\"";
    QTest::newRow("schema and table") << "public.people"
                                      << "\""
                                      << "\"public\".\"people\"";
    QTest::newRow("catalogue too, blanks at the dots") << "db . dbo . people"
                                                       << "\""
                                                       << "\"db\".\"dbo\".\"people\"";
    QTest::newRow("quote inside doubled") << "we\"ird"
                                          << "\""
                                          << "\"we\"\"ird\"";
    QTest::newRow("quoted part keeps its dot and blanks") << "\" my.table \""
                                                          << "\""
                                                          << "\" my.table \"";
    QTest::newRow("quoted part's doubled quote") << "\"a\"\"b\".c"
                                                 << "\""
                                                 << "\"a\"\"b\".\"c\"";
    QTest::newRow("brackets: closing one doubled") << "dbo.my]tab"
                                                   << "["
                                                   << "[dbo].[my]]tab]";
    QTest::newRow("brackets: a bracketed part") << "[my.tab]"
                                                << "["
                                                << "[my.tab]";
    QTest::newRow("brackets: double quotes still delimit") << "\"x.y\""
                                                           << "["
                                                           << "[x.y]";
    QTest::newRow("backticks doubled") << "a`b"
                                       << "`"
                                       << "`a``b`";
    QTest::newRow("empty part") << "a..b"
                                << "\""
                                << "";
    QTest::newRow("leading dot") << ".t"
                                 << "\""
                                 << "";
    QTest::newRow("trailing dot") << "t."
                                  << "\""
                                  << "";
    QTest::newRow("quote not closed") << "\"open"
                                      << "\""
                                      << "";
    QTest::newRow("text after the closing quote") << "\"x\"y"
                                                  << "\""
                                                  << "";
    QTest::newRow("empty quoted part") << "\"\".t"
                                       << "\""
                                       << "";
    QTest::newRow("nothing") << "  "
                             << "\""
                             << "";
}

// A static call on the typed text alone, with no connection involved.
void tst_RowFormats::quoteTableName()
{
    QFETCH(QString, typed);
    QFETCH(QString, quote);
    QFETCH(QString, quoted);
    QCOMPARE(SqlInsertFormat::quoteTableName(typed, quote), quoted);
}

// The expected bytes are a header line and then two rows, every line ending in CR LF. A field is
// quoted only where it holds the separator itself: "1,5" only under a comma, "p|q" only under a
// bar, and § only under §. With nullsEmpty the NULL and row 2's empty string both become empty
// fields. Otherwise NULL is the text NULL, which the U separator forces into quotes.
void tst_RowFormats::separated_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("nullsEmpty");
    QTest::addColumn<QByteArray>("bytes");
    // Values holding ",", "|" and "§": each quoted only where it is the separator.
    QTest::newRow("semicolon, NULL as text")
        << ";" << false << QByteArray("a;b;c\r\n1,5;NULL;p|q\r\n\xC2\xA7;;x\r\n");
    QTest::newRow("comma, NULL as an empty field")
        << "," << true << QByteArray("a,b,c\r\n\"1,5\",,p|q\r\n\xC2\xA7,,x\r\n");
    QTest::newRow("other: bar") << "|" << false
                                << QByteArray("a|b|c\r\n1,5|NULL|\"p|q\"\r\n\xC2\xA7||x\r\n");
    QTest::newRow("other: non-ASCII, in UTF-8")
        << "§" << true
        << QByteArray("a\xC2\xA7"
                      "b\xC2\xA7"
                      "c\r\n1,5\xC2\xA7\xC2\xA7p|q\r\n\"\xC2\xA7\"\xC2\xA7"
                      "\xC2\xA7x\r\n");
    QTest::newRow("tab, NULL as an empty field")
        << "\t" << true << QByteArray("a\tb\tc\r\n1,5\t\tp|q\r\n\xC2\xA7\t\tx\r\n");
    QTest::newRow("a letter of NULL as separator quotes it")
        << "U" << false
        << QByteArray("a"
                      "U"
                      "b"
                      "U"
                      "c\r\n1,5U\"NULL\"Up|q\r\n\xC2\xA7UUx\r\n");
}

void tst_RowFormats::separated()
{
    QFETCH(QString, separator);
    QFETCH(bool, nullsEmpty);
    QFETCH(QByteArray, bytes);
    GridModel model;
    fill(&model, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {},
         {{{"1,5"}, Null, {"p|q"}}, {{"§"}, {""}, {"x"}}});
    const QString path = m_dir.filePath(QStringLiteral("separated.txt"));
    // Only the first character of the separator string is used, and every data row has one.
    QVERIFY(write(model, path, std::make_unique<SeparatedFormat>(separator.front(), nullsEmpty)));
    QCOMPARE(readAll(path), bytes);
}

// Rows and columns are the model's 1-based data numbers, so row 1 ("skipped") and column 2 ("-")
// are left out. Copied text ends lines with LF only. TSV and CSV quote a field holding their
// separator, a quote or a line break, and double its quotes. Plain TSV has no header line while
// CSV has one, and nullsEmpty turns NULL into an empty field. Markdown aligns the numeric column n
// right with ---:, writes the line break as <br>, escapes the pipe and leaves the quotes and the
// tab as they are.
void tst_RowFormats::copiedCells_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("nullsEmpty");
    QTest::addColumn<QString>("text");
    // Rows 2 and 3, columns 3 then 1 (as selected, not as stored): a NULL, a numeric column,
    // and values that hold each format's separator, quotes, a pipe and a line break.
    QTest::newRow("TSV") << int(CopyFormat::Tsv) << false
                         << QStringLiteral("NULL\t\"tab\tin\"\n\"2\n\"\"x\"\"\"\tp|q\n");
    QTest::newRow("TSV with headers, NULL empty")
        << int(CopyFormat::TsvWithHeaders) << true
        << QStringLiteral("n\ta b\n\t\"tab\tin\"\n\"2\n\"\"x\"\"\"\tp|q\n");
    QTest::newRow("CSV") << int(CopyFormat::Csv) << false
                         << QStringLiteral("n,a b\nNULL,tab\tin\n\"2\n\"\"x\"\"\",p|q\n");
    QTest::newRow("Markdown") << int(CopyFormat::Markdown) << false
                              << QStringLiteral("| n | a b |\n| ---: | --- |\n| NULL | tab\tin |\n"
                                                "| 2<br>\"x\" | p\\|q |\n");
}

// Column 3, headed n, is the numeric one. The first row and the middle column hold text that no
// case should show.
void tst_RowFormats::copiedCells()
{
    QFETCH(int, format);
    QFETCH(bool, nullsEmpty);
    QFETCH(QString, text);
    GridModel model;
    fill(&model, {QStringLiteral("a b"), QStringLiteral("c"), QStringLiteral("n")}, {3},
         {{{"skipped"}, {"-"}, {"1"}}, {{"tab\tin"}, {"-"}, Null}, {{"p|q"}, {"-"}, {"2\n\"x\""}}});
    CopyOptions options;
    options.nullsEmpty = nullsEmpty;
    QCOMPARE(copyCellsText(model, {2, 3}, {3, 1}, CopyFormat(format), options), text);
}

void tst_RowFormats::copiedInsertsBySqlite()
{
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        QSKIP("sqlite3 is not installed");
    GridModel model;
    fillSample(&model);
    CopyOptions options;
    options.identifierQuote = QStringLiteral("\"");
    // The name co"py comes back with its inner quote doubled, "co""py", as the count below
    // expects.
    options.insertTable =
        SqlInsertFormat::quoteTableName(QStringLiteral("co\"py"), QStringLiteral("\""));
    // Rows 4, 2 and 3 of columns id, name, amount and note: quotes, NULLs, text that would end
    // the statement, numbers.
    const QString statements =
        copyCellsText(model, {4, 2, 3}, {1, 2, 3, 4}, CopyFormat::Insert, options);
    // One statement per selected row, each naming the four selected columns by their quoted
    // headers.
    QCOMPARE(statements.count(QStringLiteral("INSERT INTO \"co\"\"py\" (\"id\", \"name\", "
                                             "\"amount\", \"note\") VALUES (")),
             3);
    const QString db = m_dir.filePath(QStringLiteral("copy.db"));
    QFile::remove(db);
    // Table t, as in sqlBySqlite, is what a statement breaking out of a literal would drop.
    QVERIFY(run(sqlite, {db, QStringLiteral("CREATE TABLE t (x); CREATE TABLE \"co\"\"py\" (id "
                                            "INTEGER, name TEXT, amount NUMERIC, note TEXT);")}));
    QVERIFY(run(sqlite, {QStringLiteral("-bail"), db, statements}));
    // Ordered by rowid, that is, by insertion. The expected rows 4, 2, 3 show that the statements
    // keep the selection's row order, not the model's.
    const std::optional<QByteArray> out =
        run(sqlite, {QStringLiteral("-json"), db,
                     QStringLiteral("SELECT id, name, amount, note FROM \"co\"\"py\" ORDER BY "
                                    "rowid")});
    QVERIFY(out);
    const QJsonValue null;
    const QJsonArray expected = {
        QJsonArray{4, QStringLiteral("cr\r\nlf\ttab\x01"), null,
                   QStringLiteral("'); DROP TABLE t; --")},
        QJsonArray{2, QStringLiteral("back\\slash \"dq\""), -0.5, null},
        QJsonArray{3, QStringLiteral("ñandú 漢字 😀"), 1e20, QStringLiteral("NULL")},
    };
    QJsonArray actual;
    for (const QJsonValue &object : QJsonDocument::fromJson(*out).array()) {
        const QJsonObject o = object.toObject();
        actual.append(QJsonArray{o[QLatin1String("id")], o[QLatin1String("name")],
                                 o[QLatin1String("amount")], o[QLatin1String("note")]});
    }
    QCOMPARE(actual, expected);
    // t still exists and is empty, so no copied value ended its literal.
    QCOMPARE(run(sqlite, {db, QStringLiteral("SELECT count(*) FROM t")}).value_or("failed"),
             QByteArray("0\n"));
}

QTEST_GUILESS_MAIN(tst_RowFormats)
#include "tst_rowformats.moc"
