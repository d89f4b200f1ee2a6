/*
 * Qt Test suite that drives the grid control and its model from outside. It covers data-row
 * counting, tab-separated block text, block selection, row deletion, sorting with NULLs last, bulk
 * appends that views see only after a flush, blocks filled on another thread, large edits and
 * compaction, printing and exports, alignment and mouse signals, and how NULL cells are drawn. Two
 * helpers load a Grid from header and row text and read a column back, using "\\N" for NULL both
 * ways, so expected results can be written as plain string lists. Data cells are addressed by
 * 1-based column and row, with row 0 holding the headers. Each slot builds its own Grid or
 * GridModel, and the data-driven slots take their cases from the matching _data function.
 */
#include "grid.h"
#include "gridblock.h"
#include "griddata.h"
#include "gridmodel.h"
#include "gridpreview.h"
#include "gridprinter.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <thread>

#include <QSignalSpy>
#include <QTest>

using namespace tavolo;

namespace {

// Decodes each literal as UTF-8, so expected lists containing "é" compare correctly against
// QString values.
QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

// Fills a grid of @p cols columns from rows of text ("\\N" stands for NULL).
void fill(Grid &grid, const QStringList &headers, const QList<QStringList> &rows)
{
    // The size is set before any text is written: the column count comes from the headers and the
    // row count from the rows, so every SetText below lands inside the grid.
    grid.setMaxCols(int(headers.size()));
    grid.setMaxRows(int(rows.size()));
    for (int c = 1; c <= headers.size(); ++c)
        grid.SetText(c, 0, headers.at(c - 1));
    for (int r = 1; r <= rows.size(); ++r) {
        for (int c = 1; c <= headers.size(); ++c) {
            // QList::value returns an empty string past the end, so a row shorter than the headers
            // leaves its trailing cells empty instead of failing.
            const QString cell = rows.at(r - 1).value(c - 1);
            // Only the exact text backslash-N becomes a NULL through the model; any other text,
            // including "NULL", is stored as text.
            if (cell == QLatin1String("\\N"))
                grid.gridModel()->setNull(c, r);
            else
                grid.SetText(c, r, cell);
        }
    }
}

// Reads data rows 1 to MaxRows of one column and writes "\\N" for NULL cells, matching fill's
// notation so sort results compare directly against the expected lists.
QStringList column(const Grid &grid, int col)
{
    QStringList out;
    for (int r = 1; r <= grid.MaxRows(); ++r)
        out.append(grid.gridModel()->isNull(col, r) ? QStringLiteral("\\N") : grid.GetText(col, r));
    return out;
}

} // namespace

class tst_GridModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizesAndDataRows();
    void blockText_data();
    void blockText();
    void selection();
    void deleteRows();
    void sort_data();
    void sort();
    void bulkAppendShowsOnFlush();
    void blocksBuiltElsewhere_data();
    void blocksBuiltElsewhere();
    void editsAndCompaction();
    void printActionAndPreviewHandle();
    void printWithoutRangePrintsEveryPage();
    void alignmentAndClicks();
    void nullDrawnApartFromText_data();
    void nullDrawnApartFromText();
};

