// The sheets' query files on a full disk, in other encodings and as the only copy of a binary
// file; the autosave's worker; the folder and file modes; the settings read once per start.
#include "frmmain.h"
#include "frmquery.h"
#include "settingsload.h"
#include "sheetfiles.h"
#include "sheetwriter.h"
#include "tavolosettings.h"

#include "kvnprompt.h"
#include "kvnsmallfs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tavolo;

class tst_SheetSaving : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void fullDiskExitKeepsEveryEarlierSheet();
    void noFolderOfItsOwnSavesNoSheets_data();
    void noFolderOfItsOwnSavesNoSheets();
    void sheetFilesComeBackUnchanged_data();
    void sheetFilesComeBackUnchanged();
    void fileThatIsNoTextIsLeftAlone();
    void autosaveWritesOnlyChangedSheets();
    void exitWaitsForTheAutosave();
    void stateIsTheUsersAlone();
    void settingsFileReadOncePerStart();
    void windowShowsBeforeTheSheetsFill();

private:
    /** Points TAVOLO_HOME at @p home for the next start; made first with @p make. */
    void useHome(const QString &home, bool make = true);
    /** The start as the program makes it: the settings read once, the window, its load; waits
     *  for the saved sheets. */
    void start();
    /** start() without waiting for the saved sheets. */
    void startLoading();
    /** The exit, confirmed. */
    void exit();
    QString file(int n) const { return m_home + QStringLiteral("/query%1.sql").arg(n); }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush());
    }
    // Inode and change time: a file written again (SafeFile renames a new one into place)
    // changes them.
    static QByteArray identity(const QString &path)
    {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return "<missing>";
        return QByteArray::number(qulonglong(st.st_ino)) + '/' +
               QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' +
               QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
    }
    static int mode(const QString &path)
    {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    QStringList prompts(const char *icon) const
    {
        QStringList texts;
        for (const kvn::PromptRecord &p : kvn::Prompt::history()) {
            if (p.icon == QLatin1String(icon))
                texts.append(p.text);
        }
        return texts;
    }

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_home;
    std::unique_ptr<FrmMain> m_main;
    kvn::ScriptedPromptBackend *m_prompts = nullptr;
};

void tst_SheetSaving::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    useHome(m_temp->path());
    m_prompts = kvn::Prompt::useScripted();
    kvn::Prompt::clearHistory();
}

void tst_SheetSaving::cleanup()
{
    if (m_main)
        m_main->setQuitting(); // closing the fixture is no exit
    m_main.reset();
    releaseSheetFiles();
}

void tst_SheetSaving::useHome(const QString &home, bool make)
{
    if (make)
        QVERIFY(QDir().mkpath(home));
    m_home = home;
    qputenv("TAVOLO_HOME", QFile::encodeName(home));
}

void tst_SheetSaving::start()
{
    startLoading();
    QTRY_VERIFY_WITH_TIMEOUT(m_main->isWorkspaceLoaded(), 30000);
}

void tst_SheetSaving::startLoading()
{
    settings() = Settings();
    SettingsLoad load(settingsFileName());
    readStartupSettings(settings());
    m_main = std::make_unique<FrmMain>();
    m_main->show();
    m_main->load();
}

void tst_SheetSaving::exit()
{
    m_prompts->queueAnswer(QStringLiteral("Yes"));
    QVERIFY(m_main->close());
    m_main.reset();
    releaseSheetFiles();
}

void tst_SheetSaving::fullDiskExitKeepsEveryEarlierSheet()
{
    KVN_REQUIRE_SMALL_FS(fs);
    useHome(fs.path(QStringLiteral("home")));
    start();
    m_main->activeSheet()->setSqlText(QStringLiteral("SELECT 1"));
    for (const char *text : {"SELECT 2", "SELECT 3"}) {
        m_main->NewSheet();
        m_main->activeSheet()->setSqlText(QLatin1String(text));
    }
    exit();
    QCOMPARE(read(file(3)), QByteArray("SELECT 3"));
    const QByteArray ini = read(m_home + QStringLiteral("/TAVOLO.INI"));

    start();
    for (int n = 1; n <= 3; ++n)
        m_main->sheet(n)->setSqlText(QStringLiteral("SELECT %1 changed").arg(n));
    QVERIFY(fs.fill());
    exit();
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(read(file(n)), QByteArray("SELECT ") + QByteArray::number(n));
    QCOMPARE(read(m_home + QStringLiteral("/TAVOLO.INI")), ini);
    // Said, with the reason, in one message.
    const QStringList said = prompts("critical");
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.at(0).startsWith(QLatin1String("GrabaQuerys : ")), qPrintable(said.at(0)));
    QVERIFY2(said.at(0).contains(QLatin1String("query3.sql: ") + qt_error_string(ENOSPC)),
             qPrintable(said.at(0)));
    QStringList left = QDir(m_home).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("TAVOLO.INI"), QStringLiteral("query1.sql"),
                                QStringLiteral("query2.sql"), QStringLiteral("query3.sql")}));
}

