// Whole sessions of the real program, driven by UI scripts.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Each test runs the built program as a child QProcess with TAVOLO_HOME set to a fresh
// QTemporaryDir, the offscreen platform and a UI script file named by HALVERA_UI_SCRIPT. It then
// checks the exit code, the lines the script printed on standard output and the files left in that
// folder.
class tst_TavoloSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void session_data();
    void session();
    void runOnSampleDataSource();
    void runScriptOnSampleDataSource();
    void sheetsSurviveAKill();
    void twoWorkbenchesKeepTheirSheets();

private:
    /** Makes the sample database in @p home, runs tavolo on it with @p steps as its UI script
     *  and puts what it printed in @p lines. Skips when the samples are not there. */
    void runOnSample(const QTemporaryDir &home, const QString &steps, QStringList *lines);
};

void tst_TavoloSession::session_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("output"); // lines expected on standard output, in order
    QTest::addColumn<QStringList>("files");  // "name=content" of files left in the program folder

    // Only query1.sql is listed, so only that file's content is checked. Other files in the folder
    // are not looked at.
    QTest::newRow("new sheet, text, exit saves it")
        << QStringLiteral("key frmMain Ctrl+N\n"
                          "wait-idle\n"
                          "get frmQuery windowTitle\n"
                          "set txtQuery SELECT * FROM customers\n"
                          "answer Yes\n"
                          "click File/Exit\n")
        << 0
        << QStringList{QStringLiteral("get frmQuery.windowTitle = Query : 2"),
                       QStringLiteral("prompt question Tavolo | Are you sure to quit -> Yes")}
        << QStringList{QStringLiteral("query1.sql=SELECT * FROM customers")};
    // The queued "No" answers the quit question, so the window stays visible. "query1.sql=-"
    // asserts that no sheet file was written, because the exit save never ran.
    QTest::newRow("exit declined keeps the program open")
        << QStringLiteral("answer No\n"
                          "close frmMain\n"
                          "get frmMain visible\n")
        << 0
        << QStringList{QStringLiteral("prompt question Tavolo | Are you sure to quit -> No"),
                       QStringLiteral("get frmMain.visible = True")}
        << QStringList{QStringLiteral("query1.sql=-")};
    // An empty files list means no file is checked for this row.
    QTest::newRow("about box") << QStringLiteral("click Help/About Halvera - Tavolo ! ...\n") << 0
                               << QStringList{QStringLiteral(
                                      "prompt information Tavolo | Halvera! - Tavolo! -> OK")}
                               << QStringList();
    // Keys typed in the SQL editor that the menus use run the menu command, not the editor's.
    QTest::newRow("Ctrl+T in the editor goes to a line")
        << QStringLiteral("set txtQuery one\\ntwo\\nthree\n"
                          "answer 2\n"
                          "key txtQuery Ctrl+T\n"
                          "wait-idle\n"
                          "get txtQuery Text\n"
                          "get txtQuery SelStart\n")
        << 0
        << QStringList{QStringLiteral("prompt input Go To Line | Line number (1 - 3): -> 2"),
                       QStringLiteral("get txtQuery.Text = one\\ntwo\\nthree"),
                       QStringLiteral("get txtQuery.SelStart = 4")}
        << QStringList();
    // After Ctrl+D removes the second sheet, the title and text read back come from the one left.
    // That sheet is "Query : 1" and its editor is empty.
    QTest::newRow("Ctrl+D in the editor removes the sheet")
        << QStringLiteral("key frmMain Ctrl+N\n"
                          "wait-idle\n"
                          "set txtQuery SELECT 2\n"
                          "key txtQuery Ctrl+D\n"
                          "wait-idle\n"
                          "get frmQuery windowTitle\n"
                          "get txtQuery Text\n")
        << 0
        << QStringList{QStringLiteral("get frmQuery.windowTitle = Query : 1"),
                       QStringLiteral("get txtQuery.Text = ")}
        << QStringList();
    // A script naming a control that does not exist ends the program with exit code 2 and no line
    // on standard output.
    QTest::newRow("unknown control stops the script")
        << QStringLiteral("click cmdNowhere\n") << 2 << QStringList() << QStringList();
}

