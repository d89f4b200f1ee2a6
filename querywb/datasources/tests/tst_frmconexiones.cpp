/*
 * Tests the connection dialog FrmConexiones inside a real main window, with prompts answered from
 * a script. initTestCase builds two SQLite databases in a temporary folder and lists them in
 * odbc.ini as TstShop and TstOther. Before each test, init empties the shared data-source table
 * and the Access file list, then builds a fresh main window and dialog. After each test, cleanup
 * releases any connection still open and fails the test if a scripted prompt reported an error or
 * a queued answer was left unused. The tests drive the dialog through runAction, read each tree
 * node's key, tag and image, and check the main window's actions and the entries of the
 * data-source table.
 */
#include "datasourcetable.h"
#include "dsneditor.h"
#include "frmconexiones.h"
#include "frmmain.h"
#include "tavolosettings.h"

#include "connection.h"
#include "dberror.h"
#include "kvnitemroles.h"
#include "kvnprompt.h"
#include "recordset.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <memory>

using namespace tavolo;

namespace {

// What a node stands for: a data source's name, or an Access file's full path.
QString nodeName(const QTreeWidgetItem *item)
{
    // Access nodes keep their full path in PathRole, while ODBC nodes have none, so their shown
    // text is their name.
    const QString path = item->data(0, FrmConexiones::PathRole).toString();
    return path.isEmpty() ? item->text(0) : path;
}

// Searches only the root's direct children and returns null when no node matches; select then
// records a failure on that null.
QTreeWidgetItem *child(QTreeWidget *tree, const QString &name)
{
    QTreeWidgetItem *root = tree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        if (nodeName(root->child(i)) == name)
            return root->child(i);
    }
    return nullptr;
}

QStringList childTexts(QTreeWidget *tree)
{
    QStringList out;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        out.append(nodeName(root->child(i)));
    return out;
}

// "key|tag|image" of a node: what the tree shows of its state.
QString state(const QTreeWidgetItem *item)
{
    // Values seen in these tests: the root is "EJ1||1", an unconnected source "TstShop||3" and a
    // connected one "TstShop|Connected|2".
    return item->data(0, kvn::ItemKeyRole).toString() + QLatin1Char('|') +
           item->data(0, kvn::ItemTagRole).toString() + QLatin1Char('|') +
           item->data(0, kvn::ItemImageRole).toString();
}

void select(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // A failing QVERIFY here returns only from this helper, so the calling test records the
    // failure but keeps running.
    QVERIFY(item);
    tree->setCurrentItem(item);
    item->setSelected(true);
}

QStringList promptTexts()
{
    QStringList out;
    for (const kvn::PromptRecord &r : kvn::Prompt::history())
        out.append(r.text);
    return out;
}

// Opens a connection of its own, so the count shows what was committed, not what the dialog's
// connection sees. It returns -1 when the database cannot be opened or no recordset comes back.
// Whatever is passed as table follows FROM directly, so a WHERE clause can be passed along with
// it.
qint64 countRows(const QString &connectionString, const QString &table)
{
    DbAccess::Connection c;
    if (!c.Open(connectionString))
        return -1;
    std::unique_ptr<DbAccess::Recordset> rows =
        c.Execute(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table);
    return rows ? rows->Fields(0).Value().toLongLong() : -1;
}

// Runs a connect button of the dialog and lets the event loop run until the connection is open
// or has failed: it opens on a thread of its own. @return false when that took over a minute.
bool connectAction(FrmConexiones *dialog, int action)
{
    // For an action that starts no connection, isConnecting is already false and the wait returns
    // true at once.
    dialog->runAction(action);
    return QTest::qWaitFor([dialog] { return !dialog->isConnecting(); }, 60000);
}

} // namespace

class tst_FrmConexiones : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void treesAndMarks();
    void connectAndDisconnectOdbc();
    void enterConnectsTheListInFocus();
    void transactionOnDisconnect_data();
    void transactionOnDisconnect();
    void accessFiles_data();
    void accessFiles();
    void failedAccessConnectionStaysUnmarked();
    void addAndRemoveAccessFiles();
    void dsnEditorWritesDataSource();
    void mainWindowOpensDialogModally();

