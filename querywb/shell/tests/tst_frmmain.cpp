/*
 * Tests the main window (FrmMain) with Qt Test, giving each test a fresh temporary home through
 * TAVOLO_HOME, default settings and scripted prompts. With scripted prompts, answers are queued
 * ahead of time and each prompt shown is recorded in a history. start() reads the startup
 * settings, builds and shows the window, then waits for its workspace to finish loading. The tests
 * trigger toolbar actions by object name and then check several things: sheet numbering, reopening
 * saved queryN.sql files and which commands are enabled. They also check the quit question and
 * what closing writes to TAVOLO.INI, the auxiliary windows, saving after an edit, the toolbar
 * buttons and icons, and that window placement is restored on the next start. cleanup() marks the
 * window as quitting before destroying it, so tearing down the fixture is not handled as a user
 * exit.
 */
#include "frminfo.h"
#include "frmmain.h"
#include "frmquery.h"
#include "frmstop.h"
#include "frmvisor.h"
#include "tavolosettings.h"

#include "kvnprompt.h"
#include "kvnutility.h"

#include <QAction>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace tavolo;

// The size a widget has when it is hidden.
class SizeAtHide : public QObject
{
public:
    // Stays at -1 x -1 until a Hide event arrives, so a frame that is never hidden fails the
    // comparison with 0 x 0.
    QSize size{-1, -1};
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter only records the size. It returns false, so the Hide event still reaches the
        // watched widget.
        if (event->type() == QEvent::Hide)
            size = static_cast<QWidget *>(watched)->size();
        return false;
    }
};

// Qt Test runs the private slots in their declared order, calling init() before each test and
// cleanup() after it.
class tst_FrmMain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sheetNumbering();
    void savedSheetsReopen_data();
    void savedSheetsReopen();
    void busyPhaseKeepsTransactionButtons();
    void exitRefusedWhileRunning();
    void exitDeclined();
    void exitSavesSheets();
    void auxiliaryWindows();
    void sheetsSavedSoonAfterAnEdit();
    void firstStartShowsEveryToolbarButton();
    void toolbarButtonsShowIconsOfTheirOwn_data();
    void toolbarButtonsShowIconsOfTheirOwn();
    void windowLayoutComesBack();

private:
    void start();
    void writeFile(const QString &name, const QByteArray &content);
    QStringList captions() const;
    // Replaced in every init(). Assigning a new directory deletes the previous one, so no test
    // sees TAVOLO.INI or query files left by another.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<FrmMain> m_main;
    // Pointer handed back by useScripted(); it is not deleted here. Tests queue the answers that
    // the next prompts will receive.
    kvn::ScriptedPromptBackend *m_prompts = nullptr;
};

void tst_FrmMain::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    // The tests look for TAVOLO.INI and queryN.sql under this directory, so it must be set before
    // the window reads or writes any settings.
    qputenv("TAVOLO_HOME", m_home->path().toLocal8Bit());
    // Resets the shared settings object, so values changed by an earlier test do not carry over.
    settings() = Settings();
    m_prompts = kvn::Prompt::useScripted();
    // Clears the history, so later checks count only the prompts shown in this test.
    kvn::Prompt::clearHistory();
}

void tst_FrmMain::cleanup()
{
    if (m_main)
        m_main->setQuitting(); // closing the fixture is no exit
    m_main.reset();
}

void tst_FrmMain::start()
{
    // Runs before the window is built, so an INI written with writeFile() or a layout saved by an
    // earlier close takes effect. A second call replaces m_main, destroying the closed window.
    readStartupSettings(settings());
    m_main = std::make_unique<FrmMain>();
    m_main->show();
    m_main->load();
    // Loading finishes from the event loop. QTRY spins the loop and polls for up to 30000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(m_main->isWorkspaceLoaded(), 30000);
}

