/*
 * Edits one user ODBC data source through a window whose fields are turned into key/value pairs.
 * keys() parses the free-text lines, then appends the user and, when asked, the password.
 * connectionString() prefixes the chosen driver for Test, while save() hands the driver and the
 * pairs to OdbcSources. load() works the other way, splitting driver, user and password out of a
 * stored source's keys. Save closes the window only when the write succeeds, and saved() is
 * emitted only then.
 */
#include "dsneditor.h"

#include "odbcsources.h"
#include "workbenchframe.h"

#include "connection.h"
#include "dberror.h"
#include "kvnprompt.h"
#include "kvnutility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavolo {

namespace {

const QString Caption = QStringLiteral("ODBC Data Source");

// Matches key against any of names, ignoring case; "uid" matches "UID".
bool isKey(const QString &key, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isUserKey(const QString &key)
{
    return isKey(key, {"UID", "User", "Username"});
}

bool isPasswordKey(const QString &key)
{
    return isKey(key, {"PWD", "Password"});
}

// A value holding a separator or a brace is braced, as ODBC connection strings want it.
QString odbcValue(const QString &value)
{
    // A value is left bare only when it holds no ';', '{' or '}' and no outer spaces. Otherwise
    // only '}' is doubled before bracing: "a;b" gives "{a;b}", "x}y" gives "{x}}y}", " pad" gives
    // "{ pad}".
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
        !value.contains(QLatin1Char('}')) && value.trimmed() == value)
        return value;
    QString braced = value;
    braced.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

} // namespace

DsnEditor::DsnEditor(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("dsnEditor"));
    setWindowTitle(Caption);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtName"));
    m_driver = new QComboBox(this);
    m_driver->setObjectName(QStringLiteral("cboDriver"));
    // The driver list is read once, when the editor is built.
    m_driver->addItems(OdbcSources::driverNames());
    m_keys = new QPlainTextEdit(this);
    m_keys->setObjectName(QStringLiteral("txtKeys"));
    m_keys->setPlaceholderText(QStringLiteral("Database=/path/to/file.db\nServername=localhost"));
    // Tab leaves the keys box instead of typing a tab into it.
    m_keys->setTabChangesFocus(true);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("txtUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setToolTip(QStringLiteral("Used to test the connection; stored only when "
                                          "\"Save password in odbc.ini\" is ticked"));
    // odbc.ini is plain text that other accounts can usually read: the password goes there only
    // when the user asks for it, knowing how it is kept.
    m_savePassword = new QCheckBox(QStringLiteral("Save password in odbc.ini"), this);
    m_savePassword->setObjectName(QStringLiteral("chkSavePassword"));
    const QString clearText = QStringLiteral(
        "The password is stored in clear text. The file is then made readable by you only.");
    m_savePassword->setToolTip(clearText);
    m_savePassword->setAccessibleDescription(clearText);
    auto *note = new QLabel(clearText, this);
    note->setObjectName(QStringLiteral("lblSavePassword"));
    note->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Name"), m_name);
    form->addRow(QStringLiteral("&Driver"), m_driver);
    form->addRow(QStringLiteral("&Keys (key=value)"), m_keys);
    form->addRow(QStringLiteral("&User"), m_user);
    form->addRow(QStringLiteral("&Password"), m_password);
    form->addRow(QString(), m_savePassword);
    form->addRow(QString(), note);

    auto *cmdTest = new QPushButton(QStringLiteral("Test"), this);
    cmdTest->setObjectName(QStringLiteral("cmdTest"));
    auto *cmdSave = new QPushButton(QStringLiteral("Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    auto *cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    connect(cmdTest, &QPushButton::clicked, this, [this] { test(); });
    // When save() is refused or fails, the window stays open so the fields can be corrected.
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        if (save())
            close();
    });
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    // Typing the name of an existing source brings its keys in, to change it.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        // Loads only into an empty keys box, so typed lines are kept; load() also overwrites the
        // user and password fields.
        if (m_keys->toPlainText().trimmed().isEmpty())
            load(m_name->text().trimmed());
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdTest);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(480, 320);
}

DsnEditor::~DsnEditor() = default;

