/*
 * Tests GridPrinter and GridPreview by printing grids to A4 PDF files and reading them back with
 * poppler's pdftotext and pdfinfo, through runTool and pdfPages. TableData holds an in-memory
 * grid, and stockTable and wideTable fill it with tall or wide tables whose row keys and cell
 * texts can be found in the extracted page text. printToPdf sets up a high-resolution PDF
 * QPrinter, asks GridPrinter for a page count on that device, prints, and reads each page back.
 * The tests check the order of row keys, headers and footers, page sizes, word positions and
 * pixels. The preview tests drive GridPreview's view kinds, zoom text and registered grid handles.
 */
#include "griddata.h"
#include "gridpreview.h"
#include "gridprinter.h"

#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "kvnexternaltools.h"

#include <vector>

using tavolo::GridData;
using tavolo::GridPreview;
using tavolo::GridPrinter;
using tavolo::GridPrintSettings;

namespace {

using kvn::testing::pdfPages;
using kvn::testing::runTool;

// A grid held in plain lists.
class TableData : public GridData
{
public:
    // One header text per column; its length is the column count.
    QStringList headers;
    // Parallel to headers: whether each column is numeric.
    QList<bool> numeric;
    // One list of cells per row, each as long as headers.
    std::vector<QStringList> rows;

    int columnCount() const override { return int(headers.size()); }
    int dataRowCount() const override { return int(rows.size()); }
    // GridData indices are 1-based and are shifted to the 0-based lists here, as in cellText and
    // isNumeric below.
    QString headerText(int col) const override { return headers.at(col - 1); }
    QString cellText(int row, int col) const override
    {
        return rows.at(size_t(row - 1)).at(col - 1);
    }
    // Any empty cell counts as null, so stockTable's empty notes in rows 2 and later are nulls.
    bool isNull(int row, int col) const override { return cellText(row, col).isEmpty(); }
    bool isNumeric(int col) const override { return numeric.at(col - 1); }
};

QString rowKey(int row)
{
    // Zero-padded to four digits, so row 7 gives "R0007"; the fixed width is what keysIn's \d{4}
    // matches, for rows up to 9999.
    return QStringLiteral("R%1").arg(row, 4, 10, QLatin1Char('0'));
}

// Six columns of a stock list; row keys R0001… in column 1; the note of row 1 is too long to
// print whole.
TableData stockTable(int rowCount)
{
    // Amount is r * 12.5 with two decimals (row 3 gives "37.50"), Qty is r * 3, and City is Lisboa
    // on odd rows and Porto on even ones.
    TableData t;
    t.headers = {QStringLiteral("Key"),    QStringLiteral("Name"), QStringLiteral("City"),
                 QStringLiteral("Amount"), QStringLiteral("Qty"),  QStringLiteral("Note")};
    t.numeric = {false, false, false, true, true, false};
    for (int r = 1; r <= rowCount; ++r) {
        t.rows.push_back({rowKey(r), QStringLiteral("Article %1").arg(r),
                          r % 2 ? QStringLiteral("Lisboa") : QStringLiteral("Porto"),
                          QString::number(r * 12.5, 'f', 2), QString::number(r * 3), QString()});
    }
    // rows[0] exists only when at least one row was made. The 300 'x' characters sit between two
    // markers, so a print can show the start of the note while the end is cut.
    if (rowCount > 0)
        t.rows[0][5] =
            QStringLiteral("BEGINNOTE ") + QString(300, u'x') + QStringLiteral(" TAILEND");
    return t;
}

// Columns "Head01"… whose cells "c01r001-wide-text" make each column about 1.2 inches wide: six fit
// across A4 portrait with 1 cm margins, nine across landscape.
TableData wideTable(int columnCount, int rowCount)
{
    TableData t;
    for (int c = 1; c <= columnCount; ++c) {
        // Two-digit numbers, "Head01" to "Head16", so no header is a substring of another.
        t.headers << QStringLiteral("Head%1").arg(c, 2, 10, QLatin1Char('0'));
        t.numeric << false;
    }
    for (int r = 1; r <= rowCount; ++r) {
        QStringList cells;
        for (int c = 1; c <= columnCount; ++c) {
            // Column 3, row 12 gives "c03r012-wide-text": each cell text is unique, so a
            // contains() check finds exactly one cell.
            cells << QStringLiteral("c%1r%2-wide-text")
                         .arg(c, 2, 10, QLatin1Char('0'))
                         .arg(r, 3, 10, QLatin1Char('0'));
        }
        t.rows.push_back(cells);
    }
    return t;
}

void setUpPdfPrinter(QPrinter *printer, const QString &path,
                     QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(orientation);
}

// Row keys in the order they are printed.
QStringList keysIn(const QString &text)
{
    // Word boundaries keep keys whole. The match is case-sensitive, so wideTable's lowercase
    // "r001" never counts; static compiles the pattern once.
    static const QRegularExpression key(QStringLiteral("\\bR\\d{4}\\b"));
    QStringList keys;
    for (const QRegularExpressionMatch &m : key.globalMatch(text))
        keys << m.captured();
    return keys;
}

// ok is what print() returned, expectedPages is what pageCount() gave before printing, and pages
// holds the text of each printed page, read only when ok.
struct Printed
{
    bool ok = false;
    int expectedPages = 0;
    QStringList pages;
};

Printed printToPdf(const GridData &data, const GridPrintSettings &settings, const QString &path,
                   QPageLayout::Orientation printerOrientation = QPageLayout::Portrait)
{
    GridPrinter printer(&data);
    printer.setSettings(settings);
    // setUpPdfPrinter configures the device before pageCount, so the count and the print use the
    // same paper and orientation.
    QPrinter device(QPrinter::HighResolution);
    setUpPdfPrinter(&device, path, printerOrientation);
    Printed result;
    result.expectedPages = printer.pageCount(&device);
    result.ok = printer.print(&device);
    if (result.ok)
        result.pages = pdfPages(path);
    return result;
}

} // namespace

