/*
 * Tests the query sheet FrmQuery inside a real FrmMain, against a SQLite file database that
 * initTestCase() creates once with six tables and one view. The tests attach that database through
 * testing::connectSource using the m_shop connection string. Before each test, init() forgets
 * earlier data sources, switches prompts to scripted mode and waits for the main window to become
 * active; cleanup() marks the window as quitting and destroys it. The anonymous-namespace helpers
 * read list texts and keys and find items by name. They also check layout: shown controls lie
 * inside the sheet without overlapping, and each tab can be reached and selected by a click. The
 * tests cover captions, the table and view lists and their search, double-click runs, the grid
 * feeding the quick view, header sorting, F5, pages, splitter limits in twips, layout at several
 * sizes, and the history page.
 */
#include "frmquery.h"
#include "history.h"

#include "datasourcetable.h"
#include "frmmain.h"
#include "frmvisor.h"
#include "grid.h"
#include "mconexiones.h"
#include "tavolosettings.h"
#include "workbenchfixture.h"

#include "connection.h"
#include "dberror.h"
#include "kvncodeeditor.h"
#include "kvnitemroles.h"
#include "kvnprompt.h"
#include "recordset.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>

using namespace tavolo;

namespace {

// Returns the text of each top-level item in list order; column 0 by default.
QStringList texts(const QTreeWidget *list, int column = 0)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->text(column));
    return out;
}

// Reads kvn::ItemKeyRole from column 0, giving an empty string for items that have no key set.
QStringList keys(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->data(0, kvn::ItemKeyRole).toString());
    return out;
}

QTreeWidgetItem *itemNamed(QTreeWidget *list, const QString &name)
{
    const QList<QTreeWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    // Returns the first match, or null when none is found, so callers QVERIFY the result.
    return found.isEmpty() ? nullptr : found.first();
}

// The sheet's controls that the user sees side by side.
const char *const SheetControls[] = {
    "lblOrigenes", "imgConexiones", "lblInfoCon",   "tabInfo",      "fraBus",   "lblBuscar",
    "txtBuscar",   "lviewCampos",   "lvwTablas",    "lvwVistas",    "Splitter", "TabQuery",
    "txtQuery",    "griQuery",      "lviewDetalle", "lvwHistorial", "txtHist",  "staQuery",
    "staQuery_1",  "staQuery_2",    "staQuery_3",   "pgbQuery"};

// Maps the widget's top-left corner through its parents into sheet coordinates and keeps its own
// size.
QRect rectIn(const QWidget *w, const QWidget *sheet)
{
    return QRect(w->mapTo(sheet, QPoint(0, 0)), w->size());
}

