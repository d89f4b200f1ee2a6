/*
 * Runs UI scripts against a small main window and checks both their effect on its controls and
 * what they print. init gives each test a freshly shown TestWindow; cleanup destroys it and
 * empties the scripted prompt backend. runScript starts a script from its text and waits for the
 * finished signal. StdoutCapture meanwhile redirects the process's standard output into a
 * temporary file, so that printed lines can be compared. The failure rows check the error message
 * a script reports for each kind of bad step.
 */
#include "kvnitemroles.h"
#include "kvnprompt.h"
#include "kvnuiscript.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

// A small window with one control of each kind the steps act on.
class TestWindow : public QMainWindow
{
public:
    QLineEdit *txtName = new QLineEdit;
    QComboBox *cboKind = new QComboBox;
    QCheckBox *chkLineas = new QCheckBox(QStringLiteral("Lines"));
    QPushButton *cmdAsk = new QPushButton(QStringLiteral("&Ask"));
    QPushButton *cmdOff = new QPushButton(QStringLiteral("Off"));
    QPushButton *cmdOpen = new QPushButton(QStringLiteral("Open..."));
    QLabel *lblResult = new QLabel;
    QTreeWidget *treItems = new QTreeWidget;
    QTableView *grdData = new QTableView;
    // Text of the last tree item clicked, set by the itemClicked connection.
    QString lastClicked;
    // What was typed in the modal dialog, kept only when it closes through OK.
    QString dialogText;
    // Count of Refresh triggers, reached through its F5 shortcut.
    int refreshes = 0;
    // Count of Export To .CSV triggers.
    int exports = 0;

    TestWindow()
    {
        setObjectName(QStringLiteral("frmTest"));
        setWindowTitle(QStringLiteral("Test"));
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        for (QWidget *w :
             std::initializer_list<QWidget *>{txtName, cboKind, chkLineas, cmdAsk, cmdOff, cmdOpen,
                                              lblResult, treItems, grdData})
            layout->addWidget(w);
        setCentralWidget(central);
        // Script steps address controls by object name, so these names must match the script text.
        txtName->setObjectName(QStringLiteral("txtName"));
        cboKind->setObjectName(QStringLiteral("cboKind"));
        cboKind->addItems(
            {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
        chkLineas->setObjectName(QStringLiteral("chkLineas"));
        // The object name differs from the button's text, and the script clicks it as cmdAccion_1.
        cmdAsk->setObjectName(QStringLiteral("cmdAccion_1"));
        cmdOff->setObjectName(QStringLiteral("cmdOff"));
        // Kept disabled so that a failure row can check that clicking it is refused.
        cmdOff->setEnabled(false);
        cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
        lblResult->setObjectName(QStringLiteral("lblResult"));

        treItems->setObjectName(QStringLiteral("treItems"));
        auto *root = new QTreeWidgetItem(treItems, {QStringLiteral("Root")});
        // Key, tag and image are stored under the engine's item roles; the dump of treItems prints
        // them as k0, root and 1 for this row.
        root->setData(0, kvn::ItemKeyRole, QStringLiteral("k0"));
        root->setData(0, kvn::ItemTagRole, QStringLiteral("root"));
        root->setData(0, kvn::ItemImageRole, 1);
        for (const char *name : {"Child A", "Child B"}) {
            auto *child = new QTreeWidgetItem(root, {QString::fromLatin1(name)});
            child->setData(0, kvn::ItemTagRole, QStringLiteral("Node"));
        }
        // Expanded so that the dump shows Root as expanded and its children as collapsed.
        root->setExpanded(true);
        connect(treItems, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem *item) { lastClicked = item->text(0); });

        // Two rows and two columns; the dump prints the header as row 0 and the data as rows 1 and
        // 2.
        auto *model = new QStandardItemModel(2, 2, grdData);
        model->setHorizontalHeaderLabels({QStringLiteral("id"), QStringLiteral("name")});
        model->setItem(0, 0, new QStandardItem(QStringLiteral("1")));
        model->setItem(0, 1, new QStandardItem(QStringLiteral("uno")));
        model->setItem(1, 0, new QStandardItem(QStringLiteral("2")));
        model->setItem(1, 1, new QStandardItem(QStringLiteral("dos")));
        grdData->setObjectName(QStringLiteral("grdData"));
        grdData->setModel(model);

        auto *refresh = new QAction(QStringLiteral("Refresh"), this);
        refresh->setObjectName(QStringLiteral("cmdRefresh"));
        // F5 triggers this action; the key step sends F5 to txtName, and refreshes must then reach
        // 1.
        refresh->setShortcut(QKeySequence(Qt::Key_F5));
        connect(refresh, &QAction::triggered, this, [this] { ++refreshes; });
        addToolBar(QStringLiteral("tools"))->addAction(refresh);
        QMenu *menu = menuBar()->addMenu(QStringLiteral("&Export"));
        // The menu text carries an accelerator ampersand and a tab-separated shortcut; the script
        // names it Export/Export To .CSV without either.
        connect(menu->addAction(QStringLiteral("Export To .&CSV\tCtrl+E")), &QAction::triggered,
                this, [this] { ++exports; });

        // Asks through Prompt so that the scripted backend answers; Yes sets deleted, and anything
        // else, including the default No, sets kept.
        connect(cmdAsk, &QPushButton::clicked, this, [this] {
            const kvn::MsgResult r = kvn::Prompt::message(
                this, QStringLiteral("Delete rows of %1?").arg(txtName->text()),
                kvn::MsgButtons::YesNo, kvn::MsgIcon::Question, QStringLiteral("Confirm"),
                kvn::MsgDefault::Button2);
            lblResult->setText(r == kvn::MsgResult::Yes ? QStringLiteral("deleted")
                                                        : QStringLiteral("kept"));
        });
        // exec() blocks in a nested event loop until OK is clicked, so the script has to keep
        // running its steps while the dialog is open.
        connect(cmdOpen, &QPushButton::clicked, this, [this] {
            QDialog dialog(this);
            dialog.setObjectName(QStringLiteral("frmDialog"));
            auto *edit = new QLineEdit(&dialog);
            edit->setObjectName(QStringLiteral("txtDialog"));
            auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
            ok->setObjectName(QStringLiteral("cmdOK"));
            auto *box = new QVBoxLayout(&dialog);
            box->addWidget(edit);
            box->addWidget(ok);
            connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
            if (dialog.exec() == QDialog::Accepted)
                dialogText = edit->text();
        });
    }
};

// Collects what the script prints on standard output.
class StdoutCapture
{
public:
    // stdout is flushed before the redirect so text buffered earlier does not land in the capture;
    // descriptor 1 then points at a temporary file, and the original is kept in m_saved.
    StdoutCapture()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        m_file = std::tmpfile();
        dup2(fileno(m_file), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }
    QStringList lines()
    {
        // Restores first, which flushes stdout, so everything printed is in the file before it is
        // read back.
        restore();
        std::rewind(m_file);
        QByteArray all;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            all.append(buffer, qsizetype(n));
        // Splitting with SkipEmptyParts drops empty lines, including the empty piece after the
        // final newline.
        QStringList lines = QString::fromUtf8(all).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Qt Test writes its own warnings to standard output too.
        lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("QWARN")); });
        return lines;
    }

