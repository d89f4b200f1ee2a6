/*
 * Runs the halvera host program on small archives and checks what it prints for each --call, --get
 * and event, its exit code and its error stream. Each case starts the host on kvnUnzip.cUnzip with
 * ZipFile and UnzipFolder set, then appends the row's steps. In drivesArchive the archive's single
 * entry meets an existing file that holds "old", so the file's content afterwards shows whether it
 * was replaced.
 */
#include "zipfixture.h"

#include <QTest>

#include "kvnhostrun.h"

using namespace Qt::StringLiterals;

namespace {

using kvn::testing::HostRun;

// Starts the host with the given arguments. The environment passed on names COMPONENT_FOLDER as
// HALVERA_COMPONENT_PATH only when the test's own environment lacks that variable, so a value set
// from outside is left alone.
HostRun runHost(const QStringList &arguments)
{
    QProcessEnvironment environment;
    if (!qEnvironmentVariableIsSet("HALVERA_COMPONENT_PATH"))
        environment.insert(u"HALVERA_COMPONENT_PATH"_s, QStringLiteral(COMPONENT_FOLDER));
    return kvn::testing::runHost(QStringLiteral(HALVERA_HOST), arguments, environment);
}

} // namespace

class TestUnzipHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void drivesArchive_data();
    void drivesArchive();
    void tellsWhyItFailed_data();
    void tellsWhyItFailed();
};

void TestUnzipHost::initTestCase()
{
    if (!ZipFixture::haveTools())
        QSKIP("zip or python3 not installed");
}

void TestUnzipHost::drivesArchive_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QByteArray>("kept");

    // Directory reports 0 and FileCount 1, the archive's one entry; nothing is extracted, so the
    // file keeps "old".
    QTest::newRow("list with events")
        << QStringList{u"--call"_s, u"Directory"_s, u"--get"_s, u"FileCount"_s, u"--events"_s}
        << QStringList{u"call Directory -> 0"_s, u"get FileCount = 1"_s} << "old"_ba;
    // The --on step answers OverwritePrompt with 102, so the entry is inflated over the old file
    // and leaves the archive's "new\n".
    QTest::newRow("overwrite answered by the host")
        << QStringList{u"--set"_s, u"PromptToOverwrite=True"_s,        u"--events"_s,
                       u"--on"_s,  u"OverwritePrompt:eResponse=102"_s, u"--call"_s,
                       u"Unzip"_s}
        << QStringList{u"event Cancel(docs/a.txt, False)"_s,
                       u"event OverwritePrompt(%OUT%/docs/a.txt, 100)"_s,
                       u"event Progress(1, inflating: docs/a.txt)"_s, u"call Unzip -> True"_s}
        << "new\n"_ba;
    // With no handler, the prompt's 100 stays as it came and the entry is skipped because the file
    // exists, so "old" stays; Unzip still returns True.
    QTest::newRow("overwrite left unanswered")
        << QStringList{u"--set"_s, u"PromptToOverwrite=True"_s, u"--events"_s, u"--call"_s,
                       u"Unzip"_s}
        << QStringList{u"event Cancel(docs/a.txt, False)"_s,
                       u"event OverwritePrompt(%OUT%/docs/a.txt, 100)"_s,
                       u"event Progress(1, skipping: docs/a.txt (file exists))"_s,
                       u"call Unzip -> True"_s}
        << "old"_ba;
}

void TestUnzipHost::drivesArchive()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, out);
    QFETCH(QByteArray, kept);

    const ZipFixture fixture;
    const QString archive = fixture.zip(u"docs.zip"_s, {{u"docs/a.txt"_s, "new\n"}});
    const QString target = fixture.path(u"out"_s);
    QDir().mkpath(target + u"/docs"_s);
    QFile existing(target + u"/docs/a.txt"_s);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    const HostRun run =
        runHost(QStringList{u"kvnUnzip.cUnzip"_s, u"--set"_s, u"ZipFile="_s + archive, u"--set"_s,
                            u"UnzipFolder="_s + target, u"--set"_s, u"UseFolderNames=True"_s} +
                steps);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The prompt event shows the target folder's canonical path, so the expected lines are built
    // with the canonical form too.
    out.replaceInStrings(u"%OUT%"_s, QFileInfo(target).canonicalFilePath());
    QCOMPARE(run.out, out);
    QCOMPARE(ZipFixture::tree(target).value(u"docs/a.txt"_s), kept);
}

void TestUnzipHost::tellsWhyItFailed_data()
{
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");

    // %ZIP% is filled with the archive path as given, not made canonical.
    const QString cut = u"error:  %ZIP% is cut short: its central directory is missing"_s;
    // Unzip returns False without raising, so the host exits 0, and the same message arrives as a
    // Progress event and as LastResultText.
    QTest::newRow("truncated archive: a Progress event and the result")
        << true << QStringList{u"--events"_s,   u"--call"_s, u"Unzip"_s,         u"--get"_s,
                               u"LastResult"_s, u"--get"_s,  u"LastResultText"_s}
        << QStringList{u"event Progress(1, "_s + cut + u')', u"call Unzip -> False"_s,
                       u"get LastResult = 0"_s, u"get LastResultText = "_s + cut}
        << 0 << QString();
    // Filename(99) raises on an archive of three entries, and the host stops there with exit code
    // 1. The second --get FileCount therefore never prints.
    QTest::newRow("index out of range raises")
        << false << QStringList{u"--call"_s, u"Directory"_s,    u"--get"_s, u"FileCount"_s,
                                u"--call"_s, u"Filename(99)"_s, u"--get"_s, u"FileCount"_s}
        << QStringList{u"call Directory -> 0"_s, u"get FileCount = 3"_s} << 1
        << u"halvera-host: Filename raised error 9: Subscript out of range (kvnUnzip.cUnzip)"_s;
}

void TestUnzipHost::tellsWhyItFailed()
{
    QFETCH(bool, truncated);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, out);
    QFETCH(int, exitCode);
    QFETCH(QString, err);

    const ZipFixture fixture;
    const QString archive =
        fixture.zip(u"three.zip"_s, {{u"a.txt"_s, "a"}, {u"b.txt"_s, "b"}, {u"c.txt"_s, "c"}});
    if (truncated) {
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Keeps the first half of the bytes, dropping the archive's end.
        QVERIFY(file.resize(file.size() / 2));
    }
    const HostRun run =
        runHost(QStringList{u"kvnUnzip.cUnzip"_s, u"--set"_s, u"ZipFile="_s + archive, u"--set"_s,
                            u"UnzipFolder="_s + fixture.path(u"out"_s)} +
                steps);
    QCOMPARE(run.exitCode, exitCode);
    // Qt may say things of its own on the error stream; the host's lines start with its name.
    QStringList said = run.err.split(u'\n', Qt::SkipEmptyParts);
    said.removeIf([](const QString &line) { return !line.startsWith(u"halvera-host:"_s); });
    QCOMPARE(said, err.isEmpty() ? QStringList() : QStringList{err});
    out.replaceInStrings(u"%ZIP%"_s, archive);
    QCOMPARE(run.out, out);
}

QTEST_GUILESS_MAIN(TestUnzipHost)
#include "tst_unzip_host.moc"
