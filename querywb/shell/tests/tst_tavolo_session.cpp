// Whole sessions of the real program, driven by UI scripts.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class tst_TavoloSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void session_data();
    void session();
    void runOnSampleDataSource();
    void sheetsSurviveAKill();
};

void tst_TavoloSession::session_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("output"); // lines expected on standard output, in order
    QTest::addColumn<QStringList>("files");  // "name=content" of files left in the program folder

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
    QTest::newRow("exit declined keeps the program open")
        << QStringLiteral("answer No\n"
                          "close frmMain\n"
                          "get frmMain visible\n")
        << 0
        << QStringList{QStringLiteral("prompt question Tavolo | Are you sure to quit -> No"),
                       QStringLiteral("get frmMain.visible = True")}
        << QStringList{QStringLiteral("query1.sql=-")};
    QTest::newRow("about box") << QStringLiteral("click Help/About Halvera - Tavolo ! ...\n") << 0
                               << QStringList{QStringLiteral(
                                      "prompt information Tavolo | Halvera! - Tavolo! -> OK")}
                               << QStringList();
    QTest::newRow("unknown control stops the script")
        << QStringLiteral("click cmdNowhere\n") << 2 << QStringList() << QStringList();
}

void tst_TavoloSession::session()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QStringList, output);
    QFETCH(QStringList, files);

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
    QVERIFY2(tavolo.exitCode() == exitCode, qPrintable(err));
    QStringList lines = QString::fromUtf8(tavolo.readAllStandardOutput())
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, output);
    for (const QString &expected : std::as_const(files)) {
        const QString name = expected.section(QLatin1Char('='), 0, 0);
        const QString content = expected.section(QLatin1Char('='), 1);
        QFile file(home.filePath(name));
        if (content == QLatin1String("-")) {
            QVERIFY2(!file.exists(), qPrintable(name));
            continue;
        }
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        QCOMPARE(QString::fromUtf8(file.readAll()), content);
    }
}

void tst_TavoloSession::runOnSampleDataSource()
{
    const QString script =
        qEnvironmentVariable("HALVERA_SAMPLES_DIR") + QLatin1String("/make-sample-db.sh");
    if (!QFile::exists(script))
        QSKIP("the sample database script is not at HALVERA_SAMPLES_DIR");
    QTemporaryDir home;
    QProcess make;
    make.start(QStringLiteral("bash"), {script, home.filePath(QStringLiteral("sample"))});
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);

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
        "answer Yes\n"
        "close frmMain\n");
    QFile f(home.filePath(QStringLiteral("run.ui")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(steps.toUtf8());
    f.close();

    QProcess tavolo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVOLO_HOME"), home.path());
    env.insert(QStringLiteral("ODBCINI"), home.filePath(QStringLiteral("sample/odbc.ini")));
    env.insert(QStringLiteral("HALVERA_UI_SCRIPT"), f.fileName());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tavolo.setProcessEnvironment(env);
    tavolo.start(QStringLiteral(TAVOLO_BINARY), QStringList());
    QVERIFY(tavolo.waitForFinished(120000));
    QVERIFY2(tavolo.exitCode() == 0, tavolo.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(tavolo.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.contains(QStringLiteral("get staQuery_2.text = 8 records loaded.")),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(lines.contains(QStringLiteral("item  | customer_id | Integer | 4 | 10 | Si")));
    QVERIFY(lines.contains(QStringLiteral("get griQuery.DataRowCnt = 8")));
    QVERIFY2(lines.contains(QStringLiteral(
                 "item k1 | 0001 | SELECT customer_id, name FROM customers ORDER BY customer_id")),
             qPrintable(lines.join(QLatin1Char('\n'))));

    // The sheet's text came back through the exit save.
    QFile saved(home.filePath(QStringLiteral("query1.sql")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()),
             QStringLiteral("SELECT customer_id, name FROM customers\nORDER BY customer_id"));
}

void tst_TavoloSession::sheetsSurviveAKill()
{
    QTemporaryDir home;
    QFile f(home.filePath(QStringLiteral("kill.ui")));
    QVERIFY(f.open(QIODevice::WriteOnly));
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
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += tavolo.readAllStandardOutput()).contains("get frmMain.visible"), 30000);
    tavolo.kill(); // as a crash would: no exit save runs
    QVERIFY(tavolo.waitForFinished(10000));

    QFile saved(home.filePath(QStringLiteral("query1.sql")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("SELECT 'kept'\nFROM t"));
    QFile ini(home.filePath(QStringLiteral("TAVOLO.INI")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("nquerys=1"));
}

QTEST_GUILESS_MAIN(tst_TavoloSession)
#include "tst_tavolo_session.moc"