void tst_GridModel::sizesAndDataRows()
{
    Grid grid;
    QCOMPARE(grid.MaxRows(), 1);
    QCOMPARE(grid.MaxCols(), 1);
    QCOMPARE(grid.DataRowCnt(), 0);
    grid.setMaxCols(3);
    grid.setMaxRows(100);
    grid.SetText(2, 0, QStringLiteral("name")); // header only: no data row
    QCOMPARE(grid.DataRowCnt(), 0);
    grid.SetText(2, 5, QStringLiteral("x"));
    grid.SetText(3, 7, QStringLiteral("y"));
    // Row 7 is the last row holding text, so the count is 7 even though rows 1 to 4 and row 6 are
    // empty.
    QCOMPARE(grid.DataRowCnt(), 7);
    grid.SetText(3, 7, QString());
    // Clearing row 7's only text drops the count back to the next filled row, which is 5.
    QCOMPARE(grid.DataRowCnt(), 5);
    grid.setMaxRows(4); // drops rows 5 and beyond
    // Shrinking to 4 rows discards the text in row 5, so no filled data row remains.
    QCOMPARE(grid.DataRowCnt(), 0);
    grid.setMaxRows(10);
    QCOMPARE(grid.GetText(2, 5), QString()); // dropped rows come back empty
    // setCol and setRow choose the current cell that setText writes to. Here that is column 2's
    // header, which contents().headerText also reports.
    grid.setCol(2);
    grid.setRow(0);
    grid.setText(QStringLiteral("renamed"));
    QCOMPARE(grid.GetText(2, 0), QStringLiteral("renamed"));
    QCOMPARE(grid.contents().headerText(2), QStringLiteral("renamed"));
    grid.setMaxCols(1);
    // Dropping to one column discards column 2, including its header.
    QCOMPARE(grid.GetText(2, 0), QString());
}

void tst_GridModel::blockText_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("col2");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("row2");
    QTest::addColumn<QString>("clip");
    QTest::newRow("one cell") << 2 << 2 << 1 << 1 << "b1\n";
    QTest::newRow("all columns of rows 1-2") << -1 << 0 << 1 << 2 << "a1\tb1\tc1\na2\tb2\tc2\n";
    // Row 0 is the header row, so rows 0 to 0 across columns 2 and 3 give the header texts B and
    // C.
    QTest::newRow("header row with two columns") << 2 << 3 << 0 << 0 << "B\tC\n";
    QTest::newRow("all rows of column 1") << 1 << 1 << -1 << 0 << "a1\na2\na3\n";
    // With col and row both at 3, second bounds of -1 yield only the single cell c3.
    QTest::newRow("second bounds -1") << 3 << -1 << 3 << -1 << "c3\n";
}

