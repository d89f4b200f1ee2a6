/*
 * Runs the control by its "kvncolname.kvnColorName" name inside an external host program, which is
 * driven by a script file of commands. It compares the lines the host prints for property reads
 * and raised events, so the control is checked as a client program would see it.
 */
#include "kvnhostrun.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestColorNameHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptedClickPrintsSelectColor();
};

void TestColorNameHost::scriptedClickPrintsSelectColor()
{
    QTemporaryDir folder;
    QFile script(folder.filePath(u"click.txt"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script waits until idle, clicks row 9's name label (Orange), clicks row 17's swatch
    // (Navy Blue), and then reads ColorValue.
    script.write("wait-idle\nclick lblColorName_9\nclick picColor_17\n"
                 "get kvnColorName ColorValue\n");
    script.close();

    // The host is asked to print events and to write ColorName before the script runs. It then
    // reads ColorName back, so the first output line shows the client's value before any click.
    const kvn::testing::HostRun run = kvn::testing::runHost(
        QStringLiteral(HALVERA_HOST), {u"kvncolname.kvnColorName"_s, u"--events"_s, u"--set"_s,
                                       u"ColorName=typed by the client"_s, u"--get"_s,
                                       u"ColorName"_s, u"--script"_s, script.fileName()});
    // On failure the host's error output is shown.
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The client's own write stays untouched until a click replaces it.
    QCOMPARE(run.out, QStringList({u"get ColorName = typed by the client"_s,
                                   u"event SelectColor(Orange, #FF6600, 255, 102, 0)"_s,
                                   u"event SelectColor(Navy Blue, #003399, 0, 51, 153)"_s,
                                   u"get kvnColorName.ColorValue = #003399"_s}));
}

QTEST_GUILESS_MAIN(TestColorNameHost)
#include "tst_colorname_host.moc"