private:
    // Creates the database by opening it through the SQLite3 driver; only a failure to open is
    // fatal, and errors from the statements are not checked.
    QString makeDatabase(const QString &name, const QStringList &statements);
    QAction *button(const char *key) const { return m_main->button(QLatin1String(key)); }
    QTemporaryDir m_dir;
    std::unique_ptr<FrmMain> m_main;
    // Declared after m_main, so it is destroyed first; the dialog has the main window as parent,
    // so destroying the main window first would delete it twice.
    std::unique_ptr<FrmConexiones> m_dialog;
};

// A failure to open stops the whole test run with qFatal, because every test depends on these
// files.
QString tst_FrmConexiones::makeDatabase(const QString &name, const QStringList &statements)
{
    const QString path = m_dir.filePath(name);
    DbAccess::Connection c;
    if (!c.Open(QStringLiteral("DRIVER=SQLite3;Database=") + path))
        qFatal("cannot create %s: %s", qPrintable(name), qPrintable(c.lastError().Description()));
    for (const QString &sql : statements)
        c.Execute(sql);
    return path;
}

void tst_FrmConexiones::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The driver manager reads ODBCINI from its first call on: set before anything else.
    const QString ini = m_dir.filePath(QStringLiteral("odbc.ini"));
    qputenv("ODBCINI", QFile::encodeName(ini));
    // TAVOLO_HOME and XDG_CACHE_HOME also point into the temporary folder, so files the program
    // places through them land there too.
    qputenv("TAVOLO_HOME", QFile::encodeName(m_dir.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
    const QString shop =
        makeDatabase(QStringLiteral("shop.db"),
                     {QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY)")});
    const QString other =
        makeDatabase(QStringLiteral("other.db"), {QStringLiteral("CREATE TABLE t (x INTEGER)")});
    // Written after both databases exist; both data sources use the SQLite3 driver, each with its
    // own file.
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[TstShop]\nDriver=SQLite3\nDatabase=%1\n\n"
                              "[TstOther]\nDriver=SQLite3\nDatabase=%2\n")
                   .arg(shop, other)
                   .toUtf8());
}

void tst_FrmConexiones::init()
{
    // The table and the settings outlive each test, so every test starts with no entries and no
    // Access files.
    dataSources().clear();
    settings().MdbFileList.clear();
    kvn::Prompt::useScripted();
    kvn::Prompt::clearHistory();
    m_main = std::make_unique<FrmMain>();
    m_main->show();
    m_main->load();
    // Created with the main window as parent, which is why cleanup resets it before the main
    // window.
    m_dialog = std::make_unique<FrmConexiones>(m_main.get());
    m_dialog->show();
}

void tst_FrmConexiones::cleanup()
{
    m_dialog.reset();
    // Entries are numbered from 1 and count includes freed ones, so only those still in use are
    // released.
    for (int n = 1; n <= dataSources().count(); ++n) {
        if (!dataSources().entry(n).Free)
            dataSources().release(n);
    }
    m_main->setQuitting();
    m_main.reset();
    // A scripted prompt that got an answer it did not expect, or an answer left unused, fails the
    // test, so each test must queue exactly the answers its questions consume.
    QVERIFY2(kvn::Prompt::scripted()->errors().isEmpty(),
             qPrintable(kvn::Prompt::scripted()->errors().join(QLatin1Char('\n'))));
    QCOMPARE(kvn::Prompt::scripted()->pendingAnswers(), 0);
}