class tst_GridPrinter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void threePages();
    void pageRange_data();
    void pageRange();
    void orientation_data();
    void orientation();
    void columnBands();
    void smartPrint_data();
    void smartPrint();
    void margins_data();
    void margins();
    void gridLines();
    void previewViewKind_data();
    void previewViewKind();
    void previewZoomText();
    void previewByHandle();

private:
    QTemporaryDir m_dir;
    // Files live in the temporary directory and go with it when the test object is destroyed.
    QString pdf(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
};

void tst_GridPrinter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
        // A skip in initTestCase skips every test function in the class.
        QSKIP("poppler-utils (pdftotext, pdfinfo) are needed to read the prints back");
    }
}

void tst_GridPrinter::threePages()
{
    // At default settings, 150 rows take three A4 portrait pages.
    const TableData data = stockTable(150);
    GridPrintSettings settings;
    settings.header = QStringLiteral("Stock by city");
    settings.footer = QStringLiteral("Halvera stock report");
    const Printed printed = printToPdf(data, settings, pdf("three.pdf"));
    QVERIFY(printed.ok);
    QCOMPARE(printed.expectedPages, 3);
    QCOMPARE(printed.pages.size(), 3);

    QStringList keys;
    for (const QString &page : printed.pages) {
        QVERIFY2(page.contains(settings.header), qPrintable(page));
        QVERIFY2(page.contains(settings.footer), qPrintable(page));
        for (const QString &header : data.headers)
            QVERIFY2(page.contains(header), qPrintable(header));
        const QStringList pageKeys = keysIn(page);
        QVERIFY(!pageKeys.isEmpty());
        // On each page, the page header comes before the column headers and the footer after the
        // last row key.
        QVERIFY(page.indexOf(settings.header) < page.indexOf(data.headers.first()));
        QVERIFY(page.indexOf(settings.footer) > page.lastIndexOf(pageKeys.last()));
        keys << pageKeys;
    }
    // Every row once, in order, none lost or repeated at a page break.
    QStringList expected;
    for (int r = 1; r <= 150; ++r)
        expected << rowKey(r);
    // Joining every page's keys gives R0001 to R0150 in order, so no row is dropped or repeated at
    // a page break.
    QCOMPARE(keys, expected);
    QVERIFY(printed.pages.last().contains(QStringLiteral("Article 150")));

    QVERIFY(printed.pages.first().contains(QStringLiteral("BEGINNOTE")));
    // The long note of row 1 is printed cut: its start shows, its end does not.
    QVERIFY(!printed.pages.first().contains(QStringLiteral("TAILEND")));
}

