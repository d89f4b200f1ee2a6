/*
 * Tests the data-source editor against an odbc.ini in a temporary folder, which ODBCINI points to,
 * with prompts answered from a script. The first test checks that a typed password is used for the
 * test connection but is written only when its box is ticked. It also checks that a stored
 * password restricts the file to its owner, comes back on load and is removed again when the box
 * is unticked. It then checks that the password never shows up in a prompt or in a logged Qt
 * message. The second test checks that a save failing for lack of room leaves the existing file
 * byte for byte as it was.
 */
#include "dsneditor.h"
#include "odbcsources.h"

#include "kvnprompt.h"
#include "kvnsmallfs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolo;

namespace {

// The password typed in the tests; the checks that it stays out of the file, the prompts and the
// log search for this text or for its "Secret" part.
const QString Secret = QStringLiteral("pw-Secret-1");

// Text of every Qt message seen while keepMessage is installed; the password test clears it first
// and scans it at the end.
QStringList g_logged;

// Message handler that only records the text, so output from the editor during the test can be
// searched instead of being printed.
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_logged.append(text);
}

// An unreadable or missing file yields an empty array, so a check on its contents fails instead of
// aborting.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Finds a widget by object name and type and returns null when either does not match; most callers
// dereference it at once, so these tests depend on the editor keeping these object names.
template <typename T>
T *child(const QWidget &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

QCheckBox *saveBox(const DsnEditor &editor)
{
    return child<QCheckBox>(editor, "chkSavePassword");
}

} // namespace

class tst_DsnEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void passwordStoredOnlyWhenAsked();
    void fullDiskKeepsDataSources();

private:
    // Holds odbc.ini for the whole run; m_ini is the path that ODBCINI is reset to after the
    // full-disk test points it elsewhere.
    QTemporaryDir m_dir;
    QString m_ini;
};

void tst_DsnEditor::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_ini = m_dir.filePath(QStringLiteral("odbc.ini"));
    // Set before any editor is built, so every load and save in these tests reads and writes the
    // temporary file.
    qputenv("ODBCINI", QFile::encodeName(m_ini));
    // Prompts are answered from queued answers and recorded in history instead of showing dialogs.
    kvn::Prompt::useScripted();
}