void tst_GridModel::blockText()
{
    QFETCH(int, col);
    QFETCH(int, col2);
    QFETCH(int, row);
    QFETCH(int, row2);
    QFETCH(QString, clip);
    Grid grid;
    fill(grid, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
         {{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1")},
          {QStringLiteral("a2"), QStringLiteral("b2"), QStringLiteral("c2")},
          {QStringLiteral("a3"), QStringLiteral("b3"), QStringLiteral("c3")}});
    grid.setCol(col);
    grid.setCol2(col2);
    grid.setRow(row);
    grid.setRow2(row2);
    // Clip reads the block set by the four bounds directly. Cells are tab-separated and every line
    // ends in a newline.
    QCOMPARE(grid.Clip(), clip);
}

void tst_GridModel::selection()
{
    Grid grid;
    QList<QStringList> rows;
    for (int r = 1; r <= 40; ++r)
        rows.append({QString::number(r), QStringLiteral("x"), QStringLiteral("y")});
    fill(grid, {QStringLiteral("n"), QStringLiteral("x"), QStringLiteral("y")}, rows);
    QVERIFY(!grid.IsBlockSelected());
    grid.setCol(1);
    grid.setCol2(3);
    grid.setRow(-1);
    grid.setRow2(-1);
    // Action returns true for the action codes it handles, and ActionSelectBlock selects the
    // bounds set just before it.
    QVERIFY(grid.Action(Grid::ActionSelectBlock));
    QVERIFY(grid.IsBlockSelected());
    // A selection over all rows reports its row bounds as -1, while the view's selection still
    // spans all 3 columns.
    QCOMPARE(grid.SelBlockRow(), -1);
    QCOMPARE(grid.SelBlockRow2(), -1);
    QCOMPARE(grid.selectionModel()->selection().constFirst().width(), 3);
    QVERIFY(grid.Action(Grid::ActionDeselectBlock));
    QVERIFY(!grid.IsBlockSelected());
    grid.setRow(3);
    grid.setRow2(5);
    grid.Action(Grid::ActionSelectBlock);
    QCOMPARE(grid.SelBlockRow(), 3);
    QCOMPARE(grid.SelBlockRow2(), 5);
    // An action code the grid does not handle returns false.
    QVERIFY(!grid.Action(99));
}

void tst_GridModel::deleteRows()
{
    Grid grid;
    QList<QStringList> rows;
    for (int r = 1; r <= 10; ++r)
        rows.append({QString::number(r)});
    fill(grid, {QStringLiteral("n")}, rows);
    // Bottom-up, one row at a time, as the row commands do.
    for (int r = 5; r >= 3; --r) {
        // Going bottom-up means deleting row 5 first leaves rows 3 and 4 at their numbers.
        // Removing 3 to 5 leaves 1, 2 and 6 to 10, which is 7 rows.
        grid.setRow(r);
        grid.setRow2(r);
        // Each deletion is wrapped in block mode, switched on before the action and off after it.
        grid.setBlockMode(true);
        grid.Action(Grid::ActionDeleteRow);
        grid.setBlockMode(false);
    }
    QCOMPARE(grid.DataRowCnt(), 7);
    QCOMPARE(column(grid, 1), (list({"1", "2", "6", "7", "8", "9", "10"})));
    grid.setRow(1);
    grid.setRow2(7);
    grid.setBlockMode(true);
    grid.Action(Grid::ActionDeleteRow);
    QCOMPARE(grid.DataRowCnt(), 0);
    // Deleting every data row leaves MaxRows at 0, whereas a new grid starts at 1.
    QCOMPARE(grid.MaxRows(), 0);
}

void tst_GridModel::sort_data()
{
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("sorted");

    // The numeric case mixes a NULL, a non-number, an exponent and a duplicate 9.
    const QStringList numbers = list({"10", "\\N", "-2.5", "9", "1e3", "abc", "9"});
    // Numbers sort by value, so 1e3 (1000) comes after 10. The non-number abc follows every
    // number, and the NULL comes last.
    QTest::newRow("numbers ascending, NULL last")
        << true << 1 << numbers << list({"-2.5", "9", "9", "10", "1e3", "abc", "\\N"});
    // Descending reverses the numbers and moves abc to the front, but the NULL stays at the end.
    QTest::newRow("numbers descending, NULL still last")
        << true << 2 << numbers << list({"abc", "1e3", "10", "9", "9", "-2.5", "\\N"});
    // Collation groups letters before case and accent, so "a" and "A" sit together and "Z" comes
    // last, whereas code order would put "Z" before "a".
    QTest::newRow("text by collation, not by code")
        << false << 1 << list({"b", "\\N", "Z", "a", "é", "A"})
        << list({"a", "A", "b", "é", "Z", "\\N"});
    QTest::newRow("text descending")
        << false << 2 << list({"b", "\\N", "c", "a"}) << list({"c", "b", "a", "\\N"});
    // Compared as text, one character at a time: "10" comes before "100", and both come before
    // "9".
    QTest::newRow("numbers as text when the column is not numeric")
        << false << 1 << list({"10", "9", "100"}) << list({"10", "100", "9"});
}

void tst_GridModel::sort()
{
    QFETCH(bool, numeric);
    QFETCH(int, order);
    QFETCH(QStringList, values);
    QFETCH(QStringList, sorted);
    // The default locale is fixed to US English, so the collation order the text cases expect does
    // not vary with the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Grid grid;
    QList<QStringList> rows;
    for (int i = 0; i < values.size(); ++i)
        rows.append({QString::number(i + 1), values.at(i)});
    fill(grid, {QStringLiteral("pos"), QStringLiteral("value")}, rows);
    grid.gridModel()->setNumeric(2, numeric);
    grid.setCol(1);
    grid.setCol2(2);
    grid.setRow(0);
    // The block runs from header row 0 to the last data row, yet the header stays in place, as
    // checked below.
    grid.setRow2(grid.DataRowCnt());
    grid.setSortBy(0);
    // Sort key 1 is column 2. Order 1 means ascending and 2 means descending, as in sort_data.
    grid.setSortKey(1, 2);
    grid.setSortKeyOrder(1, order);
    QVERIFY(grid.Action(Grid::ActionSort));
    QCOMPARE(column(grid, 2), sorted);
    QCOMPARE(grid.GetText(2, 0), QStringLiteral("value")); // header row kept
    // Rows move whole, and equal keys keep their order (stable).
    for (int r = 1; r <= grid.MaxRows(); ++r) {
        // Each sorted row's value must equal the value that originally stood at the position
        // recorded beside it.
        const int original = grid.GetText(1, r).toInt();
        QCOMPARE(grid.gridModel()->isNull(2, r) ? QStringLiteral("\\N") : grid.GetText(2, r),
                 values.at(original - 1));
    }
}

void tst_GridModel::bulkAppendShowsOnFlush()
{
    GridModel model;
    model.setMaxCols(2);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Every third row (i divisible by 3) gets an empty text flagged as NULL; the others get "t"
    // followed by the number.
    for (int i = 1; i <= 2500; ++i)
        model.appendRow({QString::number(i), i % 3 ? QStringLiteral("t%1").arg(i) : QString()},
                        {false, i % 3 == 0});
    // maxRows counts appended rows immediately, but rowCount stays 0 until flushAppended announces
    // all 2500 rows with a single rowsInserted signal.
    QCOMPARE(model.rowCount(), 0); // views learn of the rows in one go
    QCOMPARE(model.maxRows(), 2500);
    model.flushAppended();
    QCOMPARE(model.rowCount(), 2500);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.DataRowCnt(), 2500);
    QCOMPARE(model.text(2, 1001), QStringLiteral("t1001"));
    // Row 3 is a NULL row, while row 4 (4 % 3 == 1) holds "t4".
    QVERIFY(model.isNull(2, 3));
    QVERIFY(!model.isNull(2, 4));
    // The view index is 0-based, so index(0, 0) is data row 1, column 1.
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("1"));
}

