/*
 * Qt Test cases for the shared data-source table, NewConection and RefreshSheetChoosers.
 * initTestCase builds two SQLite databases in a temporary directory through the SQLite3 ODBC
 * driver. init clears the table and switches prompts to scripted mode with an empty history, so
 * each test starts from entry 1 and can inspect the messages it caused. Most tests claim an entry,
 * open it synchronously with open(), and check the schema lists, entry reuse, failure handling and
 * lookups. Two tests skip themselves unless environment variables point at a database server or a
 * sample script.
 */
#include "datasourcetable.h"
#include "frmmain.h"
#include "frmquery.h"
#include "mconexiones.h"
#include "tavolosettings.h"

#include "connection.h"
#include "dberror.h"
#include "kvnitemroles.h"
#include "kvnprompt.h"
#include "recordset.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolo;

namespace {

// Formats each SchemaName as "Name|Description", so a table with no description reads as
// "customers|".
QStringList names(const QList<SchemaName> &list)
{
    QStringList out;
    for (const SchemaName &s : list)
        out.append(s.Name + QLatin1Char('|') + s.Description);
    return out;
}

} // namespace

class tst_DataSourceTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void schemaLists();
    void procedureNamesAreNotFiltered();
    void entriesAreReused();
    void failedConnectionLeavesEntryFree();
    void findDataSource();
    void accessConnectionStrings();
    void newConectionAndChoosers();
    void sampleDataSource();

private:
    QString makeDatabase(const QString &name, const QStringList &statements);
    // Holds the database files for the whole run; m_shop and m_other hold full connection strings,
    // not file paths.
    QTemporaryDir m_dir;
    QString m_shop;
    QString m_other;
};

// Opening the connection creates the file. Any failure calls qFatal, which aborts the run, because
// every later test uses these databases.
QString tst_DataSourceTable::makeDatabase(const QString &name, const QStringList &statements)
{
    const QString cs = QStringLiteral("DRIVER=SQLite3;Database=%1").arg(m_dir.filePath(name));
    DbAccess::Connection c;
    if (!c.Open(cs))
        qFatal("cannot create %s: %s", qPrintable(name), qPrintable(c.lastError().Description()));
    for (const QString &sql : statements) {
        c.Execute(sql);
        if (c.lastError().isError())
            qFatal("%s: %s", qPrintable(sql), qPrintable(c.lastError().Description()));
    }
    return cs;
}

// shop.db gets tables named with the msys prefix in different cases, a name padded with spaces,
// and a view with the msys prefix, so schemaLists can check filtering and trimming.
void tst_DataSourceTable::initTestCase()
{
    m_shop =
        makeDatabase(QStringLiteral("shop.db"),
                     {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                      QStringLiteral("CREATE TABLE msysobjects (x INTEGER)"),
                      QStringLiteral("CREATE TABLE MSysACEs (x INTEGER)"),
                      QStringLiteral("CREATE TABLE \"  padded name \" (x INTEGER)"),
                      QStringLiteral("CREATE VIEW v_customers AS SELECT name FROM customers"),
                      QStringLiteral("CREATE VIEW msys_view AS SELECT 1")});
    m_other =
        makeDatabase(QStringLiteral("other.db"), {QStringLiteral("CREATE TABLE t (x INTEGER)")});
}

// dataSources() is one shared table, so it is cleared here; entriesAreReused relies on numbering
// starting again at 1.
void tst_DataSourceTable::init()
{
    dataSources().clear();
    kvn::Prompt::useScripted();
    kvn::Prompt::clearHistory();
}

// The view with the msys prefix is filtered out along with the tables, leaving only v_customers.
void tst_DataSourceTable::schemaLists()
{
    DataSourceTable &table = dataSources();
    DbAccess::DbError error;
    const int n = table.ClaimEntry();
    QVERIFY2(table.open(n, m_shop, 1, QString(), QString(), QString(), QString(), &error),
             qPrintable(error.Description()));
    const DataSourceEntry &e = table.entry(n);
    // Access system tables are left out whatever their case; names lose their outer spaces.
    QCOMPARE(names(e.Tables),
             (QStringList{QStringLiteral("customers|"), QStringLiteral("padded name|")}));
    QCOMPARE(names(e.Views), QStringList{QStringLiteral("v_customers|")});
    QVERIFY(e.Procedures.isEmpty());
    QVERIFY(e.Connected && !e.Free);
    QVERIFY(table.AnyConnected);
}

