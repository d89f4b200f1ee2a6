#include "kvnhostrun.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

kvn::testing::HostRun runHost(const QStringList &arguments)
{
    QProcessEnvironment environment;
    environment.insert(u"HALVERA_COMPONENT_PATH"_s, QStringLiteral(COMPONENT_FOLDER));
    return kvn::testing::runHost(QStringLiteral(HALVERA_HOST), arguments, environment, 60000);
}

} // namespace

class TestProgressBarHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsTheIdentifier();
    void drivenByName_data();
    void drivenByName();
};

void TestProgressBarHost::listsTheIdentifier()
{
    const kvn::testing::HostRun run = runHost({u"--list"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.out.filter(u"kvnprgbar.ucProgressBar\t"_s).size() == 1);
}

void TestProgressBarHost::drivenByName_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("creation values")
        << QStringList{u"--get"_s, u"Max"_s,         u"--get"_s, u"Min"_s,
                       u"--get"_s, u"Value"_s,       u"--get"_s, u"Scrolling"_s,
                       u"--get"_s, u"Orientation"_s, u"--get"_s, u"ShowText"_s}
        << QByteArray("get Max = 100\nget Min = 0\nget Value = 0\n"
                      "get Scrolling = ccScrollingStandard\n"
                      "get Orientation = ccOrientationHorizontal\nget ShowText = False\n");
    QTest::newRow("Max 200, Value 50")
        << QStringList{u"--set"_s, u"Max=200"_s, u"--set"_s,  u"Value=50"_s,
                       u"--get"_s, u"Value"_s,   u"--call"_s, u"DrawProgressBar"_s}
        << QByteArray("get Value = 50\ncall DrawProgressBar -> \n");
    QTest::newRow("style by name, Value while Max is 0")
        << QStringList{u"--set"_s, u"Scrolling=ccScrollingMetallic"_s,
                       u"--get"_s, u"Scrolling"_s,
                       u"--set"_s, u"Max=0"_s,
                       u"--set"_s, u"Value=5"_s,
                       u"--get"_s, u"ErrNumber"_s,
                       u"--get"_s, u"ErrMessage"_s}
        << QByteArray("get Scrolling = ccScrollingMetallic\nget ErrNumber = 11\n"
                      "get ErrMessage = Division by zero\n");
}

void TestProgressBarHost::drivenByName()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, out);
    const kvn::testing::HostRun run = runHost(QStringList{u"kvnprgbar.ucProgressBar"_s} + steps);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.output, out);
}

QTEST_GUILESS_MAIN(TestProgressBarHost)
#include "tst_progressbar_host.moc"