void tst_GridModel::blocksBuiltElsewhere_data()
{
    QTest::addColumn<int>("before"); // rows appended one by one first
    QTest::addColumn<QList<int>>("blocks");
    // Storage blocks hold 1,024 rows: blocks that start on one, inside one, are shorter than
    // what is left of one, or are laid out for another start (taken by copying).
    QTest::newRow("aligned whole blocks") << 0 << QList<int>{2048, 1024, 5};
    QTest::newRow("after rows that end inside a block") << 1000 << QList<int>{30, 3000, 1};
    // After 1023 rows, one slot remains in the first block. The empty block adds nothing, and the
    // single row that follows fills that slot.
    QTest::newRow("empty block, then one more row") << 1023 << QList<int>{0, 1};
    // -100 means a 100-row block laid out for a start one row past the model's end: after 7 rows,
    // it starts at 8.
    QTest::newRow("laid out for another start") << 7 << QList<int>{-100};
}

// Blocks filled on another thread give the model the same rows, texts and NULLs as appending
// row by row, whether their storage is taken whole or copied.
void tst_GridModel::blocksBuiltElsewhere()
{
    QFETCH(int, before);
    QFETCH(QList<int>, blocks);
    // The text is row*10+col, repeated row % 5 times in column 2. Row 3, column 2 gives "323232",
    // and every fifth row gets an empty text there.
    const auto cell = [](int row, int col) {
        return QByteArray::number(row * 10 + col).repeated(col == 2 ? row % 5 : 1);
    };
    // The middle column (index 1) is NULL on every seventh row.
    const auto isNull = [](int row, int col) { return col == 1 && row % 7 == 0; };
    const auto rowOf = [&](int row, std::vector<QByteArray> *texts, bool *nulls) {
        for (int c = 0; c < 3; ++c) {
            (*texts)[size_t(c)] = isNull(row, c) ? QByteArray() : cell(row, c);
            nulls[c] = isNull(row, c);
        }
    };
    GridModel byRows;
    GridModel byBlocks;
    for (GridModel *model : {&byRows, &byBlocks}) {
        model->setMaxCols(3);
        model->setMaxRows(0);
    }
    // The views point into texts, so next() re-points them after every rowOf, because each row
    // assigns new byte arrays.
    std::vector<QByteArray> texts(3);
    std::vector<QByteArrayView> views(3);
    bool nulls[3];
    int row = 0;
    const auto next = [&] {
        rowOf(++row, &texts, nulls);
        for (int c = 0; c < 3; ++c)
            views[size_t(c)] = texts[size_t(c)];
    };
    // Both models receive the same leading rows one at a time.
    for (int i = 0; i < before; ++i) {
        next();
        byRows.appendRowUtf8(views.data(), nulls, 3);
        byBlocks.appendRowUtf8(views.data(), nulls, 3);
    }
    for (int size : std::as_const(blocks)) {
        // A negative size: a block laid out for a start one row later than the model's.
        const quint32 start = byBlocks.physicalRowCount() + (size < 0 ? 1 : 0);
        size = std::abs(size);
        GridBlock block(3, start);
        const int first = row;
        // The worker thread fills the block with the same rows the main thread appends next, using
        // its own buffers. join() finishes the filling before the model receives the block.
        std::thread maker([&] {
            std::vector<QByteArray> t(3);
            std::vector<QByteArrayView> v(3);
            bool n[3];
            for (int r = first + 1; r <= first + size; ++r) {
                rowOf(r, &t, n);
                for (int c = 0; c < 3; ++c)
                    v[size_t(c)] = t[size_t(c)];
                block.appendRow(v.data(), n);
            }
        });
        maker.join();
        for (int i = 0; i < size; ++i) {
            next();
            byRows.appendRowUtf8(views.data(), nulls, 3);
        }
        // The block is moved into the model, and its row count must then match the row-by-row
        // model.
        byBlocks.appendBlock(std::move(block));
        QCOMPARE(byBlocks.maxRows(), byRows.maxRows());
    }
    QCOMPARE(byBlocks.DataRowCnt(), byRows.DataRowCnt());
    for (int r = 1; r <= byRows.maxRows(); ++r) {
        for (int c = 1; c <= 3; ++c) {
            // Every cell's text and NULL flag must match; the first mismatch is reported with its
            // row and column.
            if (byBlocks.text(c, r) != byRows.text(c, r) ||
                byBlocks.isNull(c, r) != byRows.isNull(c, r)) {
                QFAIL(qPrintable(QStringLiteral("row %1 column %2: %3 / %4")
                                     .arg(r)
                                     .arg(c)
                                     .arg(byBlocks.text(c, r), byRows.text(c, r))));
            }
        }
    }
    // Neither model has been flushed yet, so the flush announces every block-built row in one
    // signal, or none if there are no rows.
    QSignalSpy inserted(&byBlocks, &QAbstractItemModel::rowsInserted);
    byBlocks.flushAppended();
    QCOMPARE(byBlocks.rowCount(), byRows.maxRows());
    QCOMPARE(inserted.size(), byRows.maxRows() > 0 ? 1 : 0);
}