void tst_GridPrinter::pageRange_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QList<int>>("pages");

    // Each row gives start and end, and the pages of the whole print that the ranged print must
    // reproduce.
    QTest::newRow("2 to 2 is one page") << 2 << 2 << QList<int>{2};
    QTest::newRow("1 to 1, the dialog's default") << 1 << 1 << QList<int>{1};
    QTest::newRow("0 to 0 is everything") << 0 << 0 << QList<int>{1, 2, 3};
    QTest::newRow("end 0 runs to the last page") << 2 << 0 << QList<int>{2, 3};
    QTest::newRow("end below start runs to the last page") << 3 << 1 << QList<int>{3};
    QTest::newRow("end past the last page stops there") << 2 << 9 << QList<int>{2, 3};
    // Past the last page nothing is printed, so print() returns false and no file should be
    // written.
    QTest::newRow("start past the last page prints nothing") << 4 << 4 << QList<int>{};
}

void tst_GridPrinter::pageRange()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QList<int>, pages);

    const TableData data = stockTable(150);
    const Printed whole = printToPdf(data, GridPrintSettings(), pdf("whole.pdf"));
    QCOMPARE(whole.pages.size(), 3);

    GridPrintSettings settings;
    settings.pageStart = start;
    settings.pageEnd = end;
    const QString path = pdf("range.pdf");
    // The file is removed first, so that the exists check below is not fooled by a file left by an
    // earlier row.
    QFile::remove(path);
    const Printed part = printToPdf(data, settings, path);
    QCOMPARE(part.ok, !pages.isEmpty());
    if (pages.isEmpty()) {
        QVERIFY(!QFile::exists(path));
        return;
    }
    QCOMPARE(part.pages.size(), pages.size());
    // Page i of the ranged print must hold the same keys as page pages[i] of the whole print
    // (1-based, hence the - 1).
    for (qsizetype i = 0; i < pages.size(); ++i)
        QCOMPARE(keysIn(part.pages.at(i)), keysIn(whole.pages.at(pages.at(i) - 1)));
}

void tst_GridPrinter::orientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPageLayout::Orientation>("printerDefault");
    QTest::addColumn<bool>("landscape");

    // orientation -1 and 0 leave the printer's own orientation; 1 forces portrait and 2 forces
    // landscape.
    QTest::newRow("none chosen keeps the printer's portrait")
        << -1 << QPageLayout::Portrait << false;
    QTest::newRow("none chosen keeps the printer's landscape")
        << -1 << QPageLayout::Landscape << true;
    QTest::newRow("default keeps the printer's landscape") << 0 << QPageLayout::Landscape << true;
    QTest::newRow("portrait on a landscape printer") << 1 << QPageLayout::Landscape << false;
    QTest::newRow("landscape on a portrait printer") << 2 << QPageLayout::Portrait << true;
}

void tst_GridPrinter::orientation()
{
    QFETCH(int, orientation);
    QFETCH(QPageLayout::Orientation, printerDefault);
    QFETCH(bool, landscape);

    GridPrintSettings settings;
    settings.orientation = orientation;
    const QString path = pdf("orientation.pdf");
    QVERIFY(printToPdf(stockTable(5), settings, path, printerDefault).ok);

    // pdfinfo reports "Page size: W x H"; a width greater than the height means a landscape page.
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"));
    const QRegularExpressionMatch m = size.match(runTool(QStringLiteral("pdfinfo"), {path}));
    QVERIFY(m.hasMatch());
    QCOMPARE(m.captured(1).toDouble() > m.captured(2).toDouble(), landscape);
}