void DsnEditor::keyPressEvent(QKeyEvent *event)
{
    // Escape with a modifier held goes on to QWidget like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DsnEditor::load(const QString &name)
{
    // An empty name, or one not among the user data sources, leaves every field untouched.
    if (name.isEmpty() || !OdbcSources::userDataSourceExists(name))
        return false;
    QStringList lines;
    QString password;
    for (const OdbcKeyValue &kv : OdbcSources::userDataSourceKeys(name)) {
        // Driver selects the listed driver of that name. Keys other than driver, user and password
        // go back into the text as key=value lines, in the order read.
        if (isKey(kv.first, {"Driver"}))
            m_driver->setCurrentText(kv.second);
        else if (isUserKey(kv.first))
            m_user->setText(kv.second);
        else if (isPasswordKey(kv.first))
            password = kv.second;
        else
            lines.append(kv.first + QLatin1Char('=') + kv.second);
    }
    m_name->setText(name);
    m_keys->setPlainText(lines.join(QLatin1Char('\n')));
    // A password already in the file stays there only while the box stays ticked.
    m_password->setText(password);
    // Ticking the box when a password was stored means that saving again keeps the password in the
    // file.
    m_savePassword->setChecked(!password.isEmpty());
    return true;
}

QList<QPair<QString, QString>> DsnEditor::keys(bool withPassword) const
{
    QList<OdbcKeyValue> out;
    // A line without '=' becomes a key with an empty value. Blank lines give an empty key and are
    // dropped. " Database = /x.db " yields ("Database", "/x.db").
    const QStringList lines = m_keys->toPlainText().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        // Driver is chosen in its own field, user and password in theirs.
        if (key.isEmpty() || isKey(key, {"Driver", "DSN"}) || isUserKey(key) || isPasswordKey(key))
            continue;
        out.append({key, eq < 0 ? QString() : line.mid(eq + 1).trimmed()});
    }
    // User and password come after the typed keys, under the names UID and PWD whatever names the
    // stored source used.
    if (!m_user->text().isEmpty())
        out.append({QStringLiteral("UID"), m_user->text()});
    if (withPassword && !m_password->text().isEmpty())
        out.append({QStringLiteral("PWD"), m_password->text()});
    return out;
}

QString DsnEditor::connectionString() const
{
    // The driver comes first, braced as it is, then each pair:
    // DRIVER={D};Database=/x.db;UID=u;PWD=p.
    QString cs = QStringLiteral("DRIVER={%1}").arg(m_driver->currentText());
    for (const OdbcKeyValue &kv : keys(true))
        cs += QLatin1Char(';') + kv.first + QLatin1Char('=') + odbcValue(kv.second);
    return cs;
}

bool DsnEditor::test()
{
    DbAccess::Connection connection;
    connection.setConnectionTimeout(15);
    // The connection string may hold the password: it goes to the driver only.
    if (!connection.Open(connectionString())) {
        const DbAccess::DbError error = connection.lastError();
        kvn::Prompt::message(
            this, kvn::errorText(QStringLiteral("Test"), error.Number(), error.Description()),
            kvn::MsgButtons::OK, kvn::MsgIcon::Critical, Caption);
        return false;
    }
    // The test connection is closed straight away; nothing from it is kept.
    connection.Close();
    kvn::Prompt::message(this, QStringLiteral("Connection succeeded."), kvn::MsgButtons::OK,
                         kvn::MsgIcon::Information, Caption);
    return true;
}

bool DsnEditor::save()
{
    const QString name = m_name->text().trimmed();
    // An empty name skips the question and is passed on to writeUserDataSource as it is.
    if (!name.isEmpty() && OdbcSources::userDataSourceExists(name) &&
        !AskYesNo(this, QStringLiteral("The data source \"%1\" exists. Replace it?").arg(name)))
        return false;
    QString error;
    if (!OdbcSources::writeUserDataSource(name, m_driver->currentText(),
                                          keys(m_savePassword->isChecked()), &error)) {
        kvn::Prompt::message(this, error, kvn::MsgButtons::OK, kvn::MsgIcon::Critical, Caption);
        return false;
    }
    // The connections dialog refills its ODBC list on this signal.
    Q_EMIT saved(name);
    return true;
}

} // namespace tavolo