void tst_GridModel::editsAndCompaction()
{
    GridModel model;
    model.setMaxCols(1);
    for (int i = 1; i <= 10000; ++i)
        model.appendRow({QString::number(i)});
    // An edit inside a block, growing it past 64 KiB, keeps its neighbours.
    model.setText(1, 500, QString(70000, QLatin1Char('x')));
    // The neighbouring rows 499 and 501 still read their original numbers.
    QCOMPARE(model.text(1, 499), QStringLiteral("499"));
    QCOMPARE(model.text(1, 500).size(), 70000);
    QCOMPARE(model.text(1, 501), QStringLiteral("501"));
    // Shrinking the same cell back must leave row 501 intact as well.
    model.setText(1, 500, QStringLiteral("short"));
    QCOMPARE(model.text(1, 501), QStringLiteral("501"));
    // Deleting most rows compacts the storage; what is left reads the same.
    model.deleteRows(1, 8000);
    QCOMPARE(model.maxRows(), 2000);
    // After rows 1 to 8000 are deleted, old row 8001 becomes row 1 and old row 10000 becomes row
    // 2000.
    QCOMPARE(model.text(1, 1), QStringLiteral("8001"));
    QCOMPARE(model.text(1, 2000), QStringLiteral("10000"));
    model.setText(1, 2000, QStringLiteral("end"));
    QCOMPARE(model.text(1, 1999), QStringLiteral("9999"));
}