void tst_FrmConexiones::treesAndMarks()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Connect to DataSource"));
    QCOMPARE(m_dialog->findChild<QPushButton *>(QStringLiteral("cmdAccion_0"))->text(),
             QStringLiteral("&Connect to DataSource"));
    QVERIFY(m_dialog->findChild<QRadioButton *>(QStringLiteral("opt97"))->isChecked());
    QCOMPARE(m_dialog->findChild<QLineEdit *>(QStringLiteral("txtPwd"))->echoMode(),
             QLineEdit::Password);

    QTreeWidget *odbc = m_dialog->odbcTree();
    QCOMPARE(odbc->topLevelItemCount(), 1);
    QCOMPARE(odbc->topLevelItem(0)->text(0), QStringLiteral("Connections"));
    // The root has no tag, and its image differs from that of a data-source node.
    QCOMPARE(state(odbc->topLevelItem(0)), QStringLiteral("EJ1||1"));
    QVERIFY(childTexts(odbc).contains(QStringLiteral("TstShop")));
    QCOMPARE(state(child(odbc, QStringLiteral("TstShop"))), QStringLiteral("TstShop||3"));

    // A data source and an Access file already connected show as such when the dialog opens.
    const QString file = m_dir.filePath(QStringLiteral("other.db"));
    DataSourceTable &table = dataSources();
    DbAccess::DbError error;
    // Opened directly through the table rather than through the dialog, to check that a dialog
    // built afterwards marks what is already connected.
    QVERIFY(table.open(table.ClaimEntry(), QStringLiteral("TstOther"), 1, {}, {}, {}, {}, &error));
    QVERIFY(table.open(table.ClaimEntry(), accessConnectionString(true, file), 2, {}, {}, file,
                       QStringLiteral("other.db"), &error));
    // The third path has the same file name as the first, so the tree shows one node for the two
    // while the list keeps all three.
    settings().MdbFileList = {file, m_dir.filePath(QStringLiteral("shop.db")),
                              QStringLiteral("/elsewhere/other.db")};
    // A dialog built now sees the table and the list as they were just set.
    FrmConexiones again(m_main.get());
    QCOMPARE(state(child(again.odbcTree(), QStringLiteral("TstOther"))),
             QStringLiteral("TstOther|Connected|2"));
    QCOMPARE(state(child(again.odbcTree(), QStringLiteral("TstShop"))),
             QStringLiteral("TstShop||3"));
    // The Access tree is keyed by file name: the second other.db gets no node.
    QCOMPARE(childTexts(again.mdbTree()),
             (QStringList{file, m_dir.filePath(QStringLiteral("shop.db"))}));
    QCOMPARE(state(child(again.mdbTree(), file)), QStringLiteral("other.db|Connected|2"));
    QCOMPARE(child(again.mdbTree(), file)->text(0), file);
    QCOMPARE(state(child(again.mdbTree(), m_dir.filePath(QStringLiteral("shop.db")))),
             QStringLiteral("shop.db||3"));
    // Building the trees asks nothing.
    QVERIFY(kvn::Prompt::history().isEmpty());
}