void tst_FrmMain::writeFile(const QString &name, const QByteArray &content)
{
    QFile f(m_home->filePath(name));
    // QVERIFY returns only from this helper. A failed open is recorded, but the calling test goes
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Lists each visible sheet as "title/Tag", e.g. "Query : 1/q1". Hidden frames are skipped, and the
// list is sorted so that creation and activation order do not matter.
QStringList tst_FrmMain::captions() const
{
    QStringList list;
    for (QMdiSubWindow *sub : m_main->mdiArea()->subWindowList()) {
        if (!sub->isHidden())
            list.append(sub->widget()->windowTitle() + QLatin1Char('/') +
                        sub->widget()->property("Tag").toString());
    }
    list.sort();
    return list;
}

void tst_FrmMain::sheetNumbering()
{
    // A first start opens one sheet, numbered 1 and tagged q1.
    start();
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Halvera! - Tavolo!"));
    QCOMPARE(captions(), QStringList{QStringLiteral("Query : 1/q1")});
    m_main->button(QStringLiteral("cmdNuevo"))->trigger();
    m_main->button(QStringLiteral("cmdNuevo"))->trigger();
    // A new sheet starts with this clause template, using CRLF line ends.
    QCOMPARE(m_main->activeSheet()->sqlText(),
             QStringLiteral(
                 "SELECT * \r\n\r\nFROM\r\n\r\nWHERE\r\n\r\nGROUP BY\r\n\r\nORDER BY\r\n\r\n"));

    // Close sheet 2 of 3: the next sheet takes 2, the one after it 4. Its frame collapses
    // before it goes.
    auto *frame = qobject_cast<QMdiSubWindow *>(m_main->sheet(2)->parentWidget());
    // Activating the frame makes cmdEliminar act on sheet 2.
    m_main->mdiArea()->setActiveSubWindow(frame);
    SizeAtHide watcher;
    frame->installEventFilter(&watcher);
    m_main->button(QStringLiteral("cmdEliminar"))->trigger();
    QVERIFY(!m_main->sheet(2));
    QCOMPARE(watcher.size, QSize(0, 0));
    QCOMPARE(captions(),
             (QStringList{QStringLiteral("Query : 1/q1"), QStringLiteral("Query : 3/q3")}));
    m_main->button(QStringLiteral("cmdNuevo"))->trigger();
    // The freed number 2 is reused first. The next sheet then goes past the highest number, 3, and
    // gets 4, which makes four slots in all.
    QCOMPARE(m_main->activeSheet()->sheetNumber(), 2);
    m_main->button(QStringLiteral("cmdNuevo"))->trigger();
    QCOMPARE(m_main->activeSheet()->sheetNumber(), 4);
    QCOMPARE(m_main->sheetSlotCount(), 4);
}

void tst_FrmMain::savedSheetsReopen_data()
{
    // Empty means the [Querys] section holds no count.
    QTest::addColumn<QByteArray>("nquerys");
    QTest::addColumn<QStringList>("files");  // query1.sql, query2.sql, ...; "-" for a missing file
    QTest::addColumn<QStringList>("sheets"); // texts of the open sheets, by number

    // With nothing saved, the window still opens one empty sheet.
    QTest::newRow("no saved sheets") << QByteArray("") << QStringList() << QStringList{QString()};
    QTest::newRow("first empty, second with text")
        << QByteArray("2") << QStringList{QString(), QStringLiteral("SELECT 2")}
        << QStringList{QString(), QStringLiteral("SELECT 2")};
    // The missing query2.sql takes no slot, so "C" becomes sheet 2.
    QTest::newRow("missing file skipped")
        << QByteArray("3")
        << QStringList{QStringLiteral("A"), QStringLiteral("-"), QStringLiteral("C")}
        << QStringList{QStringLiteral("A"), QStringLiteral("C")};
    // A count of 1 limits reading to query1.sql; query2.sql is never opened.
    QTest::newRow("files beyond the count ignored")
        << QByteArray("1") << QStringList{QStringLiteral("A"), QStringLiteral("B")}
        << QStringList{QStringLiteral("A")};
}

void tst_FrmMain::savedSheetsReopen()
{
    QFETCH(QByteArray, nquerys);
    QFETCH(QStringList, files);
    QFETCH(QStringList, sheets);
    // The INI is written with CRLF line ends.
    writeFile(QStringLiteral("TAVOLO.INI"), "[Querys]\r\nnquerys=" + nquerys + "\r\n");
    for (int i = 0; i < files.size(); ++i) {
        if (files.at(i) != QLatin1String("-"))
            writeFile(QStringLiteral("query%1.sql").arg(i + 1), files.at(i).toUtf8());
    }
    start();
    QStringList texts;
    for (int n = 1; n <= m_main->sheetSlotCount(); ++n)
        texts.append(m_main->sheet(n) ? m_main->sheet(n)->sqlText() : QStringLiteral("<free>"));
    QCOMPARE(texts, sheets);
}

void tst_FrmMain::busyPhaseKeepsTransactionButtons()
{
    start();
    QAction *begin = m_main->button(QStringLiteral("cmdIniTrx"));
    QAction *commit = m_main->button(QStringLiteral("cmdFinTrx"));
    QAction *rollback = m_main->button(QStringLiteral("cmdRollTrx"));
    QVERIFY(begin->isEnabled());
    QVERIFY(!commit->isEnabled() && !rollback->isEnabled());
    QVERIFY(!m_main->button(QStringLiteral("cmdQStop"))->isEnabled());

    // As during a transaction: begin off, the other two on.
    begin->setEnabled(false);
    commit->setEnabled(true);
    rollback->setEnabled(true);
    // New Query tiles the sheets in a phase of its own inside its phase.
    m_main->button(QStringLiteral("cmdNuevo"))->trigger();
    QVERIFY(!begin->isEnabled());
    QVERIFY(commit->isEnabled() && rollback->isEnabled());
    m_main->button(QStringLiteral("cmdCascade"))->trigger();
    m_main->button(QStringLiteral("cmdTileV"))->trigger();
    QVERIFY(!begin->isEnabled());
    QVERIFY(commit->isEnabled() && rollback->isEnabled());
    QVERIFY(!m_main->button(QStringLiteral("cmdQStop"))->isEnabled());
    QVERIFY(!m_main->button(QStringLiteral("cmdDetener"))->isEnabled());
    QVERIFY(m_main->button(QStringLiteral("cmdSalir"))->isEnabled());
    QVERIFY(m_main->button(QStringLiteral("cmdNuevo"))->isEnabled());
    // No override cursor is left, so every busy phase has ended.
    QVERIFY(!QApplication::overrideCursor());
}

void tst_FrmMain::exitRefusedWhileRunning()
{
    start();
    // A disabled cmdSalir stands for a run in progress, and closing must then be refused.
    m_main->button(QStringLiteral("cmdSalir"))->setEnabled(false);
    QVERIFY(!m_main->close());
    QVERIFY(kvn::Prompt::history().isEmpty()); // refused without a question
    QVERIFY(m_main->isVisible());
}

void tst_FrmMain::exitDeclined()
{
    start();
    m_main->activeSheet()->setSqlText(QStringLiteral("SELECT 1"));
    // Queued before close(). The scripted backend gives this answer to the quit question.
    m_prompts->queueAnswer(QStringLiteral("No"));
    QVERIFY(!m_main->close());
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).text, QStringLiteral("Are you sure to quit"));
    QCOMPARE(prompts.at(0).icon, QStringLiteral("question"));
    QCOMPARE(prompts.at(0).defaultAnswer, QStringLiteral("No"));
    // Declining leaves the sheet open, writes no query file and leaves the count unset in the INI.
    QVERIFY(m_main->sheet(1));
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("query1.sql"))));
    QCOMPARE(tavolo::ReadSetting(QStringLiteral("Querys"), QStringLiteral("nquerys"),
                                 settingsFileName()),
             QString());
}

