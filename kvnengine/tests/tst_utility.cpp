/*
 * Table-driven checks of the engine's small helpers: path separators, pipe-separated fields,
 * rounding from twips to pixels, path and value helpers, and how the data and state folders are
 * chosen. The folder tests point XDG_CONFIG_HOME, XDG_STATE_HOME, HOME and the test variable
 * KVN_TEST_HOME at temporary folders, so the chosen folder can be compared exactly.
 */
#include "kvnutility.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class tst_Utility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trailingSeparator_data();
    void trailingSeparator();
    void field_data();
    void field();
    void pathsAndValues();
    void twipsToPixels_data();
    void twipsToPixels();
    void dataFolder();
    void stateFolder();
};

void tst_Utility::trailingSeparator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "/a/b"
                          << "/a/b/";
    QTest::newRow("one") << "/a/b/"
                         << "/a/b/";
    // Several trailing slashes collapse to one; root stays a single slash and an empty path stays
    // empty.
    QTest::newRow("many collapse to one") << "/a/b///"
                                          << "/a/b/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("empty stays empty") << ""
                                       << "";
}

void tst_Utility::trailingSeparator()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(kvn::withTrailingSeparator(path), expected);
}

void tst_Utility::field_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    // Fields count from 1: field 1 of the colour line is AliceBlue and field 5 is 255.
    QTest::newRow("first") << "AliceBlue|F0F8FF|240|248|255" << 1 << "AliceBlue";
    QTest::newRow("last") << "AliceBlue|F0F8FF|240|248|255" << 5 << "255";
    // A field past the end, field 0 and an empty field between two pipes all give an empty string.
    QTest::newRow("past the end") << "a|b" << 3 << "";
    QTest::newRow("zero") << "a|b" << 0 << "";
    QTest::newRow("empty field") << "a||c" << 2 << "";
}

void tst_Utility::field()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(kvn::field(text, n, QStringLiteral("|")), expected);
}

void tst_Utility::twipsToPixels_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    // A twip is 1/1440 inch, so pixels = twips * dpi / 1440: 9000 * 96 / 1440 = 600, and 7 * 96 /
    // 1440 = 0.47 rounds to 0 while 8 gives 0.53 and rounds to 1.
    QTest::newRow("an inch at 96 dpi") << 1440 << 96.0 << 96;
    QTest::newRow("15 twips a pixel at 96 dpi") << 9000 << 96.0 << 600;
    QTest::newRow("below half a pixel") << 7 << 96.0 << 0;
    QTest::newRow("above half a pixel") << 8 << 96.0 << 1;
    // At 120 dpi 6 twips are exactly half a pixel: halves go away from zero, everywhere alike.
    QTest::newRow("a half at 120 dpi") << 6 << 120.0 << 1;
    QTest::newRow("a negative half") << -6 << 120.0 << -1;
    // 1800 * 192 / 1440 = 240.
    QTest::newRow("at 192 dpi") << 1800 << 192.0 << 240;
}

void tst_Utility::twipsToPixels()
{
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(kvn::twipsToPixels(twips, dpi), pixels);
}

void tst_Utility::pathsAndValues()
{
    // folderOf keeps the trailing separator and returns empty for a bare file name.
    QCOMPARE(kvn::folderOf(QStringLiteral("/a/b/c.txt")), QStringLiteral("/a/b/"));
    QCOMPARE(kvn::folderOf(QStringLiteral("c.txt")), QString());
    // An empty value falls back to the default, while a non-empty one is kept.
    QCOMPARE(kvn::valueOrDefault(QString(), QStringLiteral("x")), QStringLiteral("x"));
    QCOMPARE(kvn::valueOrDefault(QStringLiteral("y"), QStringLiteral("x")), QStringLiteral("y"));
    // errorText joins source, number and description as "source : number description".
    QCOMPARE(kvn::errorText(QStringLiteral("NewConection"), -2147467259, QStringLiteral("Failed")),
             QStringLiteral("NewConection : -2147467259 Failed"));
    QCOMPARE(kvn::specialFolder(int(kvn::SpecialFolder::Drives)), QStringLiteral("/"));
    QVERIFY(kvn::folderExists(kvn::specialFolder(int(kvn::SpecialFolder::Desktop))));
    // An id with no special folder gives an empty string.
    QCOMPARE(kvn::specialFolder(5), QString());
    QVERIFY(kvn::fileExists(QCoreApplication::applicationFilePath()));
    // fileExists is false for a folder, while folderExists is true for the same path.
    QVERIFY(!kvn::fileExists(QDir::tempPath()));
    QVERIFY(kvn::folderExists(QDir::tempPath()));
}