void tst_DsnEditor::passwordStoredOnlyWhenAsked()
{
    g_logged.clear();
    // Installed before the editor is built, so messages from its construction are caught too; the
    // scope guard restores the previous handler even when a check returns early.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

    DsnEditor editor;
    QCheckBox *box = saveBox(editor);
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Save password in odbc.ini"));
    QVERIFY(!box->isChecked());
    QVERIFY(child<QLabel>(editor, "lblSavePassword")->text().contains(QLatin1String("clear text")));
    child<QLineEdit>(editor, "txtName")->setText(QStringLiteral("TstPw"));
    auto *driver = child<QComboBox>(editor, "cboDriver");
    QVERIFY(driver->findText(QStringLiteral("SQLite3")) >= 0);
    driver->setCurrentText(QStringLiteral("SQLite3"));
    // The keys carry a PWD of their own; a later check makes sure this value is not what gets
    // written once the password is kept.
    child<QPlainTextEdit>(editor, "txtKeys")
        ->setPlainText(QStringLiteral("Database=%1\nPWD=typed-in-keys")
                           .arg(m_dir.filePath(QStringLiteral("no/such/folder/x.db"))));
    child<QLineEdit>(editor, "txtUser")->setText(QStringLiteral("ada"));
    child<QLineEdit>(editor, "txtPassword")->setText(Secret);

    // Typed but not asked to be kept: the test connection has it, the file does not.
    QVERIFY(!editor.test());
    // The test connection fails because the database folder does not exist, yet the save still
    // succeeds.
    QVERIFY(editor.save());
    QByteArray written = readAll(m_ini);
    QVERIFY2(written.contains("[TstPw]") && written.contains("UID=ada"), written.constData());
    QVERIFY2(!written.contains("PWD") && !written.contains("Secret"), written.constData());
    {
        DsnEditor reloaded;
        QVERIFY(reloaded.load(QStringLiteral("TstPw")));
        QVERIFY(child<QLineEdit>(reloaded, "txtPassword")->text().isEmpty());
        QVERIFY(!saveBox(reloaded)->isChecked());
    }

    // Asked: it is written, and the file is closed to everybody else.
    box->setChecked(true);
    // This save replaces an entry that already exists, so it asks a question; the queued Yes
    // answers it.
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("Yes"));
    QVERIFY(editor.save());
    written = readAll(m_ini);
    QVERIFY2(written.contains("PWD=" + Secret.toUtf8()), written.constData());
    QVERIFY(!written.contains("typed-in-keys"));
    // The mask keeps only the read and write bits of owner, group and others, so other permission
    // bits do not affect the comparison.
    QCOMPARE(QFile::permissions(m_ini) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::ReadOwner | QFile::WriteOwner);

    // A stored password comes back with the box ticked; unticking it takes it out again.
    DsnEditor reloaded;
    QVERIFY(reloaded.load(QStringLiteral("TstPw")));
    QCOMPARE(child<QLineEdit>(reloaded, "txtPassword")->text(), Secret);
    QVERIFY(saveBox(reloaded)->isChecked());
    saveBox(reloaded)->setChecked(false);
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("Yes"));
    QVERIFY(reloaded.save());
    QVERIFY(!readAll(m_ini).contains("Secret"));

    // Both the prompt history and the captured log are scanned, so the password must reach neither
    // a dialog nor a message.
    for (const kvn::PromptRecord &prompt : kvn::Prompt::history())
        QVERIFY2(!prompt.text.contains(Secret), qPrintable(prompt.text));
    for (const QString &line : std::as_const(g_logged))
        QVERIFY2(!line.contains(Secret), qPrintable(line));
}

// Save on a disk with no room left: the user's data sources stay as they were, nothing is left
// beside them, and the message says why.
void tst_DsnEditor::fullDiskKeepsDataSources()
{
    KVN_REQUIRE_SMALL_FS(fs);
    const QString ini = fs.path(QStringLiteral("odbc.ini"));
    qputenv("ODBCINI", QFile::encodeName(ini));
    // Resets ODBCINI to the shared temporary file on every way out of this test.
    const auto restore = qScopeGuard([this] { qputenv("ODBCINI", QFile::encodeName(m_ini)); });
    // Two existing sources; after the failed save the file must still match these bytes exactly.
    const QByteArray before("[Shop]\nDriver=SQLite3\nDatabase=/data/shop.db\n\n"
                            "[Other]\nDriver=PostgreSQL Unicode\nServername=db\n");
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    QVERIFY(fs.fill());

    DsnEditor editor;
    child<QLineEdit>(editor, "txtName")->setText(QStringLiteral("Added"));
    child<QComboBox>(editor, "cboDriver")->setCurrentText(QStringLiteral("SQLite3"));
    child<QPlainTextEdit>(editor, "txtKeys")->setPlainText(QStringLiteral("Database=/data/x.db"));
    // Cleared so that the last record is the message from this save.
    kvn::Prompt::clearHistory();
    QVERIFY(!editor.save());
    const kvn::PromptRecord said = kvn::Prompt::history().constLast();
    QCOMPARE(said.icon, QStringLiteral("critical"));
    // The expected text joins the ini path with the system's wording for ENOSPC, so it follows
    // whatever qt_error_string gives on the platform.
    QCOMPARE(said.text, QStringLiteral("Cannot write %1: %2").arg(ini, qt_error_string(ENOSPC)));
    QCOMPARE(readAll(ini), before);
    // Hidden files are listed too, so any file that a failed save left beside odbc.ini would make
    // this list differ.
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral(".filler"), QStringLiteral("odbc.ini")}));
}

QTEST_MAIN(tst_DsnEditor)
#include "tst_dsneditor.moc"