void tst_FrmMain::exitSavesSheets()
{
    start();
    m_main->activeSheet()->setSqlText(QStringLiteral("first"));
    // Sheets 2 and 3 are created; sheet 2 stays empty.
    m_main->NewSheet();
    m_main->NewSheet();
    m_main->sheet(3)->setSqlText(QStringLiteral("third"));
    m_prompts->queueAnswer(QStringLiteral("Yes"));
    QVERIFY(m_main->close());
    // Sheets with text in sheet order; the empty middle sheet writes nothing.
    QFile q1(m_home->filePath(QStringLiteral("query1.sql")));
    QFile q2(m_home->filePath(QStringLiteral("query2.sql")));
    QVERIFY(q1.open(QIODevice::ReadOnly) && q2.open(QIODevice::ReadOnly));
    QCOMPARE(q1.readAll(), QByteArray("first"));
    QCOMPARE(q2.readAll(), QByteArray("third"));
    // Only two files are written, and nquerys counts the written files, not the sheets.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("query3.sql"))));
    QCOMPARE(tavolo::ReadSetting(QStringLiteral("Querys"), QStringLiteral("nquerys"),
                                 settingsFileName()),
             QStringLiteral("2"));
    QCOMPARE(tavolo::ReadSetting(QStringLiteral("Comandos"), QStringLiteral("ncomandos"),
                                 settingsFileName()),
             QStringLiteral("4"));
}