// Every shown control lies inside the sheet, and none overlaps another that does not hold it.
void checkNoOverlap(QWidget *sheet)
{
    QList<QWidget *> shown;
    for (const char *name : SheetControls) {
        auto *w = sheet->findChild<QWidget *>(QLatin1String(name));
        // A missing control fails the check. A hidden control must still exist, but it is skipped
        // below.
        QVERIFY2(w, name);
        if (!w->isVisible())
            continue;
        QVERIFY2(!w->size().isEmpty(), name);
        // A shown control must have a non-empty size and lie whole inside the sheet.
        QVERIFY2(sheet->rect().contains(rectIn(w, sheet)), name);
        shown.append(w);
    }
    for (QWidget *a : shown) {
        for (QWidget *b : shown) {
            // A container holds its children by design, so ancestor pairs are skipped. Each other
            // pair is checked in both orders.
            if (a == b || a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            QVERIFY2(!rectIn(a, sheet).intersects(rectIn(b, sheet)),
                     qPrintable(a->objectName() + QLatin1String(" overlaps ") + b->objectName()));
        }
    }
}

// Every tab lies whole inside its bar, the bar inside the sheet, and a click at the tab's
// middle reaches the bar (nothing covers it) and selects that tab. The checks run again after
// each click, since a selected tab may push its neighbours out.
void checkTabs(QWidget *sheet, const char *barName)
{
    auto *bar = sheet->findChild<QTabBar *>(QLatin1String(barName));
    QVERIFY(bar && bar->isVisible());
    QVERIFY2(sheet->rect().contains(rectIn(bar, sheet)), barName);
    // A bar stretched past twice its size hint fails, catching a layout that gives the tab row too
    // much height.
    QVERIFY2(bar->height() <= 2 * bar->sizeHint().height(), barName);
    for (int clicked = 0; clicked < bar->count(); ++clicked) {
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            const QString what = QLatin1String(barName) + QLatin1Char('/') + bar->tabText(i);
            QVERIFY2(!tab.isEmpty() && bar->rect().contains(tab), qPrintable(what));
            // The widget found at the tab's centre must be the bar or one of its children. A
            // sibling drawn on top would be found instead.
            QWidget *hit = sheet->childAt(bar->mapTo(sheet, tab.center()));
            QVERIFY2(hit == bar || bar->isAncestorOf(hit), qPrintable(what));
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(clicked).center());
        QCOMPARE(bar->currentIndex(), clicked);
        // Selecting a tab can change the pages below it, so the overlap check runs again after
        // every click.
        checkNoOverlap(sheet);
    }
}

} // namespace

class tst_FrmQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void controlsAndCaptions();
    void listsOfTheChosenDataSource();
    void search_data();
    void search();
    void searchWithoutMatch();
    void doubleClickRunsTableOrView_data();
    void doubleClickRunsTableOrView();
    void doubleClickNeedsSelections();
    void gridClickFillsQuickView();
    void quickInfoGetsTheWholeLargeValue();
    void headerClickFlipsOrder();
    void f5RunsWhateverModifiers();
    void pagesAndSplitter();
    void everyTabShowsAtEverySize_data();
    void everyTabShowsAtEverySize();
    void historyPageClicks();

private:
    FrmQuery *connectedSheet();

    // Created once for the whole test case. It holds shop.db and serves as TAVOLO_HOME for every
    // test.
    QTemporaryDir m_dir;
    QString m_shop;
    std::unique_ptr<FrmMain> m_main;
};

void tst_FrmQuery::initTestCase()
{
    // Set once here rather than per test, so files written in this directory stay there for later
    // tests.
    qputenv("TAVOLO_HOME", m_dir.path().toLocal8Bit());
    m_shop =
        QStringLiteral("DRIVER=SQLite3;Database=%1").arg(m_dir.filePath(QStringLiteral("shop.db")));
    DbAccess::Connection c;
    // A failed open reports the driver's error description.
    QVERIFY2(c.Open(m_shop), qPrintable(c.lastError().Description()));
    // The mixed-case names, the Cast/Cost pair and the name containing a space give the search,
    // sort and quoting tests their cases.
    for (const char *sql :
         {"CREATE TABLE Customers (id INTEGER PRIMARY KEY, name TEXT)",
          "CREATE TABLE customers_old (id INTEGER)", "CREATE TABLE Cast (id INTEGER)",
          "CREATE TABLE Cost (id INTEGER)", "CREATE TABLE Orders (id INTEGER)",
          "CREATE TABLE \"Order Details\" (id INTEGER)",
          "CREATE VIEW v_customers AS SELECT name FROM Customers"}) {
        c.Execute(QString::fromLatin1(sql));
        QVERIFY2(!c.lastError().isError(), sql);
    }
}

void tst_FrmQuery::init()
{
    // Forgets data sources connected by earlier tests, so each test starts with none.
    dataSources().clear();
    kvn::Prompt::useScripted();
    kvn::Prompt::clearHistory();
    m_main = std::make_unique<FrmMain>();
    m_main->show();
    m_main->load();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get())); // focus lives in the active window
}

