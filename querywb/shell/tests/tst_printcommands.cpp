/*
 * Tests the workbench's printing commands: the print parameters dialog, the printer choice,
 * printing the result grid and the SQL text to PDF, the print preview and its views, and the
 * parser that turns margin texts into numbers. Each test except numericValue gets a fresh
 * workbench on a SQLite file of 150 rows, a recording scripted prompt backend and a printer that
 * writes PDF with no file name, so every print has to ask where to save. Answers are queued before
 * the action that asks for them and are taken in order. Modal windows are driven from zero-delay
 * timers that fire inside their event loops. When pdftotext and pdfinfo are on the path, the
 * written PDFs are read back to check their pages, text and orientation.
 */
#include "datasourcetable.h"
#include "frmimprimir.h"
#include "frmmain.h"
#include "frmpreview.h"
#include "frmquery.h"
#include "grid.h"
#include "griddata.h"
#include "gridpreview.h"
#include "mconexiones.h"
#include "printing.h"
#include "tavolosettings.h"
#include "workbenchfixture.h"

#include "kvnexternaltools.h"

#include "connection.h"
#include "dberror.h"
#include "kvnprompt.h"
#include "kvnutility.h"
#include "recordset.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavolo;

namespace {

using kvn::testing::pdfPages;
using kvn::testing::runTool;

// Reads the page size that pdfinfo reports and calls the page landscape when it is wider than
// tall; "Page size: 842 x 595 pts" gives 842 > 595, so true, and output with no such line gives
// false.
bool isLandscape(const QString &path)
{
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"));
    const QRegularExpressionMatch m = size.match(runTool(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
}

// Collects the number of every whole word "item-N" in the text, in order of appearance; "item-3
// item-4" gives {3, 4}, while "xitem-5" or "item-5a" add nothing because of the word boundaries on
// both sides.
QList<int> itemsIn(const QString &text)
{
    static const QRegularExpression item(QStringLiteral("\\bitem-(\\d+)\\b"));
    QList<int> items;
    for (const QRegularExpressionMatch &m : item.globalMatch(text))
        items << m.captured(1).toInt();
    return items;
}

// Looks a child up by object name; when none is found it warns with the window's and the child's
// names, so a renamed widget shows in the log, and returns null.
template <typename T>
T *child(const QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("%s has no %s", qPrintable(window->objectName()), name);
    return found;
}

void setText(const QWidget *window, const char *name, const QString &text)
{
    child<QLineEdit>(window, name)->setText(text);
}

// Scripted answers that also keep what each save dialog was asked to show.
class RecordingPrompts : public kvn::ScriptedPromptBackend
{
public:
    // Keeps a copy of each save request before the scripted answers reply, so tests can check the
    // title, filter, default name and folder that each save dialog was given.
    kvn::FileDialogResult saveFile(QWidget *parent, const kvn::FileDialogRequest &request) override
    {
        saves.append(request);
        return ScriptedPromptBackend::saveFile(parent, request);
    }
    // Save requests in the order they were asked; each test's init installs a new backend, so the
    // list starts empty.
    QList<kvn::FileDialogRequest> saves;
};

} // namespace

// Each slot runs against the workbench opened in init; numericValue alone runs without one.
class tst_PrintCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void numericValue_data();
    void numericValue();
    void parametersDialog();
    void printerChoice();
    void printsTheDialogValues();
    void printTwiceAppliesCurrentValues();
    void printErrorIsReported();
    void previewPrintAsksForThePdfAndSaysWhere();
    void cancelledPdfPrintsNothing_data();
    void cancelledPdfPrintsNothing();
    void sqlTextToPdf_data();
    void sqlTextToPdf();
    void previewViews();
    void printCommandOpensPreviewAndParameters();

private:
    // The grid of the sheet in front; usable only while m_main holds the workbench opened by init.
    Grid *grid() const { return m_main->activeSheet()->grid(); }
    // Every written PDF goes into the test's temporary folder, which is removed with it at the
    // end.
    QString pdf(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    // Prints to @p path through the printer choice, as the user would before printing.
    void choosePdf(const QString &path)
    {
        // Removing any older file first means a file found afterwards was written by this print.
        QFile::remove(path);
        m_prompts->queueAnswer(path);
        // ShowPrinter takes the queued path as the answer to its printer choice and returns true
        // when a printer was chosen.
        QVERIFY(ShowPrinter(m_main.get(), 0));
    }
    // Answers the next "Save PDF As ..." with @p path.
    void savePdfAs(const QString &path)
    {
        QFile::remove(path);
        // Only queued: the save dialog that takes it is the next one raised by whatever prints.
        m_prompts->queueAnswer(path);
    }
    static kvn::PromptRecord lastPrompt()
    {
        const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
        // An empty history gives a default record, so comparisons against it fail instead of
        // reading past the list.
        return prompts.isEmpty() ? kvn::PromptRecord() : prompts.constLast();
    }

    // Holds print.db and every PDF written; it must be valid before anything is written.
    QTemporaryDir m_dir;
    // Set once in initTestCase: true only when both pdftotext and pdfinfo are found on the path.
    bool m_poppler = false;
    std::unique_ptr<FrmMain> m_main;
    // The backend itself is owned by kvn::Prompt after init hands it over; this pointer stays
    // usable while that backend is installed.
    RecordingPrompts *m_prompts = nullptr;
};

void tst_PrintCommands::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testing::useFolder(m_dir.path());
    // 150 rows "item-1" ... "item-150": several pages, so a page range shows.
    const QString error = testing::runStatements(
        QStringLiteral("DRIVER=SQLite3;Database=") + m_dir.filePath(QStringLiteral("print.db")),
        {"CREATE TABLE t (id INTEGER, name VARCHAR(20))",
         "INSERT INTO t SELECT i, 'item-' || i FROM "
         "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
         "SELECT i FROM n) AS s"});
    // The table is made once for the whole run; each test opens it again in init.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_poppler = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
                !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

void tst_PrintCommands::init()
{
    // numericValue needs no window or database, so it gets none.
    if (QByteArray(QTest::currentTestFunction()) == "numericValue")
        return;
    // A new recording backend per test starts with empty save and answer lists; ownership moves to
    // kvn::Prompt and m_prompts keeps a raw pointer to it.
    auto prompts = std::make_unique<RecordingPrompts>();
    m_prompts = prompts.get();
    kvn::Prompt::setBackend(std::move(prompts));
    // Whatever printers this machine has, the tests print to files.
    currentPrinter().setOutputFileName(QString());
    // With no output file name, each print must ask where to save the PDF, which the save-dialog
    // counts in the tests rely on.
    currentPrinter().setOutputFormat(QPrinter::PdfFormat);
    const QString error =
        testing::openWorkbench(m_main, QStringLiteral("DRIVER=SQLite3;Database=") +
                                           m_dir.filePath(QStringLiteral("print.db")));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // ORDER BY id keeps item-1 on the first printed page and the items consecutive from page to
    // page, which the PDF checks rely on.
    m_main->activeSheet()->setSqlText(QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    QVERIFY(testing::runQuery(m_main.get()));
    // All 150 rows loaded, so the print spans several pages.
    QCOMPARE(grid()->DataRowCnt(), 150);
    // Opening and running leave prompts behind; clearing them lets each test count only its own.
    kvn::Prompt::clearHistory();
}

void tst_PrintCommands::cleanup()
{
    // Closes the workbench after each test, so the next init opens it anew.
    testing::closeWorkbench(m_main);
}

// The rows fix how margin texts turn into numbers: leading blanks are skipped, then an optional
// sign, digits with at most one point, and an exponent only when digits follow its letter and
// sign; the first other character ends the number, and text with no number gives 0. For "25E-1x"
// the number is 25E-1, so 2.5; for "2em" the e has no digits and 2 stays.
void tst_PrintCommands::numericValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("a whole number") << "3" << 3.0;
    QTest::newRow("a unit after the number stops it") << "2.5cm" << 2.5;
    QTest::newRow("letters only") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks before the number") << " \t3" << 3.0;
    QTest::newRow("a blank inside stops it") << "1 5" << 1.0;
    QTest::newRow("signs") << "-1.5" << -1.5;
    QTest::newRow("plus sign") << "+2" << 2.0;
    QTest::newRow("a sign alone") << "-" << 0.0;
    QTest::newRow("a leading point") << ".5" << 0.5;
    QTest::newRow("a trailing point") << "2." << 2.0;
    QTest::newRow("a point alone") << "." << 0.0;
    QTest::newRow("a second point stops it") << "1.2.3" << 1.2;
    QTest::newRow("a comma is not a decimal point") << "1,5" << 1.0;
    QTest::newRow("an exponent") << "1e2" << 100.0;
    QTest::newRow("an exponent with a sign") << "25E-1x" << 2.5;
    QTest::newRow("an exponent letter without digits") << "2em" << 2.0;
    QTest::newRow("an exponent sign without digits") << "2e+" << 2.0;
    QTest::newRow("no hexadecimal") << "0x10" << 0.0;
    QTest::newRow("no words for infinity") << "inf" << 0.0;
}

void tst_PrintCommands::numericValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // QCOMPARE on doubles compares fuzzily, so the 1.2 taken from "1.2.3" matches the literal.
    QCOMPARE(tavolo::numericValue(text), value);
}

// Checks the print parameters dialog as it opens: its names, defaults, choices and captions, and
// that Exit hides it.
void tst_PrintCommands::parametersDialog()
{
    FrmImprimir dialog(m_main.get());
    QCOMPARE(dialog.objectName(), QStringLiteral("frmImprimir"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Print"));

    const struct
    {
        const char *name;
        const char *text;
    } fields[] = {{"txtCabezera", ""}, {"txtPie", ""},    {"txtDesde", "1"}, {"txtHasta", "1"},
                  {"txtArriba", "1"},  {"txtAbajo", "1"}, {"txtIzq", "1"},   {"txtDer", "1"}};
    // Header and footer start empty; the page range and the four margins each start at "1".
    for (const auto &field : fields)
        QCOMPARE(child<QLineEdit>(&dialog, field.name)->text(), QLatin1String(field.text));

    // The orientation list cannot be typed into and has no current item until one is picked, which
    // is how -1 reaches the grid when the user picks none.
    const QComboBox *orientation = child<QComboBox>(&dialog, "cboOrientacion");
    QVERIFY(!orientation->isEditable());
    QCOMPARE(orientation->count(), 3);
    QCOMPARE(orientation->itemText(0), QStringLiteral("DEFAULT"));
    QCOMPARE(orientation->itemText(1), QStringLiteral("PORTRAIT"));
    QCOMPARE(orientation->itemText(2), QStringLiteral("LANDSCAPE"));
    QCOMPARE(orientation->currentIndex(), -1);
    const QCheckBox *lines = child<QCheckBox>(&dialog, "chkLineas");
    QCOMPARE(lines->text(), QStringLiteral("Print Lines"));
    QVERIFY(!lines->isChecked());
    QCOMPARE(child<QPushButton>(&dialog, "cmdAccion_0")->text(), QStringLiteral("&Print"));
    QCOMPARE(child<QPushButton>(&dialog, "cmdAccion_1")->text(), QStringLiteral("&Exit"));

    // Labels and frame titles are compared as sets: labels by containment and frames after
    // sorting, so their order in the dialog does not matter.
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    for (const char *text :
         {"Header", "Footer", "From", "To", "Orientation", "Top", "Bottom", "Left", "Right"})
        QVERIFY2(labels.contains(QLatin1String(text)), text);
    QStringList frames;
    for (const QGroupBox *frame : dialog.findChildren<QGroupBox *>())
        frames << frame->title();
    frames.sort();
    QCOMPARE(frames, (QStringList{QStringLiteral("Headers"), QStringLiteral("Margins"),
                                  QStringLiteral("Page Range"), QStringLiteral("Parameters")}));

    // "&Exit" closes the dialog.
    dialog.show();
    // The dialog is shown first so that isVisible reports what the Exit click does.
    QVERIFY(dialog.isVisible());
    child<QPushButton>(&dialog, "cmdAccion_1")->click();
    QVERIFY(!dialog.isVisible());
}

// The printer choice stores the chosen path as the shared printer's PDF output file.
void tst_PrintCommands::printerChoice()
{
    const QString chosen = pdf("chosen.pdf");
    choosePdf(chosen);
    QCOMPARE(currentPrinter().outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(currentPrinter().outputFileName(), chosen);

    // A cancelled choice says so and changes nothing.
    m_prompts->queueAnswer(QStringLiteral("Cancel"));
    QVERIFY(!ShowPrinter(m_main.get(), 0));
    QCOMPARE(currentPrinter().outputFileName(), chosen);
    // The last prompt is the printer choice itself, shown with the printer icon and answered
    // Cancel.
    QCOMPARE(lastPrompt().icon, QStringLiteral("printer"));
    QCOMPARE(lastPrompt().answer, QStringLiteral("Cancel"));
}

// Fills every field of the dialog, prints page 2 only, and checks that each value reached the
// grid's print properties and the PDF.
void tst_PrintCommands::printsTheDialogValues()
{
    const QString path = pdf("values.pdf");
    // The path is queued before the click because the print asks for its file while the click
    // runs.
    savePdfAs(path);
    FrmImprimir dialog(m_main.get());
    dialog.show();
    setText(&dialog, "txtCabezera", QStringLiteral("Stock by item"));
    setText(&dialog, "txtPie", QStringLiteral("Printed for the audit"));
    setText(&dialog, "txtDesde", QStringLiteral("2"));
    setText(&dialog, "txtHasta", QStringLiteral("2"));
    child<QComboBox>(&dialog, "cboOrientacion")->setCurrentIndex(2);
    // The margin texts go through numericValue: "2.5cm" gives 2.5, "abc" 0, " 3" 3 and an empty
    // text 0, as the property checks below show.
    setText(&dialog, "txtArriba", QStringLiteral("2.5cm"));
    setText(&dialog, "txtAbajo", QStringLiteral("abc"));
    setText(&dialog, "txtIzq", QStringLiteral(" 3"));
    setText(&dialog, "txtDer", QString());
    child<QCheckBox>(&dialog, "chkLineas")->setChecked(true);
    child<QPushButton>(&dialog, "cmdAccion_0")->click();

    // The done message names the file written.
    QCOMPARE(lastPrompt().text,
             QStringLiteral("Impresión realizada.\n\nSaved as the PDF file:\n") + path);
    QCOMPARE(lastPrompt().icon, QStringLiteral("information"));
    // Printing leaves the dialog open and no busy cursor behind.
    QVERIFY(dialog.isVisible());
    QVERIFY(!QApplication::overrideCursor());

    const Grid *g = grid();
    QCOMPARE(g->property("PrintHeader").toString(), QStringLiteral("Stock by item"));
    QCOMPARE(g->property("PrintFooter").toString(), QStringLiteral("Printed for the audit"));
    QCOMPARE(g->property("PrintPageStart").toInt(), 2);
    QCOMPARE(g->property("PrintPageEnd").toInt(), 2);
    QCOMPARE(g->property("PrintOrientation").toInt(), 2);
    QCOMPARE(g->property("PrintMarginTop").toDouble(), 2.5);
    QCOMPARE(g->property("PrintMarginBottom").toDouble(), 0.0);
    QCOMPARE(g->property("PrintMarginLeft").toDouble(), 3.0);
    QCOMPARE(g->property("PrintMarginRight").toDouble(), 0.0);
    QCOMPARE(g->property("PrintGrid").toBool(), true);
    // PrintSmartPrint ends up true although the test sets no field for it.
    QCOMPARE(g->property("PrintSmartPrint").toBool(), true);

    // The checks above hold without poppler; only reading the PDF back is skipped.
    if (!m_poppler)
        QSKIP("poppler-utils (pdftotext, pdfinfo) are needed to read the print back");
    const QStringList pages = pdfPages(path);
    // From and To are both 2, so a single page is written.
    QCOMPARE(pages.size(), 1); // page 2 only
    const QString &page = pages.first();
    QVERIFY2(page.contains(QLatin1String("Stock by item")), qPrintable(page));
    QVERIFY2(page.contains(QLatin1String("Printed for the audit")), qPrintable(page));
    QVERIFY2(page.contains(QLatin1String("name")), qPrintable(page));
    // The second page's rows: a run of consecutive items after the first page's.
    const QList<int> items = itemsIn(page);
    QVERIFY2(!items.isEmpty(), qPrintable(page));
    // Page 2 starts after item-1, and its rows follow one another without gaps.
    QVERIFY2(items.first() > 1, qPrintable(page));
    for (qsizetype i = 1; i < items.size(); ++i)
        QCOMPARE(items.at(i), items.at(i - 1) + 1);
    // Index 2 of the orientation list, LANDSCAPE, gives a page wider than tall.
    QVERIFY(isLandscape(path));
}

// Prints twice from one open dialog and checks that the second print takes the values as they are
// then, not those of the first.
void tst_PrintCommands::printTwiceAppliesCurrentValues()
{
    FrmImprimir dialog(m_main.get());
    dialog.show();
    QPushButton *print = child<QPushButton>(&dialog, "cmdAccion_0");

    // Nothing chosen as orientation: -1 reaches the grid and the printer's own one is used.
    const QString first = pdf("first.pdf");
    savePdfAs(first);
    setText(&dialog, "txtCabezera", QStringLiteral("First run"));
    print->click();
    QCOMPARE(grid()->property("PrintOrientation").toInt(), -1);
    QCOMPARE(grid()->property("PrintHeader").toString(), QStringLiteral("First run"));
    // The lines box was left unchecked, so PrintGrid is false.
    QCOMPARE(grid()->property("PrintGrid").toBool(), false);

    const QString second = pdf("second.pdf");
    savePdfAs(second);
    setText(&dialog, "txtCabezera", QStringLiteral("Second run"));
    child<QComboBox>(&dialog, "cboOrientacion")->setCurrentIndex(2);
    child<QCheckBox>(&dialog, "chkLineas")->setChecked(true);
    print->click();
    QCOMPARE(grid()->property("PrintOrientation").toInt(), 2);
    QCOMPARE(grid()->property("PrintHeader").toString(), QStringLiteral("Second run"));
    QCOMPARE(grid()->property("PrintGrid").toBool(), true);

    // Each print that went through ends in one done message, so the count must be 2.
    int done = 0;
    for (const kvn::PromptRecord &prompt : kvn::Prompt::history())
        done += prompt.text.startsWith(QStringLiteral("Impresión realizada.\n\n"));
    QCOMPARE(done, 2);

    if (!m_poppler)
        QSKIP("poppler-utils (pdftotext, pdfinfo) are needed to read the prints back");
    // Pages are joined with form feeds so that one search covers the whole file.
    const QString firstText = pdfPages(first).join(u'\f');
    const QString secondText = pdfPages(second).join(u'\f');
    QVERIFY(firstText.contains(QLatin1String("First run")));
    QVERIFY(secondText.contains(QLatin1String("Second run")));
    // The second header replaced the first instead of being added to it.
    QVERIFY(!secondText.contains(QLatin1String("First run")));
    // The first print starts at the first row, with the page range at its defaults of 1 to 1.
    QCOMPARE(itemsIn(firstText).value(0), 1);
    // With orientation -1 the printer's own orientation applies, which comes out portrait here.
    QVERIFY(!isLandscape(first));
    QVERIFY(isLandscape(second));
}

// Makes the print fail and checks the error box, its text, and that no file is left.
void tst_PrintCommands::printErrorIsReported()
{
    const QString path = pdf("error.pdf");
    savePdfAs(path);
    FrmImprimir dialog(m_main.get());
    dialog.show();
    // Margins wider than the paper leave the grid nothing to print on.
    setText(&dialog, "txtIzq", QStringLiteral("15"));
    setText(&dialog, "txtDer", QStringLiteral("15"));
    // Calls Imprimir() directly instead of clicking Print.
    dialog.Imprimir();

    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QCOMPARE(prompts.size(), 2); // the PDF file and the error
    QCOMPARE(prompts.at(1).icon, QStringLiteral("critical"));
    QVERIFY(!grid()->printError().isEmpty());
    // The error text is built by kvn::errorText from the name Imprimir, the number 482 and the
    // grid's printError, so it begins "Imprimir : 482 ".
    QCOMPARE(prompts.at(1).text,
             kvn::errorText(QStringLiteral("Imprimir"), 482, grid()->printError()));
    QVERIFY(prompts.at(1).text.startsWith(QLatin1String("Imprimir : 482 ")));
    // savePdfAs removed any older file, so no file here means the failed print wrote none.
    QVERIFY(!QFile::exists(path));
    QVERIFY(dialog.isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

void tst_PrintCommands::previewPrintAsksForThePdfAndSaysWhere()
{
    // Print Preview, "Print", then "&Print" of the parameters, twice: each print asks for its
    // file, the second time in the folder of the first.
    QDir(m_dir.path()).mkpath(QStringLiteral("reports"));
    const QString first = m_dir.filePath(QStringLiteral("reports/first.pdf"));
    const QString second = pdf("second-run.pdf");
    savePdfAs(first);
    m_prompts->queueAnswer(QStringLiteral("OK")); // the box that says where it went
    savePdfAs(second);
    // Runs once PrintGrid has shown the modal preview and its event loop is turning; when another
    // window is in front, nothing is done and the later checks fail.
    QTimer::singleShot(0, this, [this] {
        QWidget *preview = QApplication::activeModalWidget();
        if (!preview || preview->objectName() != QLatin1String("frmPreview"))
            return;
        // Queued before the preview's Print click, which opens the parameters dialog modally, so
        // this runs inside that dialog's event loop.
        QTimer::singleShot(0, this, [this, preview] {
            QWidget *parameters = QApplication::activeModalWidget();
            if (parameters && parameters->objectName() == QLatin1String("frmImprimir")) {
                // With To set to 0, the page checks below expect every one of the 150 rows
                // printed.
                setText(parameters, "txtHasta", QStringLiteral("0"));
                // Each click prints once and asks for its own file, taking the queued answers in
                // order: the first path, OK for the box that says where it went, then the second
                // path.
                child<QPushButton>(parameters, "cmdAccion_0")->click();
                child<QPushButton>(parameters, "cmdAccion_0")->click();
                child<QPushButton>(parameters, "cmdAccion_1")->click();
            }
            // Closing the preview ends its modal loop and lets PrintGrid return.
            preview->close();
        });
        child<QPushButton>(preview, "cmdAccion_0")->click();
    });
    m_main->PrintGrid();
    QVERIFY(!QApplication::activeModalWidget());

    // Two prints give exactly two save dialogs.
    QCOMPARE(m_prompts->saves.size(), 2);
    for (const kvn::FileDialogRequest &request : std::as_const(m_prompts->saves)) {
        QCOMPARE(request.title, QStringLiteral("Save PDF As ..."));
        QCOMPARE(request.filter, QStringLiteral("PDF Files (*.pdf)|*.pdf"));
        // Each save dialog proposes tavolo-grid.pdf and asks before overwriting.
        QCOMPARE(request.fileName, QStringLiteral("tavolo-grid.pdf"));
        QVERIFY(request.options & kvn::FileOption::OverwritePrompt);
    }
    QCOMPARE(m_prompts->saves.at(1).initialFolder, QFileInfo(first).absolutePath());

    // Only message boxes are kept; they must be exactly the two done messages, each with its own
    // path.
    QStringList told;
    for (const kvn::PromptRecord &prompt : kvn::Prompt::history()) {
        if (prompt.kind == kvn::PromptRecord::Kind::Message)
            told << prompt.text;
    }
    const QString done = QStringLiteral("Impresión realizada.\n\nSaved as the PDF file:\n");
    QCOMPARE(told, (QStringList{done + first, done + second}));
    // The scripted backend must have recorded no errors while it answered.
    QVERIFY2(m_prompts->errors().isEmpty(), qPrintable(m_prompts->errors().join(u'\n')));

    if (!m_poppler)
        QSKIP("poppler-utils (pdftotext, pdfinfo) are needed to read the prints back");
    for (const QString &path : {first, second}) {
        const QStringList pages = pdfPages(path);
        // Each file has more than one page and all 150 items.
        QVERIFY2(pages.size() > 1, qPrintable(path));
        QCOMPARE(itemsIn(pages.join(u'\f')).size(), 150);
    }
}

// Three ways to give up a PDF print; answers holds the queued replies in order, the last being the
// Cancel.
void tst_PrintCommands::cancelledPdfPrintsNothing_data()
{
    QTest::addColumn<bool>("sqlText");
    QTest::addColumn<QStringList>("answers");

    const QString ok = QStringLiteral("OK");
    const QString cancel = QStringLiteral("Cancel");
    // The grid print asks only the save dialog; the SQL text print asks a print dialog first and,
    // when that names no file, the save dialog after it.
    QTest::newRow("grid, save dialog cancelled") << false << QStringList{cancel};
    QTest::newRow("SQL text, save dialog cancelled") << true << QStringList{ok, cancel};
    QTest::newRow("SQL text, print dialog cancelled") << true << QStringList{cancel};
}

void tst_PrintCommands::cancelledPdfPrintsNothing()
{
    QFETCH(bool, sqlText);
    QFETCH(QStringList, answers);
    for (const QString &answer : answers)
        m_prompts->queueAnswer(answer);
    // The files present before, so any file written by the cancelled print shows up as a
    // difference.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    if (sqlText) {
        // PrintSqlText prints the sheet's text, which is the query init left there.
        m_main->PrintSqlText();
    } else {
        FrmImprimir dialog(m_main.get());
        dialog.show();
        dialog.Imprimir();
    }
    // The cancelled prompt is the last one: no message follows, and no file was written.
    QCOMPARE(kvn::Prompt::history().size(), answers.size());
    QCOMPARE(lastPrompt().answer, QStringLiteral("Cancel"));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    QVERIFY(!QApplication::overrideCursor());
    // The grid's header property is still empty after the cancel.
    QCOMPARE(m_main->activeSheet()->grid()->property("PrintHeader").toString(), QString());

    // Nor does the grid itself pick a file when asked to print with none.
    Grid *g = grid();
    // The grid, given the shared printer directly while that printer has no output file name, must
    // refuse to print and say why; the printer is detached from the grid again afterwards.
    g->setPrinter(&currentPrinter());
    QVERIFY(currentPrinter().outputFileName().isEmpty());
    QVERIFY(!g->Action(Grid::ActionPrint));
    QVERIFY(!g->printError().isEmpty());
    g->setPrinter(nullptr);
}

// Two ways the SQL text print can learn its file: from the print dialog, or from the save dialog
// that follows when the print dialog names none.
void tst_PrintCommands::sqlTextToPdf_data()
{
    QTest::addColumn<bool>("fileInPrintDialog");

    QTest::newRow("print dialog names no file: save dialog asks") << false;
    QTest::newRow("file chosen in the print dialog: nothing more asked") << true;
}

// Prints a three-line query as text and checks the file, the prompts and the text read back.
void tst_PrintCommands::sqlTextToPdf()
{
    QFETCH(bool, fileInPrintDialog);
    const QString path = pdf("query.pdf");
    QFile::remove(path);
    // Three lines, so the read-back can check that each line stays a line of its own.
    m_main->activeSheet()->setSqlText(
        QStringLiteral("SELECT id, name\nFROM t\nWHERE name LIKE 'item-1%'"));
    if (fileInPrintDialog) {
        // The path as the print dialog's answer names the file there, so no save dialog follows.
        m_prompts->queueAnswer(path);
    } else {
        // OK closes the print dialog without naming a file; the save dialog then takes the path.
        m_prompts->queueAnswer(QStringLiteral("OK"));
        savePdfAs(path);
    }
    m_main->PrintSqlText();

    QCOMPARE(m_prompts->saves.size(), fileInPrintDialog ? 0 : 1);
    if (!fileInPrintDialog)
        QCOMPARE(m_prompts->saves.first().fileName, QStringLiteral("tavolo-query.pdf"));
    QCOMPARE(lastPrompt().icon, QStringLiteral("information"));
    // Unlike the grid print, the SQL text print's message has no "Impresión realizada." line
    // before the path.
    QCOMPARE(lastPrompt().text, QStringLiteral("Saved as the PDF file:\n") + path);
    QVERIFY(!QApplication::overrideCursor());

    if (!m_poppler)
        QSKIP("poppler-utils (pdftotext, pdfinfo) are needed to read the print back");
    const QString text = pdfPages(path).join(u'\f');
    // Blanks around each break are allowed, so only the words of each line and their order must
    // match.
    static const QRegularExpression lines(
        QStringLiteral("SELECT id, name\\s*\\n\\s*FROM t\\s*\\n\\s*WHERE name LIKE 'item-1%'"));
    QVERIFY2(lines.match(text).hasMatch(), qPrintable(text));
}

// Checks the preview window: its binding to the grid, its view and percentage lists, and its
// layout.
void tst_PrintCommands::previewViews()
{
    FrmPreview preview(m_main.get());
    // The grid's handle given before show() is what fpPreview reports as its gridHandle.
    preview.lHwnd = grid()->hwnd();
    preview.show();
    QCOMPARE(preview.objectName(), QStringLiteral("frmPreview"));
    QCOMPARE(preview.windowTitle(), QStringLiteral("Print Preview"));
    QVERIFY(preview.windowState() & Qt::WindowMaximized);

    const GridPreview *fp = child<GridPreview>(&preview, "fpPreview");
    QCOMPARE(fp->gridHandle(), grid()->hwnd());
    QCOMPARE(fp->grid(), &grid()->contents());
    // The preview finds more than one page for the 150 rows.
    QVERIFY(fp->pageCount() > 1);

    QComboBox *views = child<QComboBox>(&preview, "cboVerPagina");
    QComboBox *percentages = child<QComboBox>(&preview, "cboPorcentaje");
    QCOMPARE(views->count(), 5);
    const QStringList viewTexts{QStringLiteral("Full Page"), QStringLiteral("Normal"),
                                QStringLiteral("Porcentaje"), QStringLiteral("Page Width"),
                                QStringLiteral("Page Height")};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(views->itemText(i), viewTexts.at(i));
    QStringList percentTexts;
    for (int i = 0; i < percentages->count(); ++i)
        percentTexts << percentages->itemText(i);
    // Ten percentages, 10 to 100 in steps of 10, with none chosen at first.
    QCOMPARE(percentTexts.join(u','), QStringLiteral("10,20,30,40,50,60,70,80,90,100"));
    QCOMPARE(views->currentIndex(), 0);
    QCOMPARE(fp->viewKind(), 0);
    QCOMPARE(percentages->currentIndex(), -1);
    QVERIFY(!percentages->isEnabled());

    // Only "Porcentaje" takes a percentage; the others switch the list off again.
    for (int kind : {2, 3, 2, 1, 4, 0}) {
        views->setCurrentIndex(kind);
        QCOMPARE(fp->viewKind(), kind);
        QCOMPARE(percentages->isEnabled(), kind == 2);
    }
    views->setCurrentIndex(2);
    // Index 4 of 10, 20, ..., 100 is 50, which becomes the preview's zoom as text.
    percentages->setCurrentIndex(4);
    QCOMPARE(fp->zoom(), QStringLiteral("50"));

    // The preview fills the window below the row of controls, at any size.
    const QPushButton *print = child<QPushButton>(&preview, "cmdAccion_0");
    // The window leaves the maximised state so that resize() takes effect.
    preview.setWindowState(Qt::WindowNoState);
    for (const QSize size : {QSize(640, 480), QSize(900, 700)}) {
        preview.resize(size);
        // Events are processed so the layout is applied before the geometry is read.
        QApplication::processEvents();
        QCOMPARE(fp->x(), 0);
        QCOMPARE(fp->width(), preview.width());
        // The preview reaches the bottom of the window and starts below both the Print button and
        // the view list.
        QCOMPARE(fp->y() + fp->height(), preview.height());
        QVERIFY(fp->y() > print->geometry().bottom());
        QVERIFY(fp->y() > views->geometry().bottom());
    }
}

// Runs the Print command and checks, from inside the modal loops, which windows it opens and how.
void tst_PrintCommands::printCommandOpensPreviewAndParameters()
{
    // The windows are modal: look at them from the event loop they run, then close them.
    QString previewName, parametersName, parametersParent;
    quintptr previewHandle = 0;
    bool maximised = false;
    QTimer::singleShot(0, this, [&] {
        // qobject_cast gives null for any other modal window, leaving the captured values empty so
        // that the checks fail.
        auto *preview = qobject_cast<FrmPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        previewName = preview->objectName();
        previewHandle = preview->lHwnd;
        maximised = preview->windowState() & Qt::WindowMaximized;
        QTimer::singleShot(0, this, [&] {
            QWidget *parameters = QApplication::activeModalWidget();
            if (!parameters)
                return;
            parametersName = parameters->objectName();
            parametersParent = parameters->parentWidget()->objectName();
            // Exit closes the parameters dialog, which lets the preview's Print click return.
            child<QPushButton>(parameters, "cmdAccion_1")->click();
        });
        child<QPushButton>(preview, "cmdAccion_0")->click();
        // Closing the preview ends its loop, so PrintGrid returns.
        preview->close();
    });
    m_main->PrintGrid();
    QCOMPARE(previewName, QStringLiteral("frmPreview"));
    QCOMPARE(previewHandle, grid()->hwnd());
    QVERIFY(maximised);
    QCOMPARE(parametersName, QStringLiteral("frmImprimir"));
    // The parameters dialog's parent is the preview, not the main window.
    QCOMPARE(parametersParent, QStringLiteral("frmPreview"));
    QVERIFY(!QApplication::activeModalWidget());
}

// QTEST_MAIN builds a main() with a QApplication; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(tst_PrintCommands)
#include "tst_printcommands.moc"