void tst_FrmMain::auxiliaryWindows()
{
    start();
    FrmStop *stop = FrmStop::instance(m_main.get());
    // A second call returns the same window.
    QCOMPARE(FrmStop::instance(m_main.get()), stop); // one instance
    stop->show();
    stop->setRowCount(1234);
    QCOMPARE(stop->findChild<QLabel *>(QStringLiteral("lblRegistros"))->text(),
             QStringLiteral("1234"));
    // With no run going on, Stop has nothing to end (tst_queryexecution stops a real load).
    stop->findChild<QPushButton *>(QStringLiteral("cmdStop"))->click();
    QVERIFY(!m_main->isRunning());
    // QPointer turns null once the window is deleted. QTRY_VERIFY spins the event loop, so a
    // deferred deletion also passes.
    QPointer<FrmStop> released(stop);
    FrmStop::release();
    QTRY_VERIFY(!released);

    FrmInfo *info = FrmInfo::instance(m_main.get());
    QCOMPARE(info->text(), QStringLiteral("Loading DataSource Information. Please Wait ..."));
    QCOMPARE(info->palette().color(QPalette::Window), QColor(0, 0, 192));
    QPointer<FrmInfo> banner(info);
    FrmInfo::release();
    QTRY_VERIFY(!banner);

    // Built on the stack with the main window as its parent. It is only constructed, never shown,
    // so nothing blocks.
    FrmVisor visor(QStringLiteral("line 1\nline 2"), m_main.get());
    QCOMPARE(visor.windowTitle(), QStringLiteral("Quick Info"));
    QCOMPARE(visor.value(), QStringLiteral("line 1\nline 2"));
}

void tst_FrmMain::sheetsSavedSoonAfterAnEdit()
{
    start();
    m_main->activeSheet()->setSqlText(QStringLiteral("SELECT 1"));
    m_main->NewSheet();
    m_main->NewSheet();
    m_main->sheet(3)->setSqlText(QStringLiteral("SELECT 3"));
    const QString q1 = m_home->filePath(QStringLiteral("query1.sql"));
    const QString q2 = m_home->filePath(QStringLiteral("query2.sql"));
    // Returns empty bytes while the file does not exist, so QTRY_COMPARE keeps polling instead of
    // failing at once.
    const auto content = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Written within about 2 seconds, in sheet order, the empty sheet left out; nothing closes.
    QTRY_COMPARE_WITH_TIMEOUT(content(q2), QByteArray("SELECT 3"), 4000);
    QCOMPARE(content(q1), QByteArray("SELECT 1"));
    QCOMPARE(tavolo::ReadSetting(QStringLiteral("Querys"), QStringLiteral("nquerys"),
                                 settingsFileName()),
             QStringLiteral("2"));
    QVERIFY(m_main->sheet(3));
    // Emptying sheet 1 leaves only sheet 3 with text. After the next save, the count drops to 1
    // and query1.sql holds "SELECT 3".
    m_main->sheet(1)->setSqlText(QString());
    QTRY_COMPARE_WITH_TIMEOUT(tavolo::ReadSetting(QStringLiteral("Querys"),
                                                  QStringLiteral("nquerys"), settingsFileName()),
                              QStringLiteral("1"), 4000);
    QCOMPARE(content(q1), QByteArray("SELECT 3"));
}

void tst_FrmMain::firstStartShowsEveryToolbarButton()
{
    start();
    // Waits until the window is exposed, so the toolbar geometry is final before it is measured.
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    auto *toolBar = m_main->findChild<QToolBar *>(QStringLiteral("tbrMain"));
    QVERIFY(toolBar);
    const QRect screen = m_main->screen()->availableGeometry();
    // The first-start size fits the screen's available area.
    QVERIFY(m_main->width() <= screen.width() && m_main->height() <= screen.height());
    // No button is left to the overflow arrow: each shows whole on the bar.
    auto *overflow = toolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    // QToolBar names its overflow button qt_toolbar_ext_button. Both an absent button and a hidden
    // one pass.
    QVERIFY(!overflow || !overflow->isVisible());
    int buttons = 0;
    for (QAction *action : toolBar->actions()) {
        if (action->isSeparator())
            continue;
        QWidget *button = toolBar->widgetForAction(action);
        QVERIFY2(button && button->isVisible(), qPrintable(action->objectName()));
        // Buttons are children of the toolbar, so their geometry is in toolbar coordinates and can
        // be compared with its rect() directly.
        QVERIFY2(toolBar->rect().contains(button->geometry()), qPrintable(action->objectName()));
        ++buttons;
    }
    QCOMPARE(buttons, 26); // the 24 of the window's design, Run Script and Explain
}

