/*
 * Starts the host program as a child process with the XML explorer component, drives it with a
 * script file and compares the lines it prints with expected ones. runHost adds the component
 * folder to the environment only when the test's own environment lacks it, then passes the host
 * path, arguments and environment to kvn::testing::runHost, whose HostRun carries exitCode, out
 * and err. Each test writes an XML file and a script into a temporary directory, sets FileName
 * (and LangPath) with --set, and calls StartExplorer. The expected output always ends with the
 * line that reports that call, after the script's File/Exit.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "kvnhostrun.h"
#include <QUrl>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using kvn::testing::HostRun;

HostRun runHost(const QStringList &arguments)
{
    // Left empty when HALVERA_COMPONENT_PATH is already set, so the built-in COMPONENT_FOLDER
    // serves only as a fallback.
    QProcessEnvironment environment;
    if (!qEnvironmentVariableIsSet("HALVERA_COMPONENT_PATH"))
        environment.insert(u"HALVERA_COMPONENT_PATH"_s, QStringLiteral(COMPONENT_FOLDER));
    return kvn::testing::runHost(QStringLiteral(HALVERA_HOST), arguments, environment);
}

} // namespace

class TestXmlExplorerHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsFileAndExits();
    void previewRunsInsideHost();
};

void TestXmlExplorerHost::showsFileAndExits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"notes.xml"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One attribute and one child with text, which give the four item lines expected below.
    file.write("<notes lang=\"en\"><note>hi</note></notes>\n");
    file.close();
    QFile script(dir.filePath(u"explore.txt"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Only get and dump produce output: each get prints "get name.Property = value", dump prints
    // one "item" line per tree item, and the clicks add no lines.
    script.write("get frmViewTree Caption\nget lblFile Text\nget txtCode Language\n"
                 "dump TreeView\nclick tabMain/Source\nget txtCode Text\nclick File/Exit\n");
    script.close();

    const HostRun run =
        runHost({u"KvnXmlExplorer.cXmlExplorer"_s, u"--set"_s, u"FileName="_s + path, u"--set"_s,
                 u"LangPath="_s + QStringLiteral(KVN_SAMPLE_LANGUAGES "/"), u"--script"_s,
                 script.fileName(), u"--call"_s, u"StartExplorer"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Item lines read depth, key, text, tag, image and state. The source text ends in a literal
    // backslash-n, so the host prints the file's trailing newline escaped.
    QCOMPARE(run.out,
             QStringList({u"get frmViewTree.Caption = XML Tree Viewer"_s,
                          u"get lblFile.Text = "_s + path, u"get txtCode.Language = XML"_s,
                          u"item 1 | k0 | notes | root | 2 | expanded"_s,
                          u"item 2 | k1 | lang=en | Attribute | 4 | collapsed"_s,
                          u"item 2 | k2 | note | Folder | 2 | expanded"_s,
                          u"item 3 | k3 | hi | Node | 3 | collapsed"_s,
                          u"get txtCode.Text = <notes lang=\"en\"><note>hi</note></notes>\\n"_s,
                          u"call StartExplorer -> "_s}));
}

void TestXmlExplorerHost::previewRunsInsideHost()
{
    // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric value, so only a non-zero
    // number lets a root run go on.
    if (geteuid() == 0 && qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") == 0)
        QSKIP("the browser engine cannot start as root without QTWEBENGINE_DISABLE_SANDBOX=1");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.xml"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<page/>\n");
    file.close();
    QFile script(dir.filePath(u"preview.txt"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The wait gives the preview time to load before loadedUrl is read, which must equal the
    // file's URL from QUrl::fromLocalFile.
    script.write("click tabMain/Preview\nwait 1000\nget web1 loadedUrl\nclick File/Exit\n");
    script.close();

    // The engine is loaded with the component, after the host made its application.
    const HostRun run =
        runHost({u"KvnXmlExplorer.cXmlExplorer"_s, u"--set"_s, u"FileName="_s + path, u"--script"_s,
                 script.fileName(), u"--call"_s, u"StartExplorer"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out,
             QStringList({u"get web1.loadedUrl = "_s + QUrl::fromLocalFile(path).toString(),
                          u"call StartExplorer -> "_s}));
}

// The test process needs no GUI of its own; the widgets run in the child host.
QTEST_GUILESS_MAIN(TestXmlExplorerHost)
#include "tst_xmlexplorer_host.moc"