void tst_Utility::dataFolder()
{
    QTemporaryDir own;
    QTemporaryDir config;
    // With KVN_TEST_HOME unset and a writable folder of its own, that folder is used, with a
    // trailing slash.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qunsetenv("KVN_TEST_HOME");
    QCOMPARE(kvn::dataFolder("KVN_TEST_HOME", own.path(), QStringLiteral("tavolo")),
             own.path() + QLatin1Char('/'));

    // An override wins and is created when missing.
    const QString overridden = own.filePath(QStringLiteral("elsewhere"));
    qputenv("KVN_TEST_HOME", overridden.toLocal8Bit());
    QCOMPARE(kvn::dataFolder("KVN_TEST_HOME", own.path(), QStringLiteral("tavolo")),
             overridden + QLatin1Char('/'));
    QVERIFY(QDir(overridden).exists());
    qunsetenv("KVN_TEST_HOME");

    // A folder that cannot be written (or does not exist) sends the files to the user's
    // configuration.
    const QString missing = own.filePath(QStringLiteral("no/such/folder"));
    // The fallback is the program's folder under XDG_CONFIG_HOME, which is created along the way.
    QCOMPARE(kvn::dataFolder("KVN_TEST_HOME", missing, QStringLiteral("tavolo")),
             config.path() + QStringLiteral("/tavolo/"));
    QVERIFY(QDir(config.filePath(QStringLiteral("tavolo"))).exists());

    // A system folder is never written, even by root, who could.
    QCOMPARE(kvn::dataFolder("KVN_TEST_HOME", QStringLiteral("/usr/bin"), QStringLiteral("tavolo")),
             config.path() + QStringLiteral("/tavolo/"));
}

void tst_Utility::stateFolder()
{
    QTemporaryDir own;
    QTemporaryDir home;
    const QString state = home.filePath(QStringLiteral("state"));
    // XDG_STATE_HOME points into a temporary folder whose state subfolder does not exist yet.
    qputenv("XDG_STATE_HOME", state.toLocal8Bit());
    qunsetenv("KVN_TEST_HOME");

    // A folder of its own that can be written keeps everything together, as does the override.
    QCOMPARE(kvn::stateFolder("KVN_TEST_HOME", own.path(), QStringLiteral("tavolo")),
             own.path() + QLatin1Char('/'));
    const QString overridden = own.filePath(QStringLiteral("elsewhere"));
    qputenv("KVN_TEST_HOME", overridden.toLocal8Bit());
    QCOMPARE(
        kvn::stateFolder("KVN_TEST_HOME", QStringLiteral("/usr/bin"), QStringLiteral("tavolo")),
        overridden + QLatin1Char('/'));
    qunsetenv("KVN_TEST_HOME");

    // An installed program records in the user's state folder, created when missing.
    QCOMPARE(
        kvn::stateFolder("KVN_TEST_HOME", QStringLiteral("/usr/bin"), QStringLiteral("tavolo")),
        state + QStringLiteral("/tavolo/"));
    QVERIFY(QDir(state + QStringLiteral("/tavolo")).exists());
    const QString missing = own.filePath(QStringLiteral("no/such/folder"));
    QCOMPARE(kvn::stateFolder("KVN_TEST_HOME", missing, QStringLiteral("tavolo")),
             state + QStringLiteral("/tavolo/"));

    // Without XDG_STATE_HOME the default of the XDG base directories applies.
    qunsetenv("XDG_STATE_HOME");
    // HOME is restored right after the call and before the comparison, so a failed comparison
    // cannot leave HOME changed for later tests.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const QString fromHome =
        kvn::stateFolder("KVN_TEST_HOME", QStringLiteral("/usr/bin"), QStringLiteral("tavolo"));
    qputenv("HOME", oldHome);
    // The default state home is HOME/.local/state, with the program's folder and a trailing slash
    // added.
    QCOMPARE(fromHome, home.path() + QStringLiteral("/.local/state/tavolo/"));
}

QTEST_GUILESS_MAIN(tst_Utility)
#include "tst_utility.moc"