void tst_FrmQuery::cleanup()
{
    m_main->setQuitting();
    m_main.reset();
}

FrmQuery *tst_FrmQuery::connectedSheet()
{
    // Returns null when the connection fails; callers QVERIFY the result.
    if (!testing::connectSource(m_main.get(), m_shop))
        return nullptr;
    RefreshSheetChoosers(m_main.get());
    return m_main->activeSheet();
}

void tst_FrmQuery::controlsAndCaptions()
{
    FrmQuery *sheet = m_main->activeSheet();
    QVERIFY(sheet);
    auto *tabInfo = sheet->findChild<QTabBar *>(QStringLiteral("tabInfo"));
    auto *tabQuery = sheet->findChild<QTabBar *>(QStringLiteral("TabQuery"));
    QVERIFY(tabInfo && tabQuery);
    QCOMPARE(tabInfo->tabText(1), QStringLiteral("&Tables"));
    QCOMPARE(tabInfo->tabToolTip(2), QStringLiteral("Show Available Views"));
    QCOMPARE(tabQuery->tabText(3), QStringLiteral("&SQL History"));
    QCOMPARE(tabQuery->currentIndex(), 0);
    QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("txtBuscar"))->text(),
             QStringLiteral("*.*"));
    QCOMPARE(sheet->historyList()->headerItem()->text(0), QStringLiteral("N\u00ba"));
    QCOMPARE(sheet->fieldList()->headerItem()->text(4), QStringLiteral("Nulls ?"));
    // Before any data source is chosen, the table and view lists are hidden.
    QVERIFY(sheet->tableList()->isHidden());
    QVERIFY(sheet->viewList()->isHidden());
    QCOMPARE(sheet->editor()->Language(), QStringLiteral("SQL"));
    QVERIFY(sheet->findChild<Grid *>(QStringLiteral("griQuery")));

    sheet->setSqlText(QStringLiteral("SELECT 1"));
    QCOMPARE(sheet->sqlText(), QStringLiteral("SELECT 1"));
}

void tst_FrmQuery::listsOfTheChosenDataSource()
{
    FrmQuery *sheet = connectedSheet();
    QVERIFY(sheet);
    QCOMPARE(texts(sheet->tableList()),
             (QStringList{QStringLiteral("Customers"), QStringLiteral("customers_old"),
                          QStringLiteral("Cast"), QStringLiteral("Cost"), QStringLiteral("Orders"),
                          QStringLiteral("Order Details")}));
    // Items keep the data source's order, with keys t1 to t6 for tables and v1 for the view.
    QCOMPARE(keys(sheet->tableList()),
             (QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3"),
                          QStringLiteral("t4"), QStringLiteral("t5"), QStringLiteral("t6")}));
    QCOMPARE(sheet->tableList()->topLevelItem(0)->data(0, kvn::ItemImageRole).toInt(), 5);
    QCOMPARE(keys(sheet->viewList()), QStringList{QStringLiteral("v1")});
    QCOMPARE(sheet->viewList()->topLevelItem(0)->data(0, kvn::ItemImageRole).toInt(), 8);
    auto *tabInfo = sheet->findChild<QTabBar *>(QStringLiteral("tabInfo"));
    // The tab captions carry the item counts, 6 tables and 1 view.
    QCOMPARE(tabInfo->tabText(1), QStringLiteral("&Tables (6)"));
    QCOMPARE(tabInfo->tabText(2), QStringLiteral("&Views (1)"));
    // The lists were filled inside a busy phase; the commands are back afterwards.
    QVERIFY(m_main->button(QStringLiteral("cmdSalir"))->isEnabled());
}