void tst_GridPrinter::columnBands()
{
    const TableData data = wideTable(16, 10);
    GridPrintSettings settings;
    settings.header = QStringLiteral("Wide list");

    // wideTable's widths allow six columns in portrait and nine in landscape, so 16 columns need
    // more bands in portrait; 10 rows fit one page per band.
    settings.orientation = 1;
    const Printed portrait = printToPdf(data, settings, pdf("bands-portrait.pdf"));
    settings.orientation = 2;
    const Printed landscape = printToPdf(data, settings, pdf("bands-landscape.pdf"));
    QVERIFY(portrait.ok);
    QVERIFY(landscape.ok);
    QVERIFY(landscape.pages.size() >= 2);
    QVERIFY(portrait.pages.size() > landscape.pages.size());

    for (const Printed *printed : {&portrait, &landscape}) {
        // Each column on exactly one band page, with its header and all its rows.
        QStringList headersSeen;
        for (const QString &page : printed->pages) {
            QVERIFY(page.contains(settings.header));
            int columnsHere = 0;
            for (int c = 1; c <= 16; ++c) {
                const QString header = data.headers.at(c - 1);
                if (!page.contains(header))
                    continue;
                ++columnsHere;
                headersSeen << header;
                for (int r = 1; r <= 10; ++r)
                    QVERIFY(page.contains(data.cellText(r, c)));
            }
            QVERIFY(columnsHere > 0);
        }
        // Seeing the headers exactly once each and in the same order proves that every column
        // lands on one band and that bands run left to right.
        QCOMPARE(headersSeen, data.headers);
    }
}

void tst_GridPrinter::smartPrint_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("smart");
    QTest::addColumn<bool>("onePage");

    // Seven columns are one more than portrait holds; smart print shrinks them onto one page.
    // Twenty columns are too many to shrink, so they are split.
    QTest::newRow("slightly too wide, smart print shrinks it") << 7 << true << true;
    QTest::newRow("slightly too wide, without smart print") << 7 << false << false;
    QTest::newRow("far too wide, smart print breaks it") << 20 << true << false;
}

void tst_GridPrinter::smartPrint()
{
    QFETCH(int, columns);
    QFETCH(bool, smart);
    QFETCH(bool, onePage);

    const TableData data = wideTable(columns, 20);
    GridPrintSettings settings;
    settings.orientation = 1;
    settings.smartPrint = smart;
    const Printed printed = printToPdf(data, settings, pdf("smart.pdf"));
    QVERIFY(printed.ok);
    QCOMPARE(printed.pages.size() == 1, onePage);
    if (onePage) {
        for (int c = 1; c <= columns; ++c) {
            QVERIFY(printed.pages.first().contains(data.headerText(c)));
            // Row 20 is the last row, so the whole table is on the single page.
            QVERIFY(printed.pages.first().contains(data.cellText(20, c)));
        }
    }
}

void tst_GridPrinter::margins_data()
{
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<bool>("fits");

    // Margins are in centimetres; negative values count as zero. 11 + 11 cm is more than A4's 21
    // cm width, so no room is left for printing.
    QTest::newRow("the dialog's 1 cm") << 1.0 << 1.0 << 1.0 << true;
    QTest::newRow("2.5 cm top, 4 cm left") << 2.5 << 4.0 << 1.0 << true;
    QTest::newRow("negative counts as 0") << -3.0 << -3.0 << 0.0 << true;
    QTest::newRow("wider than the paper") << 1.0 << 11.0 << 11.0 << false;
}