private:
    void restore()
    {
        // m_saved is -1 once restored, so the restore runs only once, whether lines or the
        // destructor calls it first.
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    int m_saved = -1;
    FILE *m_file = nullptr;
};

bool runScript(const QString &text, QString *error)
{
    // Returns null when the text cannot be started, with the reason written to error.
    kvn::UiScript *script = kvn::UiScript::startText(text, kvn::UiScript::WhenDone::Report, error);
    if (!script)
        return false;
    QSignalSpy done(script, &kvn::UiScript::finished);
    // Waits up to 20000 ms for finished, so a script that hangs fails the test instead of blocking
    // it.
    if (!done.wait(20000)) {
        *error = QStringLiteral("script did not finish");
        return false;
    }
    *error = script->errorString();
    // The first argument of the first finished emission is the success flag.
    return done.constFirst().constFirst().toBool();
}

} // namespace

class tst_UiScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void drivesWindowAndLogsPrompts();
    void failures_data();
    void failures();

private:
    std::unique_ptr<TestWindow> m_window;
};

void tst_UiScript::init()
{
    qputenv("HALVERA_UI_TIMEOUT", "200");
    kvn::Prompt::clearHistory();
    m_window = std::make_unique<TestWindow>();
    m_window->show();
    // The window must be exposed before scripts click it or take a screenshot of it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_UiScript::cleanup()
{
    m_window.reset();
    // scripted() may be null; when it is set, leftover answers and errors are cleared so that one
    // row's queued answer or error does not reach the next.
    if (kvn::ScriptedPromptBackend *prompts = kvn::Prompt::scripted()) {
        prompts->clearAnswers();
        prompts->clearErrors();
    }
}

void tst_UiScript::drivesWindowAndLogsPrompts()
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("shots/window.png"));
    // set keeps everything after the single space that follows the name, so the two spaces give "
    // Ada Lovelace". The first click is answered yes, while the second finds no answer and takes
    // the default No. In this C++ literal, \\t leaves a backslash and a t in the script, which set
    // turns into a tab.
    const QString script = QStringLiteral("# every kind of step\n"
                                          "set txtName  Ada Lovelace\n"
                                          "choose cboKind Beta\n"
                                          "tick chkLineas 1\n"
                                          "answer yes\n"
                                          "click cmdAccion_1\n"
                                          "get lblResult text\n"
                                          "click cmdAccion_1\n"
                                          "get lblResult Text\n"
                                          "key txtName F5\n"
                                          "click treItems/Child B\n"
                                          "click Export/Export To .CSV\n"
                                          "click cmdOpen\n"
                                          "set txtDialog typed\\tin a dialog\n"
                                          "click cmdOK\n"
                                          "wait 10\n"
                                          "wait-idle\n"
                                          "get chkLineas Checked\n"
                                          "dump treItems\n"
                                          "dump grdData\n"
                                          "dump cboKind\n"
                                          "screenshot %1\n")
                               .arg(picture);
    StdoutCapture capture;
    QString error;
    const bool ok = runScript(script, &error);
    // Reading the lines restores stdout before any QVERIFY output is printed.
    const QStringList out = capture.lines();
    QVERIFY2(ok, qPrintable(error));

    QCOMPARE(m_window->txtName->text(), QStringLiteral(" Ada Lovelace"));
    QCOMPARE(m_window->cboKind->currentText(), QStringLiteral("Beta"));
    QVERIFY(m_window->chkLineas->isChecked());
    QCOMPARE(m_window->refreshes, 1);
    QCOMPARE(m_window->exports, 1);
    QCOMPARE(m_window->lastClicked, QStringLiteral("Child B"));
    QCOMPARE(m_window->dialogText, QStringLiteral("typed\tin a dialog"));
    QVERIFY(!QImage(picture).isNull());

    // The first box was answered; the second took its default button (No).
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QCOMPARE(prompts.size(), 2);
    QCOMPARE(prompts.at(0).caption, QStringLiteral("Confirm"));
    // The leading space from the set step shows as two spaces in the prompt text.
    QCOMPARE(prompts.at(0).text, QStringLiteral("Delete rows of  Ada Lovelace?"));
    QCOMPARE(prompts.at(0).icon, QStringLiteral("question"));
    QCOMPARE(prompts.at(0).buttons, QStringLiteral("Yes,No"));
    QCOMPARE(prompts.at(0).defaultAnswer, QStringLiteral("No"));
    QCOMPARE(prompts.at(0).answer, QStringLiteral("Yes"));
    QCOMPARE(prompts.at(1).answer, QStringLiteral("No"));

    // Prompt log lines and the output of get, dump and screenshot appear in step order. get echoes
    // the property name as written (text, Text), Checked prints True, and each combo entry prints
    // an empty first field.
    const QStringList expected = {
        QStringLiteral("prompt question Confirm | Delete rows of  Ada Lovelace? -> Yes"),
        QStringLiteral("get lblResult.text = deleted"),
        QStringLiteral("prompt question Confirm | Delete rows of  Ada Lovelace? -> No"),
        QStringLiteral("get lblResult.Text = kept"),
        QStringLiteral("get chkLineas.Checked = True"),
        QStringLiteral("item 1 | k0 | Root | root | 1 | expanded"),
        QStringLiteral("item 2 |  | Child A | Node |  | collapsed"),
        QStringLiteral("item 2 |  | Child B | Node |  | collapsed"),
        QStringLiteral("row 0 | id | name"),
        QStringLiteral("row 1 | 1 | uno"),
        QStringLiteral("row 2 | 2 | dos"),
        QStringLiteral("item  | Alpha"),
        QStringLiteral("item  | Beta"),
        QStringLiteral("item  | Gamma"),
        QStringLiteral("screenshot ") + picture,
    };
    QVERIFY2(out == expected, qPrintable(out.join(QLatin1Char('\n'))));
}