void tst_FrmMain::toolbarButtonsShowIconsOfTheirOwn_data()
{
    QTest::addColumn<bool>("themed");
    QTest::newRow("the icon theme the family depends on") << true;
    QTest::newRow("no theme: the toolkit's standard pixmaps") << false;
}

void tst_FrmMain::toolbarButtonsShowIconsOfTheirOwn()
{
    QFETCH(bool, themed);
    const QString theme = QIcon::themeName();
    const QString fallback = QIcon::fallbackThemeName();
    // Theme names are process-wide. The guard restores them even when a QVERIFY returns early, so
    // later tests see the original theme.
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeName(theme);
        QIcon::setFallbackThemeName(fallback);
    });
    if (themed) {
        QIcon::setThemeName(QString());
        kvn::useIconTheme();
    } else {
        // A theme name that does not exist, set as both the primary and the fallback theme, leaves
        // no theme icon to find.
        QIcon::setThemeName(QStringLiteral("no-such-theme"));
        QIcon::setFallbackThemeName(QStringLiteral("no-such-theme"));
    }
    start();
    auto *toolBar = m_main->findChild<QToolBar *>(QStringLiteral("tbrMain"));
    QVERIFY(toolBar);
    // Two buttons look alike when their icons draw the same pixels.
    QHash<QByteArray, QString> byLook;
    for (QAction *action : toolBar->actions()) {
        if (action->isSeparator())
            continue;
        const QString key = action->objectName();
        if (themed)
            QVERIFY2(!action->icon().name().isEmpty(),
                     qPrintable(key + QStringLiteral(" is not themed")));
        const QImage image =
            action->icon().pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!image.isNull(), qPrintable(key));
        const QByteArray look(reinterpret_cast<const char *>(image.constBits()),
                              image.sizeInBytes());
        // The hash is keyed by the raw pixel bytes. A repeat fails with both action names in the
        // message.
        QVERIFY2(!byLook.contains(look),
                 qPrintable(key + QStringLiteral(" looks like ") + byLook.value(look)));
        byLook.insert(look, key);
    }
}

void tst_FrmMain::windowLayoutComesBack()
{
    start();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    const QRect placed(40, 30, 700, 500);
    m_main->setGeometry(placed);
    // Stored as given. It reads back as 5000 in the Splitter key and after the restart.
    m_main->activeSheet()->moveSplitter(5000);
    m_main->activeSheet()->setHistorySplit(300);
    m_prompts->queueAnswer(QStringLiteral("Yes"));
    QVERIFY(m_main->close());
    const auto value = [](const char *key) {
        return tavolo::ReadSetting(QStringLiteral("Window"), QLatin1String(key),
                                   settingsFileName());
    };
    // Width is saved in pixels, the 700 set above.
    QCOMPARE(value("Width"), QStringLiteral("700"));
    QCOMPARE(value("Maximized"), QStringLiteral("0"));
    QCOMPARE(value("Splitter"), QStringLiteral("5000"));

    // The next start: the same place and size, and the splitters where they were left.
    start();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QCOMPARE(m_main->geometry(), placed);
    QVERIFY(!m_main->isMaximized());
    QCOMPARE(m_main->activeSheet()->splitterLeft(), 5000);
    // The history split may come back up to 10 px off, e.g. 295 or 305 pass.
    QVERIFY(qAbs(m_main->activeSheet()->historySplit() - 300) <= 10);

    // Maximised at the end, maximised at the next start, with the size it had before.
    m_main->showMaximized();
    QTRY_VERIFY(m_main->isMaximized());
    m_prompts->queueAnswer(QStringLiteral("Yes"));
    QVERIFY(m_main->close());
    // Closing while maximised saves Maximized=1. The earlier normal geometry is kept, as
    // showNormal() returns to the placed rectangle.
    QCOMPARE(value("Maximized"), QStringLiteral("1"));
    start();
    QTRY_VERIFY(m_main->isMaximized());
    m_main->showNormal();
    QTRY_COMPARE(m_main->geometry(), placed);
}

QTEST_MAIN(tst_FrmMain)
#include "tst_frmmain.moc"