void tst_GridPrinter::margins()
{
    QFETCH(double, top);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(bool, fits);

    GridPrintSettings settings;
    settings.header = QStringLiteral("Topline");
    settings.marginTop = top;
    settings.marginLeft = left;
    settings.marginRight = right;
    // A printer made without a grid and given one with setGrid must work as the constructor form
    // does.
    GridPrinter printer;
    const TableData data = stockTable(3);
    printer.setGrid(&data);
    printer.setSettings(settings);
    const QString path = pdf("margins.pdf");
    QPrinter device(QPrinter::HighResolution);
    setUpPdfPrinter(&device, path);
    QCOMPARE(printer.print(&device), fits);
    if (!fits) {
        QVERIFY(!printer.errorString().isEmpty());
        // When the margins leave no room, print() fails with an error text and pageCount() gives
        // 0.
        QCOMPARE(printer.pageCount(&device), 0);
        return;
    }

    // Word boxes in points: the page header is the top line, "Key" the leftmost column header.
    const QString boxes =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // pdftotext -bbox writes each word with its box in points from the top-left corner; a word not
    // found gives (-1, -1), which the check below rejects.
    auto box = [&boxes](const QString &word) {
        const QRegularExpression re(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>") +
                                    word + QStringLiteral("<"));
        const QRegularExpressionMatch m = re.match(boxes);
        return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble())
                            : QPointF(-1, -1);
    };
    // 72 points per inch over 2.54 cm per inch is about 28.35 points per cm, so a 2.5 cm top
    // margin is about 70.87 points.
    const double pointsPerCm = 72 / 2.54;
    const QPointF topLine = box(settings.header);
    const QPointF key = box(QStringLiteral("Key"));
    QVERIFY(topLine.y() >= 0 && key.x() >= 0);
    const double topPt = std::max(top, 0.0) * pointsPerCm;
    const double leftPt = std::max(left, 0.0) * pointsPerCm;
    // The top line may start half a point above the margin, for rounding, and at most 6 points
    // below it.
    QVERIFY2(topLine.y() >= topPt - 0.5 && topLine.y() < topPt + 6,
             qPrintable(QString::number(topLine.y())));
    QVERIFY2(key.x() >= leftPt && key.x() < leftPt + 6, qPrintable(QString::number(key.x())));
}

void tst_GridPrinter::gridLines()
{
    const TableData data = stockTable(5);
    // Page 1 is painted straight into an 800 x 600 image instead of a printer, so lines can be
    // checked pixel by pixel.
    auto render = [&data](bool lines) {
        GridPrintSettings settings;
        settings.printGrid = lines;
        GridPrinter printer(&data);
        printer.setSettings(settings);
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        printer.paintPage(&painter, 1, QRectF(0, 0, 800, 600));
        return image;
    };
    const QImage with = render(true);
    const QImage without = render(false);

    // Below the header row, a vertical line between the first two columns shows in some pixel
    // column of the empty space right of the row keys only when lines are asked for.
    auto darkColumns = [](const QImage &image) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x) {
            int dark = 0;
            // Rows 40 to 89 make 50 pixels. A pixel column counts only when all 50 are dark, which
            // a solid vertical line gives and text does not.
            for (int y = 40; y < 90; ++y)
                dark += qGray(image.pixel(x, y)) < 128;
            count += dark == 50;
        }
        return count;
    };
    QCOMPARE(darkColumns(without), 0);
    // Six columns give at least seven vertical lines, one on each side of every column.
    QVERIFY(darkColumns(with) >= data.columnCount() + 1);
}

void tst_GridPrinter::previewViewKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPrintPreviewWidget::ZoomMode>("mode");
    // Kinds 0 to 4 are full page, normal, percentage, page width and page height; the page height
    // kind also maps to FitInView.
    QTest::addColumn<double>("factor"); // checked for custom zoom only

    QTest::newRow("0 full page") << 0 << QPrintPreviewWidget::FitInView << 0.0;
    QTest::newRow("1 normal is 100 %") << 1 << QPrintPreviewWidget::CustomZoom << 1.0;
    QTest::newRow("2 percentage uses the zoom") << 2 << QPrintPreviewWidget::CustomZoom << 0.4;
    QTest::newRow("3 page width") << 3 << QPrintPreviewWidget::FitToWidth << 0.0;
    QTest::newRow("4 page height") << 4 << QPrintPreviewWidget::FitInView << 0.0;
}