void tst_TavoloSession::session()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QStringList, output);
    QFETCH(QStringList, files);

    // The directory is removed when it goes out of scope, so each row starts from an empty program
    // folder.
    QTemporaryDir home;
    const QString scriptFile = home.filePath(QStringLiteral("session.ui"));
    QFile f(scriptFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(script.toUtf8());
    f.close();

    QProcess tavolo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVOLO_HOME"), home.path());
    env.insert(QStringLiteral("HALVERA_UI_SCRIPT"), scriptFile);
    env.insert(QStringLiteral("HALVERA_UI_TIMEOUT"), QStringLiteral("1000"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tavolo.setProcessEnvironment(env);
    tavolo.start(QStringLiteral(TAVOLO_BINARY), QStringList());
    QVERIFY(tavolo.waitForFinished(60000));
    const QString err = QString::fromUtf8(tavolo.readAllStandardError());
    // Standard error is read only to serve as the failure message, so a wrong exit code shows what
    // the program reported.
    QVERIFY2(tavolo.exitCode() == exitCode, qPrintable(err));
    // Qt::SkipEmptyParts drops the empty piece after the final newline, so the output column lists
    // printed lines only.
    QStringList lines = QString::fromUtf8(tavolo.readAllStandardOutput())
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, output);
    // Each entry splits at its first '='. section(…, 1) keeps everything after it, so the content
    // may itself hold '='. For example, "query1.sql=SELECT * FROM customers" gives the name
    // query1.sql and the content "SELECT * FROM customers".
    for (const QString &expected : std::as_const(files)) {
        const QString name = expected.section(QLatin1Char('='), 0, 0);
        const QString content = expected.section(QLatin1Char('='), 1);
        QFile file(home.filePath(name));
        // "-" marks a file that must not exist.
        if (content == QLatin1String("-")) {
            QVERIFY2(!file.exists(), qPrintable(name));
            continue;
        }
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        QCOMPARE(QString::fromUtf8(file.readAll()), content);
    }
}

void tst_TavoloSession::runOnSample(const QTemporaryDir &home, const QString &steps,
                                    QStringList *lines)
{
    const QString script =
        qEnvironmentVariable("HALVERA_SAMPLES_DIR") + QLatin1String("/make-sample-db.sh");
    // QSKIP here leaves only this helper and marks the test skipped; lines stays empty. Callers
    // therefore test currentTestFailed() or an empty lines before checking anything.
    if (!QFile::exists(script))
        QSKIP("the sample database script is not at HALVERA_SAMPLES_DIR");
    QProcess make;
    // The sample script builds its files in home/sample. The ODBCINI setting below points at the
    // odbc.ini inside that folder.
    make.start(QStringLiteral("bash"), {script, home.filePath(QStringLiteral("sample"))});
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);

    QFile f(home.filePath(QStringLiteral("run.ui")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(steps.toUtf8());
    f.close();
    QProcess tavolo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVOLO_HOME"), home.path());
    // The ODBC driver manager reads this odbc.ini. The scripts' treConexiones/HalveraSample picks
    // a data source from the connection tree.
    env.insert(QStringLiteral("ODBCINI"), home.filePath(QStringLiteral("sample/odbc.ini")));
    env.insert(QStringLiteral("HALVERA_UI_SCRIPT"), f.fileName());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tavolo.setProcessEnvironment(env);
    tavolo.start(QStringLiteral(TAVOLO_BINARY), QStringList());
    QVERIFY(tavolo.waitForFinished(120000));
    // A non-zero exit fails the test, with standard error as the message.
    QVERIFY2(tavolo.exitCode() == 0, tavolo.readAllStandardError().constData());
    *lines = QString::fromUtf8(tavolo.readAllStandardOutput())
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void tst_TavoloSession::runOnSampleDataSource()
{
    QTemporaryDir home;
    // Connect from the dialog, run a statement with F5, read the result, quit and start again.
    const QString steps = QStringLiteral(
        "wait-idle\n"
        "click cmdConectar\n"
        "click treConexiones/HalveraSample\n"
        "click cmdAccion_0\n"
        "wait-idle\n"
        "click cmdAccion_4\n"
        "set txtQuery SELECT customer_id, name FROM customers\\nORDER BY customer_id\n"
        "key txtQuery F5\n"
        "wait-idle\n"
        "get staQuery_2 text\n"
        "dump lviewDetalle\n"
        "get griQuery DataRowCnt\n"
        "dump lvwHistorial\n"
        // Quick Info on a value of 2 MB opens at once and leaves the window usable.
        "set txtQuery SELECT 'first' AS k, hex(zeroblob(1000000)) AS big\n"
        "key txtQuery F5\n"
        "wait-idle\n"
        "click griQuery/first\n"
        "wait-idle\n"
        "double-click lviewCampos/big\n"
        "wait-idle\n"
        "get frmVisor windowTitle\n"
        "click cmdOk\n"
        "wait-idle\n"
        "get staQuery_2 text\n"
        "answer Yes\n"
        "close frmMain\n");
    QStringList lines;
    runOnSample(home, steps, &lines);
    // Nothing more is checked after a failure or a skip inside runOnSample, since lines would be
    // empty or the test already marked.
    if (QTest::currentTestFailed() || lines.isEmpty())
        return;
    // The first query returns the eight customer rows, and the status bar reports them.
    QVERIFY2(lines.contains(QStringLiteral("get staQuery_2.text = 8 records loaded.")),
             qPrintable(lines.join(QLatin1Char('\n'))));
    // dump prints one "item" line per list row with its columns joined by " | ". Here the whole
    // line must match exactly.
    QVERIFY(lines.contains(QStringLiteral("item  | customer_id | Integer | 4 | 10 | Si")));
    QVERIFY(lines.contains(QStringLiteral("get griQuery.DataRowCnt = 8")));
    // The history line shows the statement with its line break turned into a space.
    QVERIFY2(lines.contains(QStringLiteral(
                 "item k1 | 0001 | SELECT customer_id, name FROM customers ORDER BY customer_id")),
             qPrintable(lines.join(QLatin1Char('\n'))));

    QVERIFY(lines.contains(QStringLiteral("get frmVisor.windowTitle = Quick Info")));
    // The second query returns one row, so the status bar text changes to "1 records loaded.".
    QVERIFY(lines.contains(QStringLiteral("get staQuery_2.text = 1 records loaded.")));

    // The sheet's text came back through the exit save.
    QFile saved(home.filePath(QStringLiteral("query1.sql")));
    // The confirmed exit saves the sheet, so query1.sql holds the last text set: the query whose
    // hex column is two million characters long.
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()),
             QStringLiteral("SELECT 'first' AS k, hex(zeroblob(1000000)) AS big"));
}

void tst_TavoloSession::runScriptOnSampleDataSource()
{
    QTemporaryDir home;
    // Connect, run a script of three statements with Alt+X (the UPDATE is a critical command,
    // confirmed when its turn comes), look at its pages and photograph the messages.
    const QString shot = home.filePath(QStringLiteral("messages.png"));
    // The "\\n" escapes put the three statements on three lines of the editor. The "answer Yes"
    // queued before Alt+X is used when the UPDATE asks for confirmation.
    const QString steps =
        QStringLiteral("wait-idle\n"
                       "click cmdConectar\n"
                       "click treConexiones/HalveraSample\n"
                       "click cmdAccion_0\n"
                       "wait-idle\n"
                       "click cmdAccion_4\n"
                       "set txtQuery SELECT count(*) AS n FROM customers;\\n"
                       "UPDATE customers SET name = name WHERE customer_id < 0;\\n"
                       "SELECT name FROM customers ORDER BY customer_id LIMIT 2\n"
                       "answer Yes\n"
                       "key txtQuery Alt+X\n"
                       "wait-idle\n"
                       "get staQuery_2 text\n"
                       "get griQuery DataRowCnt\n"
                       "get griResult_1 DataRowCnt\n"
                       "dump TabQuery\n"
                       "choose TabQuery Messages\n"
                       "dump lvwMensajes\n"
                       "screenshot %1\n"
                       "answer Yes\n"
                       "close frmMain\n")
            .arg(shot);
    QStringList lines;
    runOnSample(home, steps, &lines);
    if (QTest::currentTestFailed() || lines.isEmpty())
        return;
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("get staQuery_2.text = 3 statements run.")),
             qPrintable(all));
    // griQuery holds the count's single row, and griResult_1 holds the two rows of the LIMIT 2
    // query.
    QVERIFY2(lines.contains(QStringLiteral("get griQuery.DataRowCnt = 1")), qPrintable(all));
    QVERIFY2(lines.contains(QStringLiteral("get griResult_1.DataRowCnt = 2")), qPrintable(all));
    // The '&' in the tab labels marks their keyboard mnemonics, and dump prints them as they are.
    QVERIFY2(all.contains(QLatin1String("| Result &2")) &&
                 all.contains(QLatin1String("| &Messages")),
             qPrintable(all));
    // One line per statement: its line, its first line, its rows, its time and how it ended.
    const QStringList expected[] = {
        {QStringLiteral("| 1 |"), QStringLiteral("| SELECT count(*) AS n FROM customers |"),
         QStringLiteral("| 1 returned |"), QStringLiteral("| OK")},
        {QStringLiteral("| 2 |"), QStringLiteral("| UPDATE customers SET name = name WHERE"),
         QStringLiteral("| 0 affected |"), QStringLiteral("| OK")},
        {QStringLiteral("| 3 |"), QStringLiteral("| SELECT name FROM customers ORDER BY"),
         QStringLiteral("| 2 returned |"), QStringLiteral("| OK")}};
    // Each statement needs some "item " line that contains all of its parts. Because matching is
    // by substring, column widths and the time column do not affect the result.
    for (const QStringList &parts : expected) {
        const bool found = std::any_of(lines.cbegin(), lines.cend(), [&parts](const QString &l) {
            return l.startsWith(QLatin1String("item ")) &&
                   std::all_of(parts.cbegin(), parts.cend(),
                               [&l](const QString &p) { return l.contains(p); });
        });
        QVERIFY2(found, qPrintable(parts.join(QLatin1Char(' ')) + QLatin1Char('\n') + all));
    }
    // The screenshot command prints its path when it has run.
    QVERIFY(lines.contains(QStringLiteral("screenshot ") + shot));
    // A PNG of the window: its signature, then the size in the header chunk.
    QFile picture(shot);
    QVERIFY(picture.open(QIODevice::ReadOnly));
    // The first 24 bytes of a PNG are the 8-byte signature, the 4-byte chunk length and "IHDR",
    // then the width at offset 16 and the height at offset 20, both big-endian.
    const QByteArray head = picture.read(24);
    QVERIFY(head.startsWith("\x89PNG\r\n\x1a\n"));
    // The four bytes are combined most significant first. The quint8 cast keeps bytes from 0x80 up
    // from being sign-extended. For example, the bytes 00 00 03 20 give 800.
    const auto be32 = [&head](int at) {
        return (quint32(quint8(head[at])) << 24) | (quint32(quint8(head[at + 1])) << 16) |
               (quint32(quint8(head[at + 2])) << 8) | quint32(quint8(head[at + 3]));
    };
    // A width above 300 and a height above 200 show that a real window was captured, not an empty
    // image.
    QVERIFY2(be32(16) > 300 && be32(20) > 200,
             qPrintable(QStringLiteral("%1 x %2").arg(be32(16)).arg(be32(20))));
}