// Creates a function whose name has the MSys prefix, a commented table with the msys prefix and a
// plain table. Tables filter out the prefixed name, while procedures keep theirs, which is matched
// by prefix only.
void tst_DataSourceTable::procedureNamesAreNotFiltered()
{
    const QString pg = qEnvironmentVariable("HALVERA_TEST_PG_CONNECT");
    if (pg.isEmpty())
        QSKIP("HALVERA_TEST_PG_CONNECT is not set: no PostgreSQL server for this test");
    DbAccess::Connection setup;
    QVERIFY(setup.Open(pg));
    setup.Execute(QStringLiteral(
        "CREATE OR REPLACE FUNCTION \"MSysProc\"() RETURNS int AS 'SELECT 1' LANGUAGE sql"));
    setup.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS msys_hidden (x int)"));
    setup.Execute(QStringLiteral("COMMENT ON TABLE msys_hidden IS 'hidden'"));
    setup.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS described (x int)"));

    DataSourceTable &table = dataSources();
    DbAccess::DbError error;
    const int n = table.ClaimEntry();
    QVERIFY2(table.open(n, pg, 1, QString(), QString(), QString(), QString(), &error),
             qPrintable(error.Description()));
    const DataSourceEntry &e = table.entry(n);
    // psqlODBC gives no descriptions: they read as empty texts.
    QVERIFY2(names(e.Tables).contains(QStringLiteral("described|")),
             qPrintable(names(e.Tables).join(QLatin1Char(','))));
    QVERIFY(!names(e.Tables).join(QLatin1Char(',')).contains(QStringLiteral("msys_hidden")));
    bool found = false;
    for (const SchemaName &p : e.Procedures)
        found = found || p.Name.startsWith(QLatin1String("MSysProc"));
    QVERIFY(found);
}

// Traced: claim gives 1, open, release, and nothing is in use. Claim gives 1 again and m_other
// opens, with count still 1. The next claim gives 2. Releasing 1 closes its connection (State 0),
// and the next claim returns 1 again.
void tst_DataSourceTable::entriesAreReused()
{
    DataSourceTable &table = dataSources();
    DbAccess::DbError error;
    QCOMPARE(table.ClaimEntry(), 1);
    QVERIFY(table.open(1, m_shop, 1, {}, {}, {}, {}, &error));
    table.release(1);
    QVERIFY(!table.anyInUse());
    // Connect, disconnect, connect another: the same entry, no growth.
    QCOMPARE(table.ClaimEntry(), 1);
    QVERIFY(table.open(1, m_other, 1, {}, {}, {}, {}, &error));
    QCOMPARE(table.count(), 1);
    QCOMPARE(table.ClaimEntry(), 2);
    QVERIFY(table.open(2, m_shop, 1, {}, {}, {}, {}, &error));
    table.release(1);
    QCOMPARE(table.connection(1)->State(), 0);
    QCOMPARE(table.ClaimEntry(), 1);
}

// A failed open leaves the entry free with a closed connection and a non-empty error text, and the
// same slot can be claimed and opened at once.
void tst_DataSourceTable::failedConnectionLeavesEntryFree()
{
    DataSourceTable &table = dataSources();
    DbAccess::DbError error;
    const int n = table.ClaimEntry();
    QVERIFY(!table.open(n, QStringLiteral("NoSuchDataSource"), 1, {}, {}, {}, {}, &error));
    QVERIFY(error.isError());
    QVERIFY(!error.Description().isEmpty());
    QVERIFY(table.entry(n).Free);
    QCOMPARE(table.connection(n)->State(), 0);
    QCOMPARE(table.FindDataSource(QStringLiteral("NoSuchDataSource")), 0);
    // The same slot opens normally next time.
    QCOMPARE(table.ClaimEntry(), n);
    QVERIFY(table.open(n, m_shop, 1, {}, {}, {}, {}, &error));
}

// Entry 1 is found by its connection string and entry 2 by its display name. The match is
// case-sensitive ("OTHER.DB" gives 0), and a released entry is no longer found.
void tst_DataSourceTable::findDataSource()
{
    DataSourceTable &table = dataSources();
    DbAccess::DbError error;
    table.ClaimEntry();
    QVERIFY(table.open(1, m_shop, 1, {}, {}, {}, {}, &error));
    table.ClaimEntry();
    // An Access-file entry is found by its display name (here a SQLite file standing in).
    const QString file = m_dir.filePath(QStringLiteral("other.db"));
    QVERIFY(table.open(2, accessConnectionString(false, file), 2, {}, {}, file,
                       QStringLiteral("other.db"), &error));
    QCOMPARE(table.FindDataSource(m_shop), 1);
    QCOMPARE(table.FindDataSource(QStringLiteral("other.db")), 2);
    QCOMPARE(table.FindDataSource(QStringLiteral("OTHER.DB")), 0);
    table.release(1);
    QCOMPARE(table.FindDataSource(m_shop), 0);
}