void tst_GridModel::printActionAndPreviewHandle()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    // The handle is kept outside the scope so it can be queried after the grid is destroyed.
    quintptr handle = 0;
    {
        Grid grid;
        fill(grid, list({"id", "name"}), {list({"1", "uno"}), list({"2", "dos"})});
        // While the grid lives, the preview registry maps its handle to its contents.
        QCOMPARE(GridPreview::registeredGrid(grid.hwnd()), &grid.contents());
        // Print settings can be set through dynamic properties and are read back through
        // printSettings.
        grid.setProperty("PrintHeader", QStringLiteral("Customers"));
        grid.setProperty("PrintOrientation", 2);
        QCOMPARE(grid.printSettings().header, QStringLiteral("Customers"));
        QCOMPARE(grid.printSettings().orientation, 2);
        QVERIFY2(grid.print(pdf), qPrintable(grid.printError()));
        QVERIFY(grid.ExportToHTML(dir.filePath(QStringLiteral("grid.html")), false, QString()));
        // Exporting into a folder that does not exist fails and sets exportError, yet still writes
        // the log file named by the last argument.
        QVERIFY(!grid.ExportToXML(dir.filePath(QStringLiteral("no/such/folder/grid.xml")),
                                  QStringLiteral("root"), QStringLiteral("row"), 0,
                                  dir.filePath(QStringLiteral("LOGFILE.TXT"))));
        QVERIFY(!grid.exportError().isEmpty());
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("LOGFILE.TXT"))));
        QVERIFY(QFileInfo(pdf).size() > 0);
        handle = grid.hwnd();
    }
    // A destroyed grid is no longer found by its handle.
    // (The exports themselves are tested with real readers in tst_gridexport.)
    QCOMPARE(GridPreview::registeredGrid(handle), nullptr);
}

// Print settings left as they are print the whole grid (read back by pdfinfo).
void tst_GridModel::printWithoutRangePrintsEveryPage()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("all.pdf"));
    Grid grid;
    QList<QStringList> rows;
    // 300 rows are more than one printed page holds, so a correct print has several pages.
    for (int r = 1; r <= 300; ++r)
        rows.append({QString::number(r), QStringLiteral("row %1").arg(r)});
    fill(grid, list({"id", "name"}), rows);
    QVERIFY2(grid.print(pdf), qPrintable(grid.printError()));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // If pdfinfo cannot run or exits with an error, the test is skipped rather than failed.
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        QSKIP("pdfinfo (poppler-utils) is not installed");
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
            .match(QString::fromUtf8(info.readAllStandardOutput()));
    QVERIFY(pages.hasMatch());
    // A page count above 1 shows that printing did not stop after the first page.
    QVERIFY2(pages.captured(1).toInt() > 1, qPrintable(pages.captured(1)));
}