void tst_TavoloSession::sheetsSurviveAKill()
{
    QTemporaryDir home;
    QFile f(home.filePath(QStringLiteral("kill.ui")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Within the script string, "\\n" puts a line break into the text. The 3 s wait gives the
    // running program time to write the sheet. The line printed next is the marker the test waits
    // for, and the 60 s wait keeps the program alive until it is killed.
    f.write("set txtQuery SELECT 'kept'\\nFROM t\n"
            "wait 3000\n"
            "get frmMain visible\n"
            "wait 60000\n");
    f.close();
    QProcess tavolo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVOLO_HOME"), home.path());
    env.insert(QStringLiteral("HALVERA_UI_SCRIPT"), f.fileName());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tavolo.setProcessEnvironment(env);
    tavolo.start(QStringLiteral(TAVOLO_BINARY), QStringList());
    QVERIFY(tavolo.waitForStarted());
    QByteArray output;
    // readAllStandardOutput returns only the bytes not read before, so output collects them across
    // polls until the marker appears.
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += tavolo.readAllStandardOutput()).contains("get frmMain.visible"), 30000);
    tavolo.kill(); // as a crash would: no exit save runs
    QVERIFY(tavolo.waitForFinished(10000));

    QFile saved(home.filePath(QStringLiteral("query1.sql")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file holds a real newline where the script had the escape. It was written while the
    // program ran, because the kill left no exit save.
    QCOMPARE(saved.readAll(), QByteArray("SELECT 'kept'\nFROM t"));
    QFile ini(home.filePath(QStringLiteral("TAVOLO.INI")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // TAVOLO.INI still records one sheet after the kill.
    QVERIFY(ini.readAll().contains("nquerys=1"));
}

// Two workbenches on one folder: the second one's exit save must not write over the sheets of
// the first, which then dies; the next start brings both back.
void tst_TavoloSession::twoWorkbenchesKeepTheirSheets()
{
    QTemporaryDir home;
    // Writes the steps to a file in the shared home and starts the program on it. All three runs
    // below use the same TAVOLO_HOME.
    const auto start = [&home](QProcess *tavolo, const QString &name, const QByteArray &steps) {
        QFile f(home.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(steps);
        f.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVOLO_HOME"), home.path());
        env.insert(QStringLiteral("HALVERA_UI_SCRIPT"), f.fileName());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tavolo->setProcessEnvironment(env);
        tavolo->start(QStringLiteral(TAVOLO_BINARY), QStringList());
        QVERIFY(tavolo->waitForStarted());
    };

    QProcess first;
    // The first workbench waits 120 s after its marker, so it is still running while the second
    // one starts and exits.
    start(&first, QStringLiteral("first.ui"),
          "set txtQuery SELECT 'first'\n"
          "wait 3000\n"
          "get frmMain visible\n"
          "wait 120000\n");
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += first.readAllStandardOutput()).contains("get frmMain.visible"), 30000);

    QProcess second;
    // The second workbench fills two sheets and exits with Yes while the first holds the folder.
    start(&second, QStringLiteral("second.ui"),
          "set txtQuery SELECT 'second'\n"
          "key frmMain Ctrl+N\n"
          "wait-idle\n"
          "set txtQuery SELECT 'third'\n"
          "answer Yes\n"
          "click File/Exit\n");
    QVERIFY(second.waitForFinished(60000));
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
    // Killed, the first runs no exit save. Its sheet has only what it wrote while running.
    first.kill();
    QVERIFY(first.waitForFinished(10000));

    QProcess next;
    // The third run only starts and exits. Its start brings back the sheets of both earlier
    // workbenches, and its exit saves them as query1 to query3.
    start(&next, QStringLiteral("next.ui"),
          "wait-idle\n"
          "answer Yes\n"
          "click File/Exit\n");
    QVERIFY(next.waitForFinished(60000));
    QVERIFY2(next.exitCode() == 0, next.readAllStandardError().constData());
    QStringList texts;
    for (int n = 1; n <= 3; ++n) {
        QFile saved(home.filePath(QStringLiteral("query%1.sql").arg(n)));
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(saved.fileName()));
        texts.append(QString::fromUtf8(saved.readAll()));
    }
    // Sorting removes the order in which the three sheets got their numbers from the comparison.
    texts.sort();
    QCOMPARE(texts,
             (QStringList{QStringLiteral("SELECT 'first'"), QStringLiteral("SELECT 'second'"),
                          QStringLiteral("SELECT 'third'")}));
    QFile ini(home.filePath(QStringLiteral("TAVOLO.INI")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The settings file ends up counting all three sheets.
    QVERIFY(ini.readAll().contains("nquerys=3"));
    // The second workbench's own folder was taken in and is gone.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("sessions"))));
}

// The test process needs no GUI of its own; each child program runs its GUI on the offscreen
// platform.
QTEST_GUILESS_MAIN(tst_TavoloSession)
#include "tst_tavolo_session.moc"
