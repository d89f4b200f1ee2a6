/*
 * Runs the host program in its own process against a temporary library and compares the lines it
 * prints. Each run names the component "KvnCodeLibrary.cCodeLibrary" and sets its DataPath to the
 * fixture folder before the steps, then reads the catalogue through --call or --get, or drives a
 * window through a --script of user actions. A run passes only with exit code 0, and its error
 * output is shown when it fails.
 */
#include "libraryfixture.h"

#include <QProcess>
#include <QTest>

#include "kvnhostrun.h"

using namespace Qt::StringLiterals;

namespace {

using kvn::testing::HostRun;

HostRun runHost(const QStringList &arguments)
{
    // The environment starts empty; the component folder from the build goes in only when this
    // process has no value of its own for the variable.
    QProcessEnvironment environment;
    if (!qEnvironmentVariableIsSet("HALVERA_COMPONENT_PATH"))
        environment.insert(u"HALVERA_COMPONENT_PATH"_s, QStringLiteral(COMPONENT_FOLDER));
    return kvn::testing::runHost(QStringLiteral(HALVERA_HOST), arguments, environment);
}

} // namespace

class TestCodeLibraryHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsCatalogue_data();
    void readsCatalogue();
    void drivesLanguageWizardByScript();
    void browsesAndOpensSnippetByScript();
};

void TestCodeLibraryHost::readsCatalogue_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("out");

    // Results print as "call <member> -> " followed by the values, separated by ", ".
    QTest::newRow("languages") << QStringList{u"--call"_s, u"Languages"_s}
                               << QStringList{u"call Languages -> C++, Java"_s};
    QTest::newRow("categories") << QStringList{u"--call"_s, u"Categories(Java)"_s}
                                << QStringList{u"call Categories -> Io, Net"_s};
    // Arguments may be written bare, as in Categories(Java), or as quoted strings separated by
    // commas.
    QTest::newRow("snippets") << QStringList{u"--call"_s, u"Snippets(\"Java\", \"Io\")"_s}
                              << QStringList{u"call Snippets -> read.java"_s};
    // A name climbing out of the library prints an empty result, not the contents of the parent
    // folder.
    QTest::newRow("outside the library")
        << QStringList{u"--call"_s, u"Categories(..)"_s} << QStringList{u"call Categories -> "_s};
    // %ROOT% stands for the fixture's root, known only at run time; it is replaced before the
    // comparison.
    QTest::newRow("root read back")
        << QStringList{u"--get"_s, u"DataPath"_s} << QStringList{u"get DataPath = %ROOT%"_s};
}

void TestCodeLibraryHost::readsCatalogue()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, out);

    const LibraryFixture library;
    library.addFile(u"Java/Io/read.java"_s);
    library.addFolder(u"Java/Net"_s);
    library.addFolder(u"C++"_s);
    // The --set comes before the steps, so each step already sees the fixture's library.
    const HostRun run = runHost(QStringList{u"KvnCodeLibrary.cCodeLibrary"_s, u"--set"_s,
                                            u"DataPath="_s + library.folder()} +
                                steps);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    out.replaceInStrings(u"%ROOT%"_s, library.root());
    QCOMPARE(run.out, out);
}

void TestCodeLibraryHost::drivesLanguageWizardByScript()
{
    const LibraryFixture library;
    library.addFolder(u"Java"_s);
    QTemporaryDir scripts;
    QFile script(scripts.filePath(u"new_language.txt"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script queues "Rust" as the answer to the coming prompt, clicks New, prints the list's
    // items, then clicks lvButtons_H4.
    script.write("answer Rust\nclick cmdNew\ndump lvLanguage\nclick lvButtons_H4\n");
    script.close();

    const HostRun run =
        runHost({u"KvnCodeLibrary.cCodeLibrary"_s, u"--set"_s, u"DataPath="_s + library.folder(),
                 u"--script"_s, script.fileName(), u"--call"_s, u"LanguageWizard"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(library.exists(u"Rust"_s));
    QVERIFY2(run.out.contains(u"item Rust | Rust"_s), qPrintable(run.out.join(u'\n')));
    // Exactly one "Folder Created" line shows the folder was made once.
    QVERIFY2(run.out.filter(u"Folder Created"_s).size() == 1, qPrintable(run.out.join(u'\n')));
}

void TestCodeLibraryHost::browsesAndOpensSnippetByScript()
{
    const LibraryFixture library;
    library.addFile(u"C++/Strings/trim.cpp"_s, "std::string trim();\n");
    QTemporaryDir scripts;
    QFile script(scripts.filePath(u"browse.txt"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The "Language" read back comes from the definitions in LanguagePath; the text's newline
    // prints as the two characters "\n", and BrowseLibrary returns with an empty result once
    // mdiMain is closed.
    script.write("set cboLanguage C++\ndouble-click tvLibrary/trim.cpp\nget txtCode Language\n"
                 "get txtCode Text\nclose mdiMain\n");
    script.close();

    const HostRun run =
        runHost({u"KvnCodeLibrary.cCodeLibrary"_s, u"--set"_s, u"DataPath="_s + library.folder(),
                 u"--set"_s, u"LanguagePath="_s + QStringLiteral(KVN_SAMPLE_LANGUAGES "/"),
                 u"--script"_s, script.fileName(), u"--call"_s, u"BrowseLibrary"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringList({u"get txtCode.Language = C/C++"_s,
                                   u"get txtCode.Text = std::string trim();\\n"_s,
                                   u"call BrowseLibrary -> "_s}));
}

QTEST_GUILESS_MAIN(TestCodeLibraryHost)
#include "tst_codelibrary_host.moc"
