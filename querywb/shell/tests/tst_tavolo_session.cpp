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

QTEST_GUILESS_MAIN(tst_TavoloSession)
#include "tst_tavolo_session.moc"