void tst_FrmQuery::search_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    // The data source's own order, as the schema gave it.
    const QStringList all{QStringLiteral("Customers"), QStringLiteral("customers_old"),
                          QStringLiteral("Cast"),      QStringLiteral("Cost"),
                          QStringLiteral("Orders"),    QStringLiteral("Order Details")};
    // "*.*", empty and blank patterns all list everything. " C?st " is trimmed and ? matches one
    // character. "Cust*" leaves out customers_old because case counts.
    QTest::newRow("star dot star lists all") << QStringLiteral("*.*") << all;
    QTest::newRow("empty lists all") << QString() << all;
    QTest::newRow("blanks list all") << QStringLiteral("   ") << all;
    QTest::newRow("Cust* is case-sensitive")
        << QStringLiteral("Cust*") << QStringList{QStringLiteral("Customers")};
    QTest::newRow("C?st") << QStringLiteral(" C?st ")
                          << QStringList{QStringLiteral("Cast"), QStringLiteral("Cost")};
}

void tst_FrmQuery::search()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    FrmQuery *sheet = connectedSheet();
    QVERIFY(sheet);
    auto *tabInfo = sheet->findChild<QTabBar *>(QStringLiteral("tabInfo"));
    auto *search = sheet->findChild<QLineEdit *>(QStringLiteral("txtBuscar"));
    search->setText(pattern);

    // On the quick-view tab Enter does nothing.
    tabInfo->setCurrentIndex(0);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(sheet->tableList()->topLevelItemCount(), 6);

    tabInfo->setCurrentIndex(1);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(texts(sheet->tableList()), expected);
    for (const QString &key : keys(sheet->tableList()))
        QVERIFY(key.isEmpty()); // found items carry no key
    // The caption keeps the full count of 6 even when the search shows fewer.
    QCOMPARE(tabInfo->tabText(1), QStringLiteral("&Tables (6)"));
    // A search that finds something shows no prompt.
    QVERIFY(kvn::Prompt::history().isEmpty());
}

void tst_FrmQuery::searchWithoutMatch()
{
    FrmQuery *sheet = connectedSheet();
    QVERIFY(sheet);
    auto *tabInfo = sheet->findChild<QTabBar *>(QStringLiteral("tabInfo"));
    auto *search = sheet->findChild<QLineEdit *>(QStringLiteral("txtBuscar"));
    // Tab 2 shows the views, so the search runs on the view list.
    tabInfo->setCurrentIndex(2);
    search->setText(QStringLiteral("zz*"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(sheet->viewList()->topLevelItemCount(), 0);
    // The caption keeps the count of 1 although the list is now empty.
    QCOMPARE(tabInfo->tabText(2), QStringLiteral("&Views (1)"));
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).text, QStringLiteral("No matches found."));
    QCOMPARE(prompts.at(0).icon, QStringLiteral("critical"));

    // A pattern that cannot be read ends quietly.
    kvn::Prompt::clearHistory();
    search->setText(QStringLiteral("v_[cust"));
    QTest::keyClick(search, Qt::Key_Return);
    // The unclosed bracket leaves the list empty and shows no prompt.
    QCOMPARE(sheet->viewList()->topLevelItemCount(), 0);
    QVERIFY(kvn::Prompt::history().isEmpty());
}

void tst_FrmQuery::doubleClickRunsTableOrView_data()
{
    QTest::addColumn<bool>("tables");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("statement");
    QTest::newRow("plain table stays bare")
        << true << QStringLiteral("Orders") << QStringLiteral("SELECT * FROM Orders");
    // A name containing a space is put in double quotes; plain names stay bare.
    QTest::newRow("name with a space is quoted")
        << true << QStringLiteral("Order Details")
        << QStringLiteral("SELECT * FROM \"Order Details\"");
    QTest::newRow("view") << false << QStringLiteral("v_customers")
                          << QStringLiteral("SELECT * FROM v_customers");
}