void tst_FrmConexiones::connectAndDisconnectOdbc()
{
    QTreeWidget *odbc = m_dialog->odbcTree();
    DataSourceTable &table = dataSources();

    // The root does nothing, neither by button nor by double-click.
    select(odbc, odbc->topLevelItem(0));
    // With the root selected, Connect returns at once and opens nothing, and so does a
    // double-click; the table stays empty.
    QVERIFY(connectAction(m_dialog.get(), FrmConexiones::ConnectOdbc));
    Q_EMIT odbc->itemDoubleClicked(odbc->topLevelItem(0), 0);
    QCOMPARE(table.count(), 0);

    // A double-click on a data-source node starts connecting, unlike the root.
    Q_EMIT odbc->itemDoubleClicked(child(odbc, QStringLiteral("TstShop")), 0);
    QVERIFY(m_dialog->isConnecting());
    QVERIFY(!m_dialog->isVisible()); // hidden while the connection opens
    // The banner holds the input meanwhile: no command reaches the window half-way.
    QWidget *modal = QApplication::activeModalWidget();
    QVERIFY(modal);
    QCOMPARE(modal->objectName(), QStringLiteral("frmInfo"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isConnecting(), 60000);
    QCOMPARE(state(child(odbc, QStringLiteral("TstShop"))), QStringLiteral("TstShop|Connected|2"));
    QVERIFY(m_dialog->isVisible());
    QVERIFY(table.AnyConnected);
    // The first entry claimed in an empty table is number 1.
    QCOMPARE(table.FindDataSource(QStringLiteral("TstShop")), 1);
    for (const char *key : {"cmdConectar", "cmdDesconectar", "cmdIniTrx", "cmdBuscar",
                            "cmdAscendente", "cmdDescendente", "cmdSalir"})
        QVERIFY2(button(key)->isEnabled(), key);
    QVERIFY(!button("cmdFinTrx")->isEnabled());
    QVERIFY(!button("cmdQStop")->isEnabled());
    QVERIFY(m_main->queryMenu()->isEnabled());

    // Connecting a connected node again does nothing.
    QVERIFY(connectAction(m_dialog.get(), FrmConexiones::ConnectOdbc));
    // The table still has one entry: no second connection was claimed.
    QCOMPARE(table.count(), 1);

    select(odbc, child(odbc, QStringLiteral("TstOther")));
    QVERIFY(connectAction(m_dialog.get(), FrmConexiones::ConnectOdbc));
    QCOMPARE(table.count(), 2);

    // Answering No keeps the connection; one of two closing changes no button.
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("No"));
    // The queued answer goes to the confirmation question; No leaves TstOther open in entry 2.
    m_dialog->runAction(FrmConexiones::DisconnectOdbc);
    QCOMPARE(table.FindDataSource(QStringLiteral("TstOther")), 2);
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("Yes"));
    m_dialog->runAction(FrmConexiones::DisconnectOdbc);
    QCOMPARE(table.FindDataSource(QStringLiteral("TstOther")), 0);
    QCOMPARE(state(child(odbc, QStringLiteral("TstOther"))), QStringLiteral("TstOther||3"));
    // Disconnect stays enabled because TstShop is still connected.
    QVERIFY(button("cmdDesconectar")->isEnabled());
    QVERIFY(table.AnyConnected);

    // The last one closing puts the window back to "nothing connected".
    select(odbc, child(odbc, QStringLiteral("TstShop")));
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("Yes"));
    m_dialog->runAction(FrmConexiones::DisconnectOdbc);
    QVERIFY(!table.AnyConnected);
    QVERIFY(!table.anyInUse());
    QVERIFY(button("cmdConectar")->isEnabled());
    for (const char *key : {"cmdDesconectar", "cmdIniTrx", "cmdFinTrx", "cmdRollTrx",
                            "cmdAscendente", "cmdDescendente"})
        QVERIFY2(!button(key)->isEnabled(), key);
    QVERIFY(!m_main->queryMenu()->isEnabled());

    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    // Three confirmations were asked, answered No, Yes and Yes, and each one defaults to No.
    QCOMPARE(prompts.size(), 3);
    for (const kvn::PromptRecord &r : prompts) {
        QCOMPARE(r.text, QStringLiteral("Confirma desconexión."));
        QCOMPARE(r.buttons, QStringLiteral("Yes,No"));
        QCOMPARE(r.defaultAnswer, QStringLiteral("No"));
    }

    // Connecting again after the last disconnect lets a transaction begin.
    QVERIFY(connectAction(m_dialog.get(), FrmConexiones::ConnectOdbc));
    QVERIFY(button("cmdIniTrx")->isEnabled());
    // TstShop is still selected, so it is connected again; count stays 2 because freed entries are
    // counted and one of them is reused.
    QCOMPARE(table.count(), 2);
}

// Enter presses Connect for the list that last had the focus, so a keyboard user connects
// what they chose as a double-click does.
void tst_FrmConexiones::enterConnectsTheListInFocus()
{
    m_dialog->activateWindow();
    // The window must be active for focus changes, and with them the default button, to follow.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    const auto isDefault = [this](const char *name) {
        return m_dialog->findChild<QPushButton *>(QLatin1String(name))->isDefault();
    };
    m_dialog->mdbTree()->setFocus();
    QVERIFY(isDefault("cmdAccion_6")); // Connect MDB
    QTreeWidget *odbc = m_dialog->odbcTree();
    odbc->setFocus();
    QVERIFY(isDefault("cmdAccion_0"));
    odbc->setCurrentItem(child(odbc, QStringLiteral("TstShop")));
    // Return presses the default button, which is Connect for the ODBC list now in focus.
    QTest::keyClick(odbc, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([this] { return !m_dialog->isConnecting(); }, 60000));
    QCOMPARE(state(child(odbc, QStringLiteral("TstShop"))), QStringLiteral("TstShop|Connected|2"));
}