void tst_UiScript::failures_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");

    // Messages carry the script line number, counted from 1.
    QTest::newRow("unknown step") << "click cmdAccion_1\nfrobnicate x\n"
                                  << "line 2: unknown step \"frobnicate\"";
    QTest::newRow("unknown name")
        << "click cmdNowhere\n"
        << "line 1: click cmdNowhere: no control, menu item or item named cmdNowhere";
    QTest::newRow("disabled button") << "click cmdOff\n"
                                     << "cmdOff is disabled";
    QTest::newRow("missing combo entry")
        << "choose cboKind Delta\n"
        << "cboKind has no entry Delta (entries: Alpha, Beta, Gamma)";
    QTest::newRow("missing tree item") << "click treItems/Child C\n"
                                       << "treItems has no item Child C";
    // wait 1 lets the click's message box open, so the answer that fits no button is found and
    // reported.
    QTest::newRow("answer that fits no button") << "answer Maybe\nclick cmdAccion_1\nwait 1\n"
                                                << "answer \"Maybe\" is not a button of the box";
    // tick accepts only 0 or 1, so yes is refused.
    QTest::newRow("tick needs 0 or 1") << "tick chkLineas yes\n"
                                       << "tick takes 0 or 1";
    QTest::newRow("unknown property") << "get txtName Colour\n"
                                      << "txtName has no property Colour";
}

void tst_UiScript::failures()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
    QString error;
    // contains is used because the reported message may carry more text, such as the line prefix
    // shown in the first rows.
    QVERIFY(!runScript(script, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

QTEST_MAIN(tst_UiScript)
#include "tst_uiscript.moc"