void tst_GridModel::alignmentAndClicks()
{
    Grid grid;
    fill(grid, list({"id", "name"}), {list({"1", "uno"}), list({"2", "dos"})});
    grid.resize(400, 200);
    grid.show();
    // Mouse events need a shown, exposed window whose cells have real positions.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Static text, right-aligned, centred vertically: the numeric columns of a result.
    grid.setCol(1);
    grid.setCol2(1);
    grid.setRow(-1);
    grid.setCellType(5);
    grid.setTypeHAlign(1);
    grid.setTypeVAlign(2);
    // Reads TextAlignmentRole through a 0-based model index: (0, 0) is grid column 1, row 1.
    const auto alignment = [&grid](int row, int col) {
        return Qt::Alignment(grid.model()->index(row, col).data(Qt::TextAlignmentRole).toInt());
    };
    QCOMPARE(alignment(0, 0), Qt::AlignRight | Qt::AlignVCenter);
    // Column 2 was not given the type, so its text stays left-aligned.
    QCOMPARE(alignment(1, 1) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    QSignalSpy clicks(&grid, &Grid::Click);
    QSignalSpy doubles(&grid, &Grid::DblClick);
    QSignalSpy buttons(&grid, &Grid::MouseDown);
    // Model cell (1, 1) is grid column 2, row 2.
    const QPoint cell = grid.visualRect(grid.model()->index(1, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, cell);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell);
    // Both the right and the left press raise MouseDown. The first one's button argument is 2, for
    // the right button.
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(0).at(0).toInt(), 2);
    QVERIFY(!clicks.isEmpty());
    // Click carries the 1-based column and row of the cell, here 2 and 2.
    QCOMPARE(clicks.constLast(), (QList<QVariant>{2, 2}));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(doubles.size(), 1);
    // After the double click, the active cell is column 2, row 2.
    QCOMPARE(grid.ActiveCol(), 2);
    QCOMPARE(grid.ActiveRow(), 2);
}

void tst_GridModel::nullDrawnApartFromText_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("placeholder");
    // A light and a dark palette, each with a placeholder grey kept apart from its text colour.
    QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black) << QColor(128, 128, 128);
    QTest::newRow("dark") << QColor(35, 38, 41) << QColor(239, 240, 241) << QColor(140, 140, 140);
}

// A NULL and a text "NULL" read the same but must not look the same: the NULL is drawn in the
// palette's placeholder colour, so a dark theme keeps it readable.
void tst_GridModel::nullDrawnApartFromText()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(QColor, placeholder);
    Grid grid;
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    grid.setPalette(palette);
    // As the result loader writes them: a NULL cell carries the text NULL.
    grid.setMaxCols(1);
    grid.SetText(1, 0, QStringLiteral("note"));
    // Setting zero rows and then appending sends both rows through the loader's append path; the
    // flush makes them visible to the view.
    grid.setMaxRows(0);
    grid.gridModel()->appendRow({QStringLiteral("NULL")}, {true});
    grid.gridModel()->appendRow({QStringLiteral("NULL")});
    grid.gridModel()->flushAppended();
    // The two cells read back the same text, so only drawing can tell them apart.
    QCOMPARE(grid.GetText(1, 1), grid.GetText(1, 2));
    grid.resize(300, 150);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QImage shot = grid.viewport()->grab().toImage();
    const auto colours = [&](int row) {
        QSet<QRgb> seen;
        // The cell rectangle is shrunk by 2 pixels on each side to keep border pixels out of the
        // sample.
        const QRect cell = grid.visualRect(grid.model()->index(row, 0)).adjusted(2, 2, -2, -2);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                seen.insert(shot.pixel(x, y) & 0xffffff);
        return seen;
    };
    const auto has = [](const QSet<QRgb> &seen, const QColor &colour) {
        for (QRgb c : seen) {
            // A pixel matches when its summed channel difference is under 24, which allows for
            // antialiased text edges.
            if (qAbs(qRed(c) - colour.red()) + qAbs(qGreen(c) - colour.green()) +
                    qAbs(qBlue(c) - colour.blue()) <
                24)
                return true;
        }
        return false;
    };
    // Model row 0 is the NULL row and row 1 is the text "NULL".
    const QSet<QRgb> nullCell = colours(0);
    const QSet<QRgb> textCell = colours(1);
    QVERIFY(has(textCell, text));
    QVERIFY(!has(nullCell, text));
    // The NULL cell must show the placeholder colour and none of the text colour.
    QVERIFY(has(nullCell, placeholder));
}

// The moc output is included because the test class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(tst_GridModel)
#include "tst_gridmodel.moc"
