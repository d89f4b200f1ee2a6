/*
 * Checks the prompt layer against a scripted backend that answers from a queue instead of showing
 * dialogs. Before each test, init installs the scripted backend and empties the prompt history, so
 * each history record a test reads comes from that test. Message boxes, input boxes, file dialogs
 * and the printer chooser are driven through the static Prompt calls. Results are checked in their
 * return values and in the history's log lines. Two tests point HOME and the settings folder at
 * temporary folders, to follow how a remembered start folder is chosen and where it is stored.
 */
#include "kvnprompt.h"
#include "kvnsmallfs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Declared in the engine for the Qt backend: "desc|pattern|..." to Qt name filters.
namespace kvn {
// Turns pipe-separated pairs of description and pattern into Qt name filters; the nameFilters rows
// give worked examples.
QStringList qtNameFilters(const QString &filter);
}

using namespace kvn;

namespace {

// Answers as the scripted backend does and keeps the folder each file dialog started in.
class FolderRecorder : public ScriptedPromptBackend
{
public:
    // The folder is recorded before delegating, so cancelled dialogs also add an entry and the
    // list has one entry per dialog.
    FileDialogResult openFile(QWidget *parent, const FileDialogRequest &request) override
    {
        started.append(request.initialFolder);
        return ScriptedPromptBackend::openFile(parent, request);
    }
    FileDialogResult saveFile(QWidget *parent, const FileDialogRequest &request) override
    {
        started.append(request.initialFolder);
        return ScriptedPromptBackend::saveFile(parent, request);
    }
    // Start folders in call order; startFolders compares the whole list at once.
    QStringList started;
};

} // namespace

class tst_Prompt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void messageAnswers_data();
    void messageAnswers();
    void inputFileAndPrinter();
    void nameFilters_data();
    void nameFilters();
    void startFolders();
    void recentFolderOnFullDiskKeepsSettings();

private:
    // Set by init to the scripted backend; startFolders installs its own recorder and does not use
    // this pointer.
    ScriptedPromptBackend *m_prompts = nullptr;
};

// Runs before each test function and each data row, so constLast() on the history always refers to
// the current test's own prompt.
void tst_Prompt::init()
{
    m_prompts = Prompt::useScripted();
    Prompt::clearHistory();
}

void tst_Prompt::messageAnswers_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QString>("answer"); // empty: none queued
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("fits");
    QTest::newRow("yes") << int(MsgButtons::YesNo) << int(MsgDefault::Button2) << "yes"
                         << int(MsgResult::Yes) << true;
    // No answer is queued, so the box returns its default: Button2 of Yes/No, which is No.
    QTest::newRow("unanswered takes the default")
        << int(MsgButtons::YesNo) << int(MsgDefault::Button2) << "" << int(MsgResult::No) << true;
    QTest::newRow("third default") << int(MsgButtons::YesNoCancel) << int(MsgDefault::Button3) << ""
                                   << int(MsgResult::Cancel) << true;
    // Retry is not among OK and Cancel, so the result falls back to the default Button1 (OK) and
    // the backend records an error, which makes fits false.
    QTest::newRow("answer that fits no button")
        << int(MsgButtons::OKCancel) << int(MsgDefault::Button1) << "Retry" << int(MsgResult::OK)
        << false;
}

void tst_Prompt::messageAnswers()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(QString, answer);
    QFETCH(int, result);
    QFETCH(bool, fits);
    // An empty answer column means nothing is queued, so the default button decides.
    if (!answer.isEmpty())
        m_prompts->queueAnswer(answer);
    QCOMPARE(
        int(Prompt::message(nullptr, QStringLiteral("Sure?"), MsgButtons(buttons),
                            MsgIcon::Question, QStringLiteral("Box"), MsgDefault(defaultButton))),
        result);
    // errors() is empty exactly when the queued answer matched a button of the box.
    QCOMPARE(m_prompts->errors().isEmpty(), fits);
    // Errors are cleared here so that they do not carry over into the next row.
    m_prompts->clearErrors();
    const PromptRecord record = Prompt::history().constLast();
    // The log line is "prompt", the icon name, the caption, " | ", the text, " -> " and the
    // recorded answer.
    QCOMPARE(record.logLine(),
             QStringLiteral("prompt question Box | Sure? -> %1").arg(record.answer));
}