void tst_SheetSaving::noFolderOfItsOwnSavesNoSheets_data()
{
    QTest::addColumn<bool>("otherWorkbench"); // another workbench holds the program folder
    QTest::newRow("program folder free") << false;
    QTest::newRow("program folder held") << true;
}

void tst_SheetSaving::noFolderOfItsOwnSavesNoSheets()
{
    QFETCH(bool, otherWorkbench);
    KVN_REQUIRE_SMALL_FS(fs);
    useHome(fs.path(QStringLiteral("home")));
    write(m_home + QStringLiteral("/TAVOLO.INI"), "[Querys]\r\nnquerys=1\r\n");
    write(file(1), "SELECT 'theirs'");
    std::unique_ptr<QLockFile> held;
    if (otherWorkbench) {
        held = std::make_unique<QLockFile>(m_home + QStringLiteral("/tavolo.lock"));
        QVERIFY(held->tryLock(0));
    }
    QVERIFY(fs.fill());
    start();
    // One attempt at a folder of its own, taken back; the user is told once, with the reason.
    QVERIFY(!QFileInfo::exists(m_home + QStringLiteral("/sessions")));
    QVERIFY(!sheetFiles().canSave());
    QCOMPARE(prompts("critical"),
             QStringList{QStringLiteral("The sheets of this session cannot be saved in %1/: %2")
                             .arg(m_home, qt_error_string(ENOSPC))});
    m_main->activeSheet()->setSqlText(QStringLiteral("SELECT 'mine'"));
    m_main->NewSheet();
    m_main->activeSheet()->setSqlText(QStringLiteral("SELECT 'mine too'"));
    fs.release();       // room again: still nothing goes into the folder it holds no lock on
    QTest::qWait(2500); // past the autosave's 2 seconds
    exit();
    QCOMPARE(prompts("critical").size(), 1);
    QCOMPARE(read(file(1)), QByteArray("SELECT 'theirs'"));
    QVERIFY(!QFile::exists(file(2)));
    QCOMPARE(read(m_home + QStringLiteral("/TAVOLO.INI")).contains("nquerys=1\r\n"), true);
}

void tst_SheetSaving::sheetFilesComeBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // as the sheet shows it

    QTest::newRow("UTF-8") << QByteArray("SELECT 'M\xc3\xa1laga'\r\n")
                           << QStringLiteral("SELECT 'M\u00e1laga'\r\n");
    QTest::newRow("UTF-8 with byte order mark")
        << QByteArray("\xef\xbb\xbfSELECT '\xe2\x82\xac'") << QStringLiteral("SELECT '\u20ac'");
    QTest::newRow("Windows-1252") << QByteArray("SELECT 'M\xe1laga', '\x80', '\x93x\x94'")
                                  << QStringLiteral(
                                         "SELECT 'M\u00e1laga', '\u20ac', '\u201cx\u201d'");
    QTest::newRow("Windows-1252, bytes it leaves undefined")
        << QByteArray("SELECT '\x81\x8d\x8f\x90\x9d\xff'")
        << QStringLiteral("SELECT '\u0081\u008d\u008f\u0090\u009d\u00ff'");
}

void tst_SheetSaving::sheetFilesComeBackUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    write(m_home + QStringLiteral("/TAVOLO.INI"), "[Querys]\r\nnquerys=2\r\n");
    write(file(1), bytes);
    write(file(2), "SELECT 2");
    const QByteArray before = identity(file(1));
    QTest::qWait(20); // a file written again would show another change time

    start();
    QCOMPARE(m_main->sheet(1)->sqlText(), text);
    QTest::qWait(2500); // an autosave's chance to write it
    exit();
    QCOMPARE(read(file(1)), bytes);
    QCOMPARE(identity(file(1)), before); // not even written again with the same bytes

    // Once the user changes it, it is written, as UTF-8.
    start();
    m_main->sheet(1)->setSqlText(text + QStringLiteral(" -- \u00e9"));
    exit();
    QCOMPARE(read(file(1)), (text + QStringLiteral(" -- \u00e9")).toUtf8());
    QCOMPARE(read(file(2)), QByteArray("SELECT 2"));
}

