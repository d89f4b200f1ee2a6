#include "dsneditor.h"
#include "odbcsources.h"

#include "kvnprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolo;

namespace {

const QString Secret = QStringLiteral("pw-Secret-1");

QStringList g_logged;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_logged.append(text);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

private:
    QTemporaryDir m_dir;
    QString m_ini;
};

void tst_DsnEditor::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_ini = m_dir.filePath(QStringLiteral("odbc.ini"));
    qputenv("ODBCINI", QFile::encodeName(m_ini));
    kvn::Prompt::useScripted();
}

void tst_DsnEditor::passwordStoredOnlyWhenAsked()
{
    g_logged.clear();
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
    child<QPlainTextEdit>(editor, "txtKeys")
        ->setPlainText(QStringLiteral("Database=%1\nPWD=typed-in-keys")
                           .arg(m_dir.filePath(QStringLiteral("no/such/folder/x.db"))));
    child<QLineEdit>(editor, "txtUser")->setText(QStringLiteral("ada"));
    child<QLineEdit>(editor, "txtPassword")->setText(Secret);

    // Typed but not asked to be kept: the test connection has it, the file does not.
    QVERIFY(!editor.test());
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
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("Yes"));
    QVERIFY(editor.save());
    written = readAll(m_ini);
    QVERIFY2(written.contains("PWD=" + Secret.toUtf8()), written.constData());
    QVERIFY(!written.contains("typed-in-keys"));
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

    for (const kvn::PromptRecord &prompt : kvn::Prompt::history())
        QVERIFY2(!prompt.text.contains(Secret), qPrintable(prompt.text));
    for (const QString &line : std::as_const(g_logged))
        QVERIFY2(!line.contains(Secret), qPrintable(line));
}

QTEST_MAIN(tst_DsnEditor)
#include "tst_dsneditor.moc"