void tst_Prompt::inputFileAndPrinter()
{
    m_prompts->queueAnswer(QStringLiteral("typed"));
    QCOMPARE(Prompt::input(nullptr, QStringLiteral("Name?")), QStringLiteral("typed"));
    // An answer of Cancel makes input return an empty string even though dflt is passed as the
    // default, while the history still records Cancel.
    m_prompts->queueAnswer(QStringLiteral("Cancel"));
    QCOMPARE(Prompt::input(nullptr, QStringLiteral("Name?"), QString(), QStringLiteral("dflt")),
             QString());
    QCOMPARE(Prompt::history().constLast().answer, QStringLiteral("Cancel"));

    QTemporaryDir dir;
    FileDialogRequest open;
    open.title = QStringLiteral("Open File");
    open.filter = QStringLiteral("SQL|*.sql");
    open.options = FileOption::FileMustExist;
    // The queued path names a file that does not exist; with FileMustExist the dialog is not
    // accepted and exactly one error is recorded.
    m_prompts->queueAnswer(dir.filePath(QStringLiteral("missing.sql")));
    QVERIFY(!Prompt::openFile(nullptr, open).accepted); // a real dialog would refuse it too
    QCOMPARE(m_prompts->errors().size(), 1);
    m_prompts->clearErrors();
    // An existing file whatever the compiler made of __FILE__ (a cache may make it relative).
    const QString existing = QCoreApplication::applicationFilePath();
    m_prompts->queueAnswer(existing);
    const FileDialogResult opened = Prompt::openFile(nullptr, open);
    QVERIFY(opened.accepted);
    // filterIndex counts from 1: the single SQL filter is index 1.
    QCOMPARE(opened.filterIndex, 1);
    QCOMPARE(Prompt::history().constLast().logLine(),
             QStringLiteral("prompt open Open File | SQL|*.sql -> %1").arg(existing));

    FileDialogRequest save;
    save.title = QStringLiteral("Save As ...");
    QVERIFY(!Prompt::saveFile(nullptr, save).accepted); // unanswered: cancelled
    m_prompts->queueAnswer(dir.filePath(QStringLiteral("out")));
    // Without FileMustExist, the queued path to a file not yet created comes back unchanged as
    // path.
    QCOMPARE(Prompt::saveFile(nullptr, save).path, dir.filePath(QStringLiteral("out")));

    QPrinter printer;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    // A queued file path makes the printer chooser accept and set PDF output into that file.
    m_prompts->queueAnswer(pdf);
    QVERIFY(Prompt::choosePrinter(nullptr, &printer));
    QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(printer.outputFileName(), pdf);
    // With the queue now empty, the printer chooser reports a cancel.
    QVERIFY(!Prompt::choosePrinter(nullptr, &printer));
}

void tst_Prompt::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // A description that already shows its pattern is not shortened: the pattern is appended again
    // in parentheses.
    QTest::newRow("one") << "Excel Files (*.XLS)|*.XLS"
                         << QStringList{QStringLiteral("Excel Files (*.XLS) (*.XLS)")};
    // Patterns separated by ; become space-separated inside one pair of parentheses, and *.*
    // becomes *.
    QTest::newRow("several patterns and any file")
        << "SQL|*.sql;*.txt|All Files|*.*"
        << QStringList{QStringLiteral("SQL (*.sql *.txt)"), QStringLiteral("All Files (*)")};
    // A description with no pattern after it yields no filter at all.
    QTest::newRow("description without a pattern") << "CSV (Comma Delimited)" << QStringList();
}

void tst_Prompt::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(qtNameFilters(filter), expected);
}