void tst_GridPrinter::previewViewKind()
{
    QFETCH(int, kind);
    QFETCH(QPrintPreviewWidget::ZoomMode, mode);
    QFETCH(double, factor);

    const TableData data = stockTable(20);
    GridPreview preview;
    QCOMPARE(preview.objectName(), QStringLiteral("fpPreview"));
    preview.setGrid(&data);
    preview.resize(800, 600);
    preview.show();
    // Zoom 40 is set first, so kind 2 must show 0.4 while kind 1 ignores it and shows 1.0.
    preview.setZoom(QStringLiteral("40"));
    // Start from another kind so that a kind that changes nothing would show.
    preview.setViewKind(kind == 3 ? 1 : 3);
    preview.setViewKind(kind);
    QCOMPARE(preview.viewKind(), kind);
    QCOMPARE(preview.previewWidget()->zoomMode(), mode);
    if (mode == QPrintPreviewWidget::CustomZoom)
        QCOMPARE(preview.previewWidget()->zoomFactor(), factor);

    // Kind 7 is out of range and is ignored: the kind set before stays.
    preview.setViewKind(7);
    QCOMPARE(preview.viewKind(), kind);
}

void tst_GridPrinter::previewZoomText()
{
    GridPreview preview;
    preview.setViewKind(GridPreview::Percentage);
    const struct
    {
        const char *text;
        double factor;
    } steps[] = {{"30", 0.3}, {"100", 1.0}, {"abc", 1.0}, {"0", 1.0}, {"50%", 0.5}, {"", 0.5}};
    for (const auto &step : steps) {
        preview.setZoom(QLatin1String(step.text));
        QVERIFY2(qFuzzyCompare(preview.previewWidget()->zoomFactor(), step.factor), step.text);
    }
    // zoom() returns the last accepted text as it was typed, percent sign included.
    QCOMPARE(preview.zoom(), QStringLiteral("50%"));

    // A zoom chosen in another view waits for the percentage view.
    preview.setViewKind(GridPreview::PageWidth);
    preview.setZoom(QStringLiteral("20"));
    QCOMPARE(preview.previewWidget()->zoomMode(), QPrintPreviewWidget::FitToWidth);
    preview.setViewKind(GridPreview::Percentage);
    QVERIFY(qFuzzyCompare(preview.previewWidget()->zoomFactor(), 0.2));
}

void tst_GridPrinter::previewByHandle()
{
    const TableData data = stockTable(150);
    const quintptr handle = 0x5a17;
    // Registering maps the handle value to the grid; setGridHandle then finds the grid by that
    // value alone.
    GridPreview::registerGrid(handle, &data);

    GridPreview preview;
    // The preview's printer is set to A4, so its page count can be checked against GridPrinter's
    // on the same device.
    preview.printer()->setPageSize(QPageSize(QPageSize::A4));
    preview.setGridHandle(handle);
    QCOMPARE(preview.grid(), &data);
    preview.resize(800, 600);
    preview.show();
    preview.updatePreview();

    GridPrinter printer(&data);
    QCOMPARE(printer.pageCount(preview.printer()), 3);
    QCOMPARE(preview.pageCount(), 3);

    GridPrintSettings landscape;
    landscape.orientation = 2;
    preview.setPrintSettings(landscape);
    printer.setSettings(landscape);
    // In landscape, fewer rows fit on a page, so 150 rows need more than three pages.
    QVERIFY(printer.pageCount(preview.printer()) > 3);
    QCOMPARE(preview.pageCount(), printer.pageCount(preview.printer()));

    // A grid that went away is no longer read.
    GridPreview::unregisterGrid(handle);
    preview.updatePreview();
    QCOMPARE(preview.grid(), nullptr);
    // With its grid unregistered, the preview reads no grid and still shows one page.
    QCOMPARE(preview.pageCount(), 1);
}

// QTEST_MAIN creates the application object that the preview widgets and the painting need.
QTEST_MAIN(tst_GridPrinter)
#include "tst_gridprinter.moc"
