#include "kvnprompt.h"

#include <QCoreApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

// Declared in the engine for the Qt backend: "desc|pattern|..." to Qt name filters.
namespace kvn {
QStringList qtNameFilters(const QString &filter);
}

using namespace kvn;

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

private:
    ScriptedPromptBackend *m_prompts = nullptr;
};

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
    QTest::newRow("unanswered takes the default")
        << int(MsgButtons::YesNo) << int(MsgDefault::Button2) << "" << int(MsgResult::No) << true;
    QTest::newRow("third default") << int(MsgButtons::YesNoCancel) << int(MsgDefault::Button3) << ""
                                   << int(MsgResult::Cancel) << true;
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
    if (!answer.isEmpty())
        m_prompts->queueAnswer(answer);
    QCOMPARE(
        int(Prompt::message(nullptr, QStringLiteral("Sure?"), MsgButtons(buttons),
                            MsgIcon::Question, QStringLiteral("Box"), MsgDefault(defaultButton))),
        result);
    QCOMPARE(m_prompts->errors().isEmpty(), fits);
    m_prompts->clearErrors();
    const PromptRecord record = Prompt::history().constLast();
    QCOMPARE(record.logLine(),
             QStringLiteral("prompt question Box | Sure? -> %1").arg(record.answer));
}

void tst_Prompt::inputFileAndPrinter()
{
    m_prompts->queueAnswer(QStringLiteral("typed"));
    QCOMPARE(Prompt::input(nullptr, QStringLiteral("Name?")), QStringLiteral("typed"));
    m_prompts->queueAnswer(QStringLiteral("Cancel"));
    QCOMPARE(Prompt::input(nullptr, QStringLiteral("Name?"), QString(), QStringLiteral("dflt")),
             QString());
    QCOMPARE(Prompt::history().constLast().answer, QStringLiteral("Cancel"));

    QTemporaryDir dir;
    FileDialogRequest open;
    open.title = QStringLiteral("Open File");
    open.filter = QStringLiteral("SQL|*.sql");
    open.options = FileOption::FileMustExist;
    m_prompts->queueAnswer(dir.filePath(QStringLiteral("missing.sql")));
    QVERIFY(!Prompt::openFile(nullptr, open).accepted); // a real dialog would refuse it too
    QCOMPARE(m_prompts->errors().size(), 1);
    m_prompts->clearErrors();
    // An existing file whatever the compiler made of __FILE__ (a cache may make it relative).
    const QString existing = QCoreApplication::applicationFilePath();
    m_prompts->queueAnswer(existing);
    const FileDialogResult opened = Prompt::openFile(nullptr, open);
    QVERIFY(opened.accepted);
    QCOMPARE(opened.filterIndex, 1);
    QCOMPARE(Prompt::history().constLast().logLine(),
             QStringLiteral("prompt open Open File | SQL|*.sql -> %1").arg(existing));

    FileDialogRequest save;
    save.title = QStringLiteral("Save As ...");
    QVERIFY(!Prompt::saveFile(nullptr, save).accepted); // unanswered: cancelled
    m_prompts->queueAnswer(dir.filePath(QStringLiteral("out")));
    QCOMPARE(Prompt::saveFile(nullptr, save).path, dir.filePath(QStringLiteral("out")));

    QPrinter printer;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    m_prompts->queueAnswer(pdf);
    QVERIFY(Prompt::choosePrinter(nullptr, &printer));
    QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(printer.outputFileName(), pdf);
    QVERIFY(!Prompt::choosePrinter(nullptr, &printer));
}

void tst_Prompt::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one") << "Excel Files (*.XLS)|*.XLS"
                         << QStringList{QStringLiteral("Excel Files (*.XLS) (*.XLS)")};
    QTest::newRow("several patterns and any file")
        << "SQL|*.sql;*.txt|All Files|*.*"
        << QStringList{QStringLiteral("SQL (*.sql *.txt)"), QStringLiteral("All Files (*)")};
    QTest::newRow("description without a pattern") << "CSV (Comma Delimited)" << QStringList();
}

void tst_Prompt::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(qtNameFilters(filter), expected);
}

QTEST_MAIN(tst_Prompt)
#include "tst_prompt.moc"