QTEST_MAIN(tst_Prompt)
// A dialog starts where the caller says; else where a file of its kind was last chosen; else in
// Documents, or home when there is no Documents folder.
void tst_Prompt::startFolders()
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString documents = home + QStringLiteral("/Documents");
    const QString xmlFolder = dir.filePath(QStringLiteral("xml files"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(xmlFolder));
    // HOME decides where Documents is looked for, and HALVERA_HOME decides where the family's
    // settings file goes; it is checked below as halvera.ini inside dir.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("HALVERA_HOME", QFile::encodeName(dir.path()));
    // The recorder is moved into the prompt layer; the raw pointer prompts is used only while that
    // backend stays installed.
    auto owned = std::make_unique<FolderRecorder>();
    FolderRecorder *prompts = owned.get();
    Prompt::setBackend(std::move(owned));

    FileDialogRequest xml;
    xml.folderKey = QStringLiteral("xml");
    FileDialogRequest pdf;
    pdf.folderKey = QStringLiteral("pdf");
    FileDialogRequest fixed;
    fixed.initialFolder = xmlFolder;

    // Documents does not exist yet, so the first dialog starts in home, the first entry of
    // started.
    QVERIFY(!Prompt::openFile(nullptr, xml).accepted);
    QVERIFY(QDir().mkpath(documents));
    prompts->queueAnswer(xmlFolder + QStringLiteral("/tree.xml"));
    // Documents now exists and nothing is remembered for xml, so this save starts in documents;
    // accepting it remembers xmlFolder for the xml kind.
    QVERIFY(Prompt::saveFile(nullptr, xml).accepted);
    QVERIFY(!Prompt::openFile(nullptr, xml).accepted); // a cancel forgets nothing
    QVERIFY(!Prompt::openFile(nullptr, xml).accepted);
    // Nothing is remembered for pdf, so this dialog starts in documents.
    QVERIFY(!Prompt::openFile(nullptr, pdf).accepted);
    prompts->queueAnswer(documents + QStringLiteral("/a.pdf"));
    // An initialFolder wins over everything else, so this dialog starts in xmlFolder.
    QVERIFY(Prompt::openFile(nullptr, fixed).accepted); // no kind: nothing remembered
    QVERIFY(!Prompt::openFile(nullptr, pdf).accepted);
    // Trace: home (no Documents), documents (save), xmlFolder twice (the two xml opens), documents
    // (pdf), xmlFolder (fixed), documents (pdf again).
    QCOMPARE(prompts->started,
             (QStringList{home, documents, xmlFolder, xmlFolder, documents, xmlFolder, documents}));

    // Kept in the family's settings, where any program of the family finds it.
    QFile settings(dir.filePath(QStringLiteral("halvera.ini")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("[Recent Folders]"));
    // A remembered folder that went away is passed over.
    QVERIFY(QDir(xmlFolder).removeRecursively());
    // started is cleared so that the next comparison sees only the following dialog.
    prompts->started.clear();
    // With xmlFolder deleted, the xml dialog falls back to documents.
    QVERIFY(!Prompt::openFile(nullptr, xml).accepted);
    QCOMPARE(prompts->started, QStringList{documents});
    // Removes the recorder from the prompt layer, so prompts is not used after this line; the next
    // init installs the scripted backend again.
    Prompt::setBackend(nullptr);
}

// The folder chosen cannot be remembered on a disk with no room left: the dialog's answer
// stands, the family's settings stay as they were with nothing beside them, and a warning says
// why.
void tst_Prompt::recentFolderOnFullDiskKeepsSettings()
{
    KVN_REQUIRE_SMALL_FS(fs);
    const QString home = fs.path(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    qputenv("HALVERA_HOME", QFile::encodeName(home));
    const QString settings = home + QStringLiteral("/halvera.ini");
    // The settings file already holds a remembered xml folder and an unrelated section; both must
    // survive byte for byte.
    const QByteArray before("[Recent Folders]\nxml=/earlier\n[startup]\ndefault_ext=js\n");
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is written and closed at the end of this scope before fill(), so the later
        // comparison is against bytes already on disk.
        QCOMPARE(file.write(before), before.size());
    }
    QVERIFY(fs.fill());

    FileDialogRequest xml;
    xml.folderKey = QStringLiteral("xml");
    m_prompts->queueAnswer(QStringLiteral("/tmp/tree.xml"));
    // The expected warning is declared before the call, and QTest fails the test if it never
    // appears; the pattern requires the text to end with the system message for ENOSPC.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^recent folder not remembered: .*") +
                                            QRegularExpression::escape(qt_error_string(ENOSPC))));
    const FileDialogResult answer = Prompt::saveFile(nullptr, xml);
    QVERIFY(answer.accepted);
    // The chosen path is still returned even though remembering its folder failed.
    QCOMPARE(answer.path, QStringLiteral("/tmp/tree.xml"));
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // Only halvera.ini remains in home, hidden files included, so no partly written copy is left
    // beside it.
    QCOMPARE(QDir(home).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("halvera.ini")});
}

#include "tst_prompt.moc"