void tst_FrmConexiones::transactionOnDisconnect_data()
{
    QTest::addColumn<QString>("answer");
    // rowsAfter is the number of rows with id 42 expected once the disconnect is over: 1 after a
    // commit, 0 after a rollback.
    QTest::addColumn<qint64>("rowsAfter");
    QTest::newRow("yes commits") << QStringLiteral("Yes") << qint64(1);
    QTest::newRow("no rolls back") << QStringLiteral("No") << qint64(0);
}

void tst_FrmConexiones::transactionOnDisconnect()
{
    QFETCH(QString, answer);
    QFETCH(qint64, rowsAfter);
    const QString shop =
        QStringLiteral("DRIVER=SQLite3;Database=") + m_dir.filePath(QStringLiteral("shop.db"));
    QTreeWidget *odbc = m_dialog->odbcTree();
    DataSourceTable &table = dataSources();
    select(odbc, child(odbc, QStringLiteral("TstShop")));
    QVERIFY(connectAction(m_dialog.get(), FrmConexiones::ConnectOdbc));
    const int n = table.FindDataSource(QStringLiteral("TstShop"));
    QVERIFY(n > 0);
    DbAccess::Connection *c = table.connection(n);
    QVERIFY(c->BeginTrans());
    // The flag is set by hand, because the transaction is begun on the connection directly instead
    // of through the main window, which is what the disconnect code checks.
    table.entry(n).InTransaction = true;
    c->Execute(QStringLiteral("INSERT INTO orders (id) VALUES (42)"));
    QVERIFY(!c->lastError().isError());

    // The first answer confirms the disconnect; the second answers the transaction question, which
    // decides between commit and rollback.
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("Yes"));
    kvn::Prompt::scripted()->queueAnswer(answer);
    m_dialog->runAction(FrmConexiones::DisconnectOdbc);
    QCOMPARE(promptTexts(),
             (QStringList{QStringLiteral("Confirma desconexión."),
                          QStringLiteral("Esta conexión tiene una transacción activa.\n\n"
                                         "Finalizarla.")}));
    // The transaction question defaults to No.
    QCOMPARE(kvn::Prompt::history().at(1).defaultAnswer, QStringLiteral("No"));
    QVERIFY(table.entry(n).Free);
    QVERIFY(!table.entry(n).InTransaction);
    QCOMPARE(c->State(), 0);
    // The count goes through a separate connection after the dialog has closed its own, so only a
    // committed insert is seen.
    QCOMPARE(countRows(shop, QStringLiteral("orders WHERE id = 42")), rowsAfter);

    // The entry is reused without the question.
    kvn::Prompt::clearHistory();
    QVERIFY(connectAction(m_dialog.get(), FrmConexiones::ConnectOdbc));
    // Reconnecting reuses the same entry number, and the freed entry no longer remembers the
    // transaction.
    QCOMPARE(table.FindDataSource(QStringLiteral("TstShop")), n);
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("Yes"));
    m_dialog->runAction(FrmConexiones::DisconnectOdbc);
    QCOMPARE(promptTexts(), QStringList{QStringLiteral("Confirma desconexión.")});
    // Empties orders, so the next data row and later tests start without the inserted row.
    DbAccess::Connection cleanup;
    QVERIFY(cleanup.Open(shop));
    cleanup.Execute(QStringLiteral("DELETE FROM orders"));
}