void tst_SheetSaving::fileThatIsNoTextIsLeftAlone()
{
    QByteArray binary(64 * 1024, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) % 251);
    write(m_home + QStringLiteral("/TAVOLO.INI"), "[Querys]\r\nnquerys=3\r\n");
    write(file(1), "SELECT 1");
    write(file(2), binary);
    write(file(3), "SELECT 3");

    start();
    QCOMPARE(prompts("exclamation"),
             QStringList{QStringLiteral("These saved sheets were not opened and are left as they "
                                        "are:\n%1: it is no text (it holds NUL bytes)")
                             .arg(file(2))});
    QCOMPARE(m_main->sheet(1)->sqlText(), QStringLiteral("SELECT 1"));
    QCOMPARE(m_main->sheet(2)->sqlText(), QStringLiteral("SELECT 3"));
    // The first sheet goes, a new one comes: nothing takes the binary file's number.
    m_main->mdiArea()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow *>(m_main->sheet(1)->parentWidget()));
    m_main->EliminarHojaConsulta();
    m_main->NewSheet();
    m_main->activeSheet()->setSqlText(QStringLiteral("SELECT 4"));
    exit();
    QCOMPARE(read(file(2)), binary);
    QCOMPARE(read(file(1)), QByteArray("SELECT 4"));
    QCOMPARE(read(file(3)), QByteArray("SELECT 3"));
    QCOMPARE(ReadSetting(QStringLiteral("Querys"), QStringLiteral("nquerys"), settingsFileName()),
             QStringLiteral("3"));

    // Found and said again at the next start; both sheets are back.
    kvn::Prompt::clearHistory();
    start();
    QCOMPARE(prompts("exclamation").size(), 1);
    QCOMPARE(m_main->sheet(1)->sqlText(), QStringLiteral("SELECT 4"));
    QCOMPARE(m_main->sheet(2)->sqlText(), QStringLiteral("SELECT 3"));
}

void tst_SheetSaving::autosaveWritesOnlyChangedSheets()
{
    write(m_home + QStringLiteral("/TAVOLO.INI"), "[Querys]\r\nnquerys=3\r\n");
    for (int n = 1; n <= 3; ++n)
        write(file(n), "SELECT " + QByteArray::number(n));
    const QByteArray first = identity(file(1));
    const QByteArray third = identity(file(3));
    QTest::qWait(20);
    start();
    m_main->sheet(2)->setSqlText(QStringLiteral("SELECT 2 changed"));
    QTRY_COMPARE_WITH_TIMEOUT(read(file(2)), QByteArray("SELECT 2 changed"), 5000);
    QCOMPARE(identity(file(1)), first);
    QCOMPARE(identity(file(3)), third);
    QCOMPARE(mode(file(2)), 0600);

    // A sheet that goes moves those after it down: they are written at their new numbers.
    m_main->mdiArea()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow *>(m_main->sheet(1)->parentWidget()));
    m_main->EliminarHojaConsulta();
    QTRY_COMPARE_WITH_TIMEOUT(
        ReadSetting(QStringLiteral("Querys"), QStringLiteral("nquerys"), settingsFileName()),
        QStringLiteral("2"), 5000);
    QCOMPARE(read(file(1)), QByteArray("SELECT 2 changed"));
    QCOMPARE(read(file(2)), QByteArray("SELECT 3"));
}

