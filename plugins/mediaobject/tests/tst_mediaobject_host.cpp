/*
 * Runs the host program as a separate process with plugin.cMediaObject and checks what it prints:
 * the component's describing members, and what Start returns and leaves in OutputString when a
 * step script drives the dialog. The host prints one "call" or "get" line per request, and the
 * tests compare those lines exactly.
 */
#include "plugintestsupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Puts the program id first, so every run loads this component; the host and component folder come
// from compile-time macros.
plugintest::HostRun runHost(const QStringList &arguments)
{
    return plugintest::runHost(QStringLiteral(HALVERA_HOST), QStringLiteral(COMPONENT_FOLDER),
                               QStringList{u"plugin.cMediaObject"_s} + arguments);
}

} // namespace

class TestMediaObjectHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void describesItself();
    void scriptedRun_data();
    void scriptedRun();
};

void TestMediaObjectHost::describesItself()
{
    QStringList arguments;
    for (const QString &member : {u"ClassId"_s, u"Caption"_s, u"Description"_s, u"Version"_s,
                                  u"Autor"_s, u"ReturnString"_s, u"ErrNumber"_s})
        arguments << u"--get"_s << member;
    // Each --get prints one line, in the order the members were requested.
    const plugintest::HostRun run = runHost(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.output, QByteArray("get ClassId = cMediaObject\n"
                                    "get Caption = Vendrel\n"
                                    "get Description = Play movies from your website with your own "
                                    "preferences!\n"
                                    "get Version = 1.0.0\n"
                                    "get Autor = Halvera\n"
                                    "get ReturnString = False\n"
                                    "get ErrNumber = 0\n"));
}

void TestMediaObjectHost::scriptedRun_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("before"); // host steps before Start
    QTest::addColumn<QByteArray>("out");

    // Reuses the dialog test's reference file, so both tests must agree on the Fullscreen No
    // fragment.
    const QByteArray fragment = plugintest::golden(QStringLiteral(GOLDEN), u"fullscreen_no.html"_s);
    QTest::newRow("OK, new buffer")
        << QByteArray("tick Check10 1\nchoose Combo4 No\nclick cmdOk\n") << QStringList()
        << "call Start -> True\nget ReturnString = True\nget OutputString = " + fragment + "\n";
    // The fragment is added after the text the host set before Start; it does not replace it.
    QTest::newRow("OK after the host's text")
        << QByteArray("tick Check10 1\nchoose Combo4 No\nclick cmdOk\n")
        << QStringList{u"--set"_s, u"OutputString=<P>"_s}
        << "call Start -> True\nget ReturnString = True\nget OutputString = <P>" + fragment + "\n";
    // Closing the frame instead of pressing OK leaves ReturnString False and OutputString as the
    // host set it.
    QTest::newRow("closed by its frame")
        << QByteArray("tick Check10 1\nclose frmPlugin\n")
        << QStringList{u"--set"_s, u"OutputString=<P>"_s}
        << QByteArray("call Start -> True\nget ReturnString = False\nget OutputString = <P>\n");
}

void TestMediaObjectHost::scriptedRun()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, before);
    QFETCH(QByteArray, out);

    // The script goes into a temporary file passed with --script; the directory is removed when
    // the test returns.
    QTemporaryDir dir;
    QFile steps(dir.filePath(u"steps.txt"_s));
    QVERIFY(steps.open(QIODevice::WriteOnly));
    steps.write(script);
    steps.close();
    const plugintest::HostRun run =
        runHost(before + QStringList{u"--script"_s, steps.fileName(), u"--call"_s, u"Start"_s,
                                     u"--get"_s, u"ReturnString"_s, u"--get"_s, u"OutputString"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.output, out);
}

// Only a core application is needed here, since the dialog runs in the host process.
QTEST_GUILESS_MAIN(TestMediaObjectHost)
#include "tst_mediaobject_host.moc"