void tst_FrmQuery::doubleClickRunsTableOrView()
{
    QFETCH(bool, tables);
    QFETCH(QString, name);
    QFETCH(QString, statement);
    FrmQuery *sheet = connectedSheet();
    QVERIFY(sheet);
    QSignalSpy run(sheet, &FrmQuery::runRequested);
    QTreeWidget *list = tables ? sheet->tableList() : sheet->viewList();
    QTreeWidgetItem *item = itemNamed(list, name);
    QVERIFY(item);
    // The handler works from the current item. doubleClickNeedsSelections shows that it refuses
    // when there is none.
    list->setCurrentItem(item);
    // Emitting the signal directly needs no item geometry or mouse events.
    Q_EMIT list->itemDoubleClicked(item, 0);
    QCOMPARE(sheet->sqlText(), statement);
    QCOMPARE(run.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->isRunning(), 30000); // the run goes on in the window

    // The quoted statement really runs on the data source.
    DbAccess::Connection c;
    QVERIFY(c.Open(m_shop));
    // A separate connection runs the same statement, showing that the quoted name is valid SQL for
    // SQLite.
    QVERIFY(c.Execute(statement));
}

void tst_FrmQuery::doubleClickNeedsSelections()
{
    FrmQuery *sheet = connectedSheet();
    QVERIFY(sheet);
    QSignalSpy run(sheet, &FrmQuery::runRequested);
    sheet->setSqlText(QStringLiteral("kept"));
    // Three refusals in turn: no current table, no current view, then no data source. In each case
    // an item is still passed with the signal.
    sheet->tableList()->clearSelection();
    sheet->tableList()->setCurrentItem(nullptr);
    Q_EMIT sheet->tableList()->itemDoubleClicked(sheet->tableList()->topLevelItem(0), 0);
    sheet->viewList()->setCurrentItem(nullptr);
    Q_EMIT sheet->viewList()->itemDoubleClicked(sheet->viewList()->topLevelItem(0), 0);
    sheet->clearDataSources();
    Q_EMIT sheet->tableList()->itemDoubleClicked(sheet->tableList()->topLevelItem(0), 0);

    QStringList shown;
    for (const kvn::PromptRecord &p : kvn::Prompt::history()) {
        QCOMPARE(p.icon, QStringLiteral("critical"));
        shown.append(p.text);
    }
    // One critical prompt per refusal, in this order. No run starts, and the editor text stays
    // unchanged.
    QCOMPARE(shown, (QStringList{QStringLiteral("You must select a table."),
                                 QStringLiteral("You must select a View."),
                                 QStringLiteral("You must select a DataSource.")}));
    QCOMPARE(run.count(), 0);
    QCOMPARE(sheet->sqlText(), QStringLiteral("kept"));
}