void tst_FrmConexiones::accessFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("access97");
    QTest::addColumn<QString>("table");
    // other.db is a SQLite file listed as an Access file, with the 2000 option selected.
    QTest::newRow("sqlite file, 2000 option")
        << m_dir.filePath(QStringLiteral("other.db")) << false << QStringLiteral("t");
    // The real Access file is tried only when KVN_TESTDATA is set and the file exists; otherwise
    // this data row is left out.
    const QString testdata = qEnvironmentVariable("KVN_TESTDATA");
    const QString nwind = testdata + QLatin1String("/mdb/mdbtestdata/nwind.mdb");
    if (!testdata.isEmpty() && QFile::exists(nwind))
        QTest::newRow("real Access 97 file") << nwind << true << QStringLiteral("Customers");
    else
        qInfo("KVN_TESTDATA/mdb is absent: only the SQLite stand-in is tried");
}

void tst_FrmConexiones::accessFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, access97);
    QFETCH(QString, table);
    // Only this path is listed, so the dialog built next has a single Access node.
    settings().MdbFileList = {path};
    FrmConexiones dialog(m_main.get());
    dialog.show();
    // The option chosen here decides the connection string, which must equal what
    // accessConnectionString builds for the same choice.
    dialog
        .findChild<QRadioButton *>(access97 ? QStringLiteral("opt97") : QStringLiteral("opt2000"))
        ->setChecked(true);
    QTreeWidget *mdb = dialog.mdbTree();
    select(mdb, child(mdb, path));
    QVERIFY(connectAction(&dialog, FrmConexiones::ConnectMdb));
    QVERIFY2(kvn::Prompt::history().isEmpty(), qPrintable(promptTexts().join(QLatin1Char('\n'))));

    const QString name = QFileInfo(path).fileName();
    QCOMPARE(state(child(mdb, path)), name + QLatin1String("|Connected|2"));
    DataSourceTable &sources = dataSources();
    // Access entries are found by file name, not by full path.
    const int n = sources.FindDataSource(name);
    QCOMPARE(n, 1);
    QCOMPARE(sources.entry(n).ConnectionString, accessConnectionString(access97, path));
    QCOMPARE(sources.entry(n).FilePath, path);
    bool found = false;
    // The tables read on connect must include the one expected for this file.
    for (const SchemaName &s : sources.entry(n).Tables)
        found = found || s.Name == table;
    QVERIFY(found);

    // Connected twice does nothing; a connected file cannot be removed from the list.
    QVERIFY(connectAction(&dialog, FrmConexiones::ConnectMdb));
    // Deleting a connected file is refused without a question: no prompt, and the entry stays.
    dialog.runAction(FrmConexiones::DeleteMdb);
    QCOMPARE(sources.count(), 1);
    QVERIFY(kvn::Prompt::history().isEmpty());

    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("Yes"));
    dialog.runAction(FrmConexiones::DisconnectMdb);
    QCOMPARE(promptTexts(), QStringList{QStringLiteral("Are you sure to disconnect")});
    QVERIFY(sources.entry(n).Free);
    QVERIFY(!sources.entry(n).Connected);
    QCOMPARE(state(child(mdb, path)), name + QLatin1String("||3"));
    // Disconnect turns off again because this was the only connection.
    QVERIFY(!button("cmdDesconectar")->isEnabled());
}