void tst_SheetSaving::exitWaitsForTheAutosave()
{
    // A batch still being written when the exit comes: the exit waits for it, takes its results
    // at once and they do not come again later.
    SheetWriter writer;
    QSignalSpy written(&writer, &SheetWriter::batchWritten);
    const QString big = QString(4 * 1024 * 1024, QLatin1Char('x'));
    QVERIFY(
        writer.start({{1, file(1), big}, {2, m_home + QStringLiteral("/none/query2.sql"), big}}));
    QVERIFY(writer.isBusy());
    QVERIFY(!writer.start({{1, file(1), QStringLiteral("second")}})); // one batch at a time
    writer.finish();
    QVERIFY(!writer.isBusy());
    QCOMPARE(written.size(), 1);
    const auto results = written.at(0).at(0).value<QList<SheetWriter::Result>>();
    QCOMPARE(results.size(), 2);
    QVERIFY(results.at(0).written);
    QVERIFY(!results.at(1).written);
    QCOMPARE(results.at(1).error, qt_error_string(ENOENT));
    QCOMPARE(read(file(1)).size(), big.size());
    QTest::qWait(50);
    QCOMPARE(written.size(), 1);

    // Started, then its writer goes: the file is still written whole.
    {
        SheetWriter gone;
        QVERIFY(gone.start({{3, file(3), big}}));
    }
    QCOMPARE(read(file(3)).size(), big.size());
}

void tst_SheetSaving::stateIsTheUsersAlone()
{
    useHome(m_temp->filePath(QStringLiteral("state/tavolo")), false);
    start();
    m_main->activeSheet()->setSqlText(QStringLiteral("ALTER USER u PASSWORD 'secret'"));
    exit();
    QCOMPARE(mode(m_home), 0700);
    QCOMPARE(mode(file(1)), 0600);
    QCOMPARE(mode(m_home + QStringLiteral("/TAVOLO.INI")), 0600);

    // A second workbench's folder of its own, beside the first.
    QLockFile held(m_home + QStringLiteral("/tavolo.lock"));
    QVERIFY(held.tryLock(0));
    start();
    QVERIFY(sheetFiles().canSave() && !sheetFiles().ownsProgramFolder());
    QCOMPARE(mode(m_home + QStringLiteral("/sessions")), 0700);
    QCOMPARE(mode(sheetFiles().folder()), 0700);
    m_main->activeSheet()->setSqlText(QStringLiteral("SELECT 2"));
    const QString own = sheetFiles().queryFile(1);
    exit();
    QCOMPARE(mode(own), 0600);
}

void tst_SheetSaving::settingsFileReadOncePerStart()
{
    // A 10 MB line among the settings.
    QByteArray ini = "[Editor]\r\nLetra=Mono Sans\r\nSize=12\r\n[Notes]\r\nlong=" +
                     QByteArray(10 * 1024 * 1024, 'n') +
                     "\r\n[Sentencias]\r\nnSentencias=1\r\nSentencia1=SELECT\r\nColor1=255\r\n"
                     "[Comandos]\r\nncomandos=1\r\ncomando1=DELETE,1\r\n"
                     "[Window]\r\nWidth=500\r\nHeight=400\r\n[Querys]\r\nnquerys=1\r\n";
    write(m_home + QStringLiteral("/TAVOLO.INI"), ini);
    write(file(1), "SELECT 1");
    const int before = SettingsLoad::fileReads();
    start();
    QCOMPARE(SettingsLoad::fileReads() - before, 1);
    QCOMPARE(settings().EditorFontName, QStringLiteral("Mono Sans"));
    QCOMPARE(settings().EditorFontSize, 12);
    QCOMPARE(settings().SqlKeywords.size(), 1);
    QCOMPARE(settings().CriticalCommands.size(), 1);
    QCOMPARE(m_main->width(), 500);
    QCOMPARE(m_main->sheet(1)->sqlText(), QStringLiteral("SELECT 1"));
}

void tst_SheetSaving::windowShowsBeforeTheSheetsFill()
{
    write(m_home + QStringLiteral("/TAVOLO.INI"), "[Querys]\r\nnquerys=3\r\n");
    for (int n = 1; n <= 3; ++n)
        write(file(n), "SELECT " + QByteArray::number(n));
    startLoading();
    // The window is there and its load has returned; the sheets come in as the event loop runs,
    // and the commands (the exit among them) wait for them.
    QVERIFY(m_main->isVisible());
    QVERIFY(!m_main->isWorkspaceLoaded());
    QVERIFY(!m_main->button(QStringLiteral("cmdSalir"))->isEnabled());
    QVERIFY(!m_main->close());
    QSignalSpy loaded(m_main.get(), &FrmMain::workspaceLoaded);
    QVERIFY(loaded.wait(30000));
    QVERIFY(m_main->button(QStringLiteral("cmdSalir"))->isEnabled());
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(m_main->sheet(n)->sqlText(), QStringLiteral("SELECT %1").arg(n));
}

QTEST_MAIN(tst_SheetSaving)
#include "tst_sheetsaving.moc"