void tst_FrmQuery::gridClickFillsQuickView()
{
    FrmQuery *sheet = m_main->activeSheet();
    Grid *grid = sheet->grid();
    // SetText takes the column first, then the row. Row 0 holds the field names; rows 1 and 2 hold
    // values.
    grid->setMaxCols(2);
    grid->setMaxRows(2);
    grid->SetText(1, 0, QStringLiteral("id"));
    grid->SetText(2, 0, QStringLiteral("name"));
    grid->SetText(1, 1, QStringLiteral("1"));
    grid->SetText(2, 1, QStringLiteral("Ada"));
    grid->SetText(1, 2, QStringLiteral("2"));
    grid->SetText(2, 2, QString());

    // An empty quick view stays empty.
    Q_EMIT grid->Click(1, 1);
    QCOMPARE(sheet->quickView()->topLevelItemCount(), 0);

    // With one item in it, the quick view is no longer empty. The next row click rebuilds it from
    // the header row and that row's values.
    new QTreeWidgetItem(sheet->quickView(), QStringList{QStringLiteral("id")});
    auto *tabInfo = sheet->findChild<QTabBar *>(QStringLiteral("tabInfo"));
    // Tab 1 is chosen first, to show that a row click switches back to tab 0.
    tabInfo->setCurrentIndex(1);
    Q_EMIT grid->Click(2, 0); // the header row changes nothing
    QCOMPARE(sheet->quickView()->topLevelItemCount(), 1);
    Q_EMIT grid->Click(2, 1);
    QCOMPARE(texts(sheet->quickView()),
             (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    QCOMPARE(texts(sheet->quickView(), 1),
             (QStringList{QStringLiteral("1"), QStringLiteral("Ada")}));
    QCOMPARE(sheet->quickView()->topLevelItem(0)->data(0, kvn::ItemImageRole).toInt(), 3);
    QCOMPARE(tabInfo->currentIndex(), 0);

    // A double-click on an empty value opens no viewer (it would block here).
    Q_EMIT grid->Click(1, 2);
    Q_EMIT grid->DblClick(2, 2);
    QCOMPARE(sheet->quickView()->currentItem(), sheet->quickView()->topLevelItem(1));
}

void tst_FrmQuery::quickInfoGetsTheWholeLargeValue()
{
    FrmQuery *sheet = m_main->activeSheet();
    Grid *grid = sheet->grid();
    grid->setMaxCols(1);
    grid->setMaxRows(1);
    grid->SetText(1, 0, QStringLiteral("doc"));
    QString big;
    // Appends numbered lines until the text reaches 3 MiB.
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += QStringLiteral("line %1 of a large document\n").arg(i);
    grid->SetText(1, 1, big);
    new QTreeWidgetItem(sheet->quickView(), QStringList{QStringLiteral("doc")});

    // The list line holds the start of the value: painting the whole of it took minutes.
    Q_EMIT grid->Click(1, 1);
    const QString line = sheet->quickView()->topLevelItem(0)->text(1);
    // The list line holds at most 1024 characters plus the ellipsis U+2026. Without the ellipsis
    // it must be the start of the value.
    QVERIFY(line.size() <= 1025);
    QVERIFY(line.endsWith(QChar(0x2026)));
    QVERIFY(big.startsWith(line.chopped(1)));
    // Paints the list off-screen, so the truncated line is actually drawn.
    sheet->quickView()->grab();

    // Quick Info opens on the whole value.
    QString shown;
    // A zero-time timer fires inside the modal dialog's event loop. It reads the value and
    // accepts, so the DblClick emit below returns. If no FrmVisor is modal, shown stays empty and
    // the check fails.
    QTimer::singleShot(0, this, [&shown] {
        if (auto *visor = qobject_cast<FrmVisor *>(QApplication::activeModalWidget())) {
            shown = visor->value();
            visor->accept();
        }
    });
    Q_EMIT grid->DblClick(1, 1);
    QVERIFY(shown == big);
}

void tst_FrmQuery::headerClickFlipsOrder()
{
    FrmQuery *sheet = connectedSheet();
    QVERIFY(sheet);
    QTreeWidget *list = sheet->tableList();
    Q_EMIT list->header()->sectionClicked(1); // any column: the first one is the key
    const QStringList ascending = texts(list);
    // The first click sorts ascending by name, so Cast comes before Cost.
    QCOMPARE(ascending.first(), QStringLiteral("Cast"));
    QCOMPARE(ascending.at(1), QStringLiteral("Cost"));
    // A second click, on a different section, gives the exact reverse order.
    Q_EMIT list->header()->sectionClicked(0);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(texts(list), descending);
}

void tst_FrmQuery::f5RunsWhateverModifiers()
{
    FrmQuery *sheet = m_main->activeSheet();
    QSignalSpy run(sheet, &FrmQuery::runRequested);
    sheet->editor()->setFocus();
    // The keys go to whichever widget holds focus after setFocus(), which may be a child of the
    // editor.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_F5);
    QTest::keyClick(focus, Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyClick(focus, Qt::Key_F5, Qt::ControlModifier);
    // Plain, Shift and Ctrl presses of F5 each request one run, 3 in all.
    QCOMPARE(run.count(), 3);
}

void tst_FrmQuery::pagesAndSplitter()
{
    FrmQuery *sheet = m_main->activeSheet();
    // One page shows at a time. The history page shows both the list and the statement view.
    sheet->showPage(FrmQuery::PageResult);
    QVERIFY(sheet->grid()->isVisible());
    QVERIFY(!sheet->editor()->isVisible());
    sheet->showPage(FrmQuery::PageHistory);
    QVERIFY(sheet->historyList()->isVisible());
    QVERIFY(sheet->historyView()->isVisible());
    QVERIFY(!sheet->grid()->isVisible());
    sheet->showPage(FrmQuery::PageQuery);
    QVERIFY(sheet->editor()->isVisible());

    auto *frame = sheet->parentWidget();
    frame->resize(900, 500);
    sheet->moveSplitter(500);
    // A request for 500 comes back as 3750.
    QCOMPARE(sheet->splitterLeft(), 3750);
    // Too near the right edge goes back to 4000.
    const int widthTwips = frame->width() * 1440 / sheet->logicalDpiX();
    sheet->moveSplitter(widthTwips - 1000);
    QCOMPARE(sheet->splitterLeft(), 4000);
    // A sheet shrunk as far as it goes keeps the splitter in range, without looping; it goes
    // no narrower than its controls need, so 6000 twips is out of reach.
    frame->resize(900, 500);
    sheet->moveSplitter(3750);
    QCOMPARE(sheet->splitterLeft(), 3750);
    // At 96 dpi, 6000 twips is 400 px. The sheet's minimum size keeps it wider, and QTRY waits for
    // the layout to apply that.
    frame->resize(6000 * sheet->logicalDpiX() / 1440, 500);
    QTRY_VERIFY(sheet->width() >= sheet->minimumSizeHint().width());
    const int narrowest = frame->width() * 1440 / sheet->logicalDpiX();
    // Subtracts 3750 from the narrowest width. E.g. 6500 twips leaves 2750, above 2500, so the
    // splitter stays at 3750. 6200 leaves 2450, so it returns to 4000.
    QCOMPARE(sheet->splitterLeft(), narrowest - 3750 <= 2500 ? 4000 : 3750);
}

void tst_FrmQuery::everyTabShowsAtEverySize_data()
{
    QTest::addColumn<QSize>("size"); // an empty size: the sheet's own
    QTest::newRow("smallest the sheet goes") << QSize(1, 1);
    QTest::newRow("as it opens") << QSize();
    QTest::newRow("2560 x 1440") << QSize(2560, 1440);
}

void tst_FrmQuery::everyTabShowsAtEverySize()
{
    QFETCH(QSize, size);
    FrmQuery *sheet = connectedSheet();
    QVERIFY(sheet);
    // A large catalogue widens the left tabs.
    sheet->findChild<QTabBar *>(QStringLiteral("tabInfo"))
        ->setTabText(1, QStringLiteral("&Tables (12345)"));
    auto *frame = qobject_cast<QMdiSubWindow *>(sheet->parentWidget());
    QVERIFY(frame);
    // QSize() is invalid, so the "as it opens" row skips the resize and keeps the sheet's own
    // size.
    if (size.isValid())
        frame->resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QTest::qWait(20); // the layouts settle from the event loop
    QTRY_VERIFY(sheet->width() >= sheet->minimumSizeHint().width() &&
                sheet->height() >= sheet->minimumSizeHint().height());
    // A 1 x 1 request is overridden by the sheet's minimum size, so the frame size is checked only
    // for larger requests.
    if (size.isValid() && size.width() > 1)
        QCOMPARE(frame->size(), size);

    checkNoOverlap(sheet);
    // A QVERIFY inside a helper returns only from that helper. This check stops the test after the
    // first failure, so later checks do not add to it.
    if (QTest::currentTestFailed())
        return;
    checkTabs(sheet, "tabInfo");
    if (QTest::currentTestFailed())
        return;
    checkTabs(sheet, "TabQuery");
    if (QTest::currentTestFailed())
        return;

    // The splitter dragged as far as it goes either way leaves both sides whole.
    auto *splitter = sheet->findChild<QWidget *>(QStringLiteral("Splitter"));
    QVERIFY(splitter);
    // Records the splitter colour before the drag, to compare after release.
    const QColor face = splitter->palette().color(QPalette::Window);
    // Drags the full sheet width left, then right, past either limit.
    for (int to : {-sheet->width(), sheet->width()}) {
        const int before = splitter->x();
        const QPoint grip = splitter->rect().center();
        QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
        QTest::mouseMove(splitter, grip + QPoint(to / 2, 0));
        // During a drag the splitter turns grey (128, 128, 128); the original colour returns on
        // release.
        QCOMPARE(splitter->palette().color(QPalette::Window), QColor(128, 128, 128));
        QTest::mouseMove(splitter, grip + QPoint(to, 0));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip + QPoint(to, 0));
        // splitterLeft is the splitter's x in sheet coordinates converted to twips and rounded.
        // E.g. 250 px at 96 dpi gives 3750.
        QTRY_COMPARE(sheet->splitterLeft(), int(std::lround(splitter->mapTo(sheet, QPoint()).x() *
                                                            1440.0 / sheet->logicalDpiX())));
        QCOMPARE(splitter->palette().color(QPalette::Window), face);
        // Left, the splitter stops at the left side's minimum, where it may already be.
        if (size.width() > 1) // at the smallest size there is no room to move
            QVERIFY(to < 0 ? splitter->x() <= before : splitter->x() > before);
        checkTabs(sheet, "tabInfo");
        if (QTest::currentTestFailed())
            return;
        checkTabs(sheet, "TabQuery");
        if (QTest::currentTestFailed())
            return;
    }
}

void tst_FrmQuery::historyPageClicks()
{
    // The trailing slash is part of the folder value. Removing the file leaves only the two
    // statements written next.
    settings().HistoryFolder = m_dir.path() + QLatin1Char('/');
    QFile::remove(historyFileName());
    // Both writes must succeed. The two-line statement is listed on one line, as "SELECT 1 FROM
    // a".
    QVERIFY(GrabaHistorialSQL(QStringLiteral("SELECT 1\nFROM a")));
    QVERIFY(GrabaHistorialSQL(QStringLiteral("SELECT 2")));
    FrmQuery *sheet = m_main->activeSheet();
    sheet->reloadHistory();
    sheet->parentWidget()->resize(900, 500);
    auto *tabs = sheet->findChild<QTabBar *>(QStringLiteral("TabQuery"));
    // Tab 3 is SQL History, which makes the list visible.
    tabs->setCurrentIndex(3);
    QTreeWidget *list = sheet->historyList();
    QVERIFY(list->isVisible());
    QCOMPARE(texts(list, 1), (QStringList{QStringLiteral("SELECT 2"),
                                          QStringLiteral("SELECT 1 FROM a")})); // newest first

    // A click shows the statement; a double-click puts it in the editor without running it.
    QSignalSpy run(sheet, &FrmQuery::runRequested);
    QTreeWidgetItem *older = list->topLevelItem(1);
    const QPoint at = list->visualItemRect(older).center();
    // Clicks go to the viewport, which receives the tree's mouse events; the point is in viewport
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(sheet->historyView()->Text(), QStringLiteral("SELECT 1 FROM a"));
    QCOMPARE(tabs->currentIndex(), 3);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(sheet->sqlText(), QStringLiteral("SELECT 1 FROM a"));
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(sheet->editor()->isVisible());
    QCOMPARE(run.count(), 0);
    // Clears the shared history folder that was set at the start of this test.
    settings().HistoryFolder.clear();
}

QTEST_MAIN(tst_FrmQuery)
#include "tst_frmquery.moc"