void tst_FrmConexiones::failedAccessConnectionStaysUnmarked()
{
    // A file holding plain text, which no driver can open as a database.
    const QString broken = m_dir.filePath(QStringLiteral("broken.mdb"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is no database at all");
    file.close();
    settings().MdbFileList = {broken};
    FrmConexiones dialog(m_main.get());
    dialog.show();
    select(dialog.mdbTree(), child(dialog.mdbTree(), broken));
    QVERIFY(connectAction(&dialog, FrmConexiones::ConnectMdb));

    // The failure is reported by exactly one critical prompt, and the dialog stays on screen.
    QCOMPARE(kvn::Prompt::history().size(), 1);
    QCOMPARE(kvn::Prompt::history().at(0).icon, QStringLiteral("critical"));
    QVERIFY(kvn::Prompt::history().at(0).text.startsWith(QLatin1String("NewConection : ")));
    QVERIFY(dialog.isVisible());
    QCOMPARE(state(child(dialog.mdbTree(), broken)), QStringLiteral("broken.mdb||3"));
    QVERIFY(!dataSources().AnyConnected);
    // Nothing is connected, so the commands that need a connection stay off.
    QVERIFY(button("cmdConectar")->isEnabled());
    QVERIFY(!button("cmdDesconectar")->isEnabled());
    QVERIFY(!m_main->queryMenu()->isEnabled());

    // A dialog built afterwards does not mark the file either, so the failed attempt left no entry
    // marked as connected.
    FrmConexiones again(m_main.get());
    QCOMPARE(state(child(again.mdbTree(), broken)), QStringLiteral("broken.mdb||3"));
}

void tst_FrmConexiones::addAndRemoveAccessFiles()
{
    QStringList chosen;
    // Two of the files share the name db.mdb in different folders.
    for (const char *name : {"a/db.mdb", "b/db.mdb", "c/other.mdb"}) {
        const QString path = m_dir.filePath(QLatin1String(name));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        chosen.append(path);
    }
    // Each AddMdb asks for a file and takes the queued path as the answer; the last one is
    // answered Cancel and adds nothing.
    for (const QString &path : chosen) {
        kvn::Prompt::scripted()->queueAnswer(path);
        m_dialog->runAction(FrmConexiones::AddMdb);
    }
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("Cancel"));
    m_dialog->runAction(FrmConexiones::AddMdb);

    // The first record is the file-open request; its text is pipe-separated pairs of description
    // and pattern.
    const kvn::PromptRecord open = kvn::Prompt::history().at(0);
    QCOMPARE(open.icon, QStringLiteral("open"));
    QCOMPARE(open.caption, QStringLiteral("Abrir archivo ..."));
    QCOMPARE(open.text, QStringLiteral("Archivos de bases de datos access (*.MDB)|*.MDB|"
                                       "Todos los archivos (*.*)|*.*|"
                                       "SQLite Databases (*.db;*.sqlite;*.sqlite3)|"
                                       "*.db;*.sqlite;*.sqlite3"));
    // One node per file name, every chosen path kept.
    QCOMPARE(childTexts(m_dialog->mdbTree()), (QStringList{chosen.at(0), chosen.at(2)}));
    QCOMPARE(settings().MdbFileList, chosen);

    kvn::Prompt::clearHistory();
    select(m_dialog->mdbTree(), child(m_dialog->mdbTree(), chosen.at(2)));
    // Answering No keeps the list unchanged; the Yes that follows removes the node.
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("No"));
    m_dialog->runAction(FrmConexiones::DeleteMdb);
    QCOMPARE(settings().MdbFileList, chosen);
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("Yes"));
    m_dialog->runAction(FrmConexiones::DeleteMdb);
    QCOMPARE(
        promptTexts(),
        QStringList(2, QStringLiteral("Are you sure to remove this access database from list")));
    // The list is rebuilt from the tree: the path that had no node goes too.
    QCOMPARE(settings().MdbFileList, QStringList{chosen.at(0)});
    QCOMPARE(childTexts(m_dialog->mdbTree()), QStringList{chosen.at(0)});
}