// The flag chooses between the two provider strings, and the path follows "Data Source=" as given.
void tst_DataSourceTable::accessConnectionStrings()
{
    QCOMPARE(accessConnectionString(true, QStringLiteral("/data/nw.mdb")),
             QStringLiteral("Provider=Microsoft.Jet.OLEDB.3.51;Persist Security Info=False;Data "
                            "Source=/data/nw.mdb"));
    QCOMPARE(accessConnectionString(false, QStringLiteral("/data/nw.mdb")),
             QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False;Data "
                            "Source=/data/nw.mdb"));
}

// TAVOLO_HOME points the main window's load at a temporary directory, and NewSheet opens the
// second sheet used below.
void tst_DataSourceTable::newConectionAndChoosers()
{
    QTemporaryDir home;
    qputenv("TAVOLO_HOME", home.path().toLocal8Bit());
    FrmMain main;
    main.show();
    main.load();
    main.NewSheet();

    // The connection opens on a thread of its own; the answer comes later, by the event loop.
    const auto connectNow = [&main](const QString &source, const QString &user,
                                    const QString &password) {
        // connectNow returns -2 if the callback ran before NewConection returned, -3 if 60 seconds
        // pass without an answer, and otherwise 1 or 0.
        int outcome = -1;
        NewConection(&main, source, 1, user, password, {}, {},
                     [&outcome](bool ok) { outcome = ok ? 1 : 0; });
        if (outcome != -1)
            return -2; // never before NewConection returns
        return QTest::qWaitFor([&outcome] { return outcome != -1; }, 60000) ? outcome : -3;
    };
    QCOMPARE(connectNow(QStringLiteral("NoSuchDataSource"), QStringLiteral("ada"),
                        QStringLiteral("s3cret")),
             0);
    // A failure shows exactly one critical prompt, with the "NewConection : " prefix, and the
    // password does not appear in it.
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).icon, QStringLiteral("critical"));
    QVERIFY2(prompts.at(0).text.startsWith(QLatin1String("NewConection : ")),
             qPrintable(prompts.at(0).text));
    QVERIFY(!prompts.at(0).text.contains(QLatin1String("s3cret")));
    QVERIFY(!dataSources().AnyConnected);

    QCOMPARE(connectNow(m_shop, {}, {}), 1);
    QCOMPARE(connectNow(m_other, {}, {}), 1);
    // Sheet 2 picks the second source; a refresh brings every sheet back to the first one.
    auto *chooser = main.sheet(2)->findChild<QComboBox *>(QStringLiteral("imgConexiones"));
    // Index 0 is m_other, the newest entry. After the refresh every sheet lists both sources, and
    // its current text is back to m_shop, the lowest-numbered entry.
    chooser->setCurrentIndex(0);
    RefreshSheetChoosers(&main);
    for (int sheet : {1, 2}) {
        auto *c = main.sheet(sheet)->findChild<QComboBox *>(QStringLiteral("imgConexiones"));
        QCOMPARE(c->count(), 2);
        QCOMPARE(c->itemText(0), m_other); // newest at the top
        QCOMPARE(c->itemText(1), m_shop);
        QCOMPARE(c->itemData(1, kvn::ItemKeyRole).toString(), m_shop);
        QCOMPARE(c->currentText(), m_shop);
    }
    main.setQuitting();
}

// The script builds a sample directory that holds an odbc.ini. The checks include a table name
// with a space in it, "Order Details", and at least one view.
void tst_DataSourceTable::sampleDataSource()
{
    const QString script =
        qEnvironmentVariable("HALVERA_SAMPLES_DIR") + QLatin1String("/make-sample-db.sh");
    if (!QFile::exists(script))
        QSKIP("the sample database script is not at HALVERA_SAMPLES_DIR");
    // ODBCINI is read when the driver manager first lists data sources: this test sets it for a
    // data-source name no other test uses.
    QProcess make;
    make.start(QStringLiteral("bash"), {script, m_dir.filePath(QStringLiteral("sample"))});
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);
    // ODBCINI is set only after the script has succeeded, and before the table lists any data
    // source.
    qputenv("ODBCINI", m_dir.filePath(QStringLiteral("sample/odbc.ini")).toLocal8Bit());

    DataSourceTable &table = dataSources();
    DbAccess::DbError error;
    const int n = table.ClaimEntry();
    QVERIFY2(table.open(n, QStringLiteral("HalveraSample"), 1, {}, {}, {}, {}, &error),
             qPrintable(error.Description()));
    const QStringList tables = names(table.entry(n).Tables);
    QVERIFY2(tables.contains(QStringLiteral("Order Details|")),
             qPrintable(tables.join(QLatin1Char(','))));
    QVERIFY(tables.contains(QStringLiteral("customers|")));
    QVERIFY(!table.entry(n).Views.isEmpty());
}

QTEST_MAIN(tst_DataSourceTable)
#include "tst_datasourcetable.moc"