void tst_FrmConexiones::dsnEditorWritesDataSource()
{
    // A database with one table, whose name is looked for after connecting.
    const QString database = m_dir.filePath(QStringLiteral("edited.db"));
    makeDatabase(QStringLiteral("edited.db"),
                 {QStringLiteral("CREATE TABLE edited_table (x INTEGER)")});

    // The editor opens as a window without modality while the dialog stays visible.
    m_dialog->runAction(FrmConexiones::AddDataSource);
    DsnEditor *editor = m_dialog->dsnEditor();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QVERIFY(!editor->isModal());
    QVERIFY(m_dialog->isVisible());
    auto *driver = editor->findChild<QComboBox *>(QStringLiteral("cboDriver"));
    QVERIFY(driver->findText(QStringLiteral("SQLite3")) >= 0);
    driver->setCurrentText(QStringLiteral("SQLite3"));
    editor->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("TstEdited"));

    // A database in a folder that does not exist cannot be opened.
    editor->findChild<QPlainTextEdit *>(QStringLiteral("txtKeys"))
        ->setPlainText(QStringLiteral("Database=/no/such/folder/x.db"));
    // The failed test connection is reported with a critical prompt.
    QVERIFY(!editor->test());
    QCOMPARE(kvn::Prompt::history().last().icon, QStringLiteral("critical"));

    editor->findChild<QPlainTextEdit *>(QStringLiteral("txtKeys"))
        ->setPlainText(QStringLiteral("Database=%1\nTimeout = 2000\n").arg(database));
    editor->findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(QStringLiteral("pw1"));
    QVERIFY(editor->test());
    QCOMPARE(kvn::Prompt::history().last().text, QStringLiteral("Connection succeeded."));
    QVERIFY(editor->save());
    // The typed password appears in no prompt.
    for (const QString &text : promptTexts())
        QVERIFY(!text.contains(QLatin1String("pw1")));

    QFile ini(m_dir.filePath(QStringLiteral("odbc.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(ini.readAll());
    QVERIFY2(written.contains(QLatin1String("[TstEdited]")), qPrintable(written));
    // The existing sources survive when the new one is written.
    QVERIFY(written.contains(QLatin1String("[TstShop]")));
    QVERIFY(written.contains(QLatin1String("Timeout")));
    // Typed, but "Save password in odbc.ini" was not ticked: the file does not get it.
    QVERIFY(!written.contains(QLatin1String("pw1")));

    // The dialog lists the new source at once, and it connects.
    QTreeWidget *odbc = m_dialog->odbcTree();
    select(odbc, child(odbc, QStringLiteral("TstEdited")));
    QVERIFY(connectAction(m_dialog.get(), FrmConexiones::ConnectOdbc));
    // Only the two test results are in the history: saving a new name and connecting asked
    // nothing.
    QVERIFY2(kvn::Prompt::history().size() == 2, qPrintable(promptTexts().join(QLatin1Char('|'))));
    const int n = dataSources().FindDataSource(QStringLiteral("TstEdited"));
    QVERIFY(n > 0);
    // The first table read on connect is the one created in edited.db.
    QCOMPARE(dataSources().entry(n).Tables.value(0).Name, QStringLiteral("edited_table"));

    // Saving the same name again asks first; loading brings back the keys.
    DsnEditor second;
    // A separate editor, not tied to the dialog, loads the saved keys back from the file.
    QVERIFY(second.load(QStringLiteral("TstEdited")));
    QVERIFY(second.findChild<QPlainTextEdit *>(QStringLiteral("txtKeys"))
                ->toPlainText()
                .contains(database));
    kvn::Prompt::scripted()->queueAnswer(QStringLiteral("No"));
    // Answering No to the replace question makes save return false.
    QVERIFY(!second.save());
    QCOMPARE(kvn::Prompt::history().last().text,
             QStringLiteral("The data source \"TstEdited\" exists. Replace it?"));
}

void tst_FrmConexiones::mainWindowOpensDialogModally()
{
    // The test's own dialog is dropped, so findChild finds only the one opened by the action.
    m_dialog.reset();
    for (const char *key : {"cmdConectar", "cmdDesconectar"}) {
        // Enabled by hand, because with nothing connected cmdDesconectar is off and triggering it
        // would do nothing.
        button(key)->setEnabled(true);
        button(key)->trigger();
        QPointer<FrmConexiones> dialog = m_main->findChild<FrmConexiones *>();
        QVERIFY2(dialog, key);
        QCOMPARE(QApplication::activeModalWidget(), dialog.data());
        QVERIFY(dialog->isVisible());
        // The data-source editor belongs to the dialog's window, so the modality does not
        // block it.
        dialog->runAction(FrmConexiones::AddDataSource);
        QVERIFY(dialog->dsnEditor()->windowHandle());
        // The editor's window is transient for the dialog's window, which is what keeps the modal
        // dialog from blocking it.
        QCOMPARE(dialog->dsnEditor()->windowHandle()->transientParent(), dialog->windowHandle());
        dialog->runAction(FrmConexiones::Exit);
        // Exit leaves the dialog to deferred deletion; delivering those events makes the QPointer
        // null once the dialog is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
    }
}

QTEST_MAIN(tst_FrmConexiones)
#include "tst_frmconexiones.moc"
