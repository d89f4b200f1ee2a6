/*
 * Keeps a table of data sources numbered from 1, each entry in a shared Slot together with its
 * connection and a schema catalog that is made when first asked for. A caller claims an entry,
 * then opens it either directly or in the background. Both paths call prepare() to fill in the
 * entry, openAndRead() to connect and read the table, view and procedure names without touching
 * the table, and settle() to store those names or release the entry on failure. Background work
 * holds its own shared pointer to the Slot, so clear() can drop the table meanwhile. The follow-up
 * then compares slot identity to find out whether its entry still exists.
 */
#include "datasourcetable.h"

#include "schemacatalog.h"

#include "connection.h"
#include "dberror.h"
#include "recordset.h"

#include <QPointer>
#include <QThread>

namespace tavolo {

// Held by shared_ptr so that a background thread keeps its slot, and the slot's connection, alive
// after clear().
struct DataSourceTable::Slot
{
    DataSourceEntry entry;
    std::unique_ptr<DbAccess::Connection> connection = std::make_unique<DbAccess::Connection>();
    std::unique_ptr<SchemaCatalog> catalog; // made when first asked for; goes with the connection
    bool reconnecting = false;
};

// A function-local static: one table for the whole program, made on the first call.
DataSourceTable &dataSources()
{
    static DataSourceTable table;
    return table;
}

// access97 picks the Jet 3.51 provider, otherwise 4.0; the path is appended as it stands, with no
// quoting.
QString accessConnectionString(bool access97, const QString &path)
{
    return (access97 ? QStringLiteral("Provider=Microsoft.Jet.OLEDB.3.51;")
                     : QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;")) +
           QStringLiteral("Persist Security Info=False;Data Source=") + path;
}

DataSourceTable::DataSourceTable() = default;
DataSourceTable::~DataSourceTable() = default;

// Slots still held by background work survive this; their follow-ups then find a different slot or
// none.
void DataSourceTable::clear()
{
    m_entries.clear();
    AnyConnected = false;
}

// n runs from 1 to count().
DataSourceEntry &DataSourceTable::entry(int n)
{
    return m_entries.at(n - 1)->entry;
}

const DataSourceEntry &DataSourceTable::entry(int n) const
{
    return m_entries.at(n - 1)->entry;
}

DbAccess::Connection *DataSourceTable::connection(int n) const
{
    return m_entries.at(n - 1)->connection.get();
}

SchemaCatalog *DataSourceTable::catalog(int n)
{
    // Unlike entry() and connection(), this checks n and returns nullptr when it is out of range.
    if (n < 1 || n > count())
        return nullptr;
    Slot &slot = *m_entries.at(n - 1);
    if (slot.reconnecting) // its connection is another thread's meanwhile, and goes after
        return nullptr;
    // The catalog is made only for a claimed entry whose connection is not closed, and it is built
    // on that slot's connection.
    if (!slot.catalog && !slot.entry.Free &&
        slot.connection->State() != DbAccess::Connection::StateClosed)
        slot.catalog = std::make_unique<SchemaCatalog>(*slot.connection);
    return slot.catalog.get();
}

// Reuses the lowest free entry, or else appends a new slot; the number returned counts from 1.
int DataSourceTable::ClaimEntry()
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i)->entry.Free) {
            m_entries.at(i)->entry.Free = false;
            return i + 1;
        }
    }
    m_entries.append(std::make_shared<Slot>());
    return int(m_entries.size());
}

// Only claimed entries match, on either the connection string or the display name; the first match
// wins and 0 means none.
int DataSourceTable::FindDataSource(const QString &text) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        const DataSourceEntry &e = m_entries.at(i)->entry;
        if (!e.Free && (e.ConnectionString == text || e.DisplayName == text))
            return i + 1;
    }
    return 0;
}

bool DataSourceTable::anyInUse() const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const std::shared_ptr<Slot> &s) { return !s->entry.Free; });
}

namespace {

// Reads one schema list; @p nameColumn is "table_name" or "procedure_name".
bool readNames(DbAccess::Connection *connection, int schema, const QStringList &restrictions,
               const char *nameColumn, bool dropSystemTables, QList<SchemaName> *names,
               DbAccess::DbError *error)
{
    // Cleared first, so a failure leaves this list empty.
    names->clear();
    std::unique_ptr<DbAccess::Recordset> rows = connection->OpenSchema(schema, restrictions);
    if (!rows) {
        *error = connection->lastError();
        return false;
    }
    for (; !rows->Eof(); rows->MoveNext()) {
        const QString name = rows->Fields(QLatin1String(nameColumn)).Value().toString();
        // Names such as "MSysObjects" are dropped in any letter case when dropSystemTables is set.
        if (dropSystemTables && name.left(4).toUpper() == QLatin1String("MSYS"))
            continue;
        const QVariant description = rows->Fields(QStringLiteral("Description")).Value();
        names->append(SchemaName{
            name.trimmed(), description.isNull() ? QString() : description.toString().trimmed()});
    }
    if (rows->lastError().isError()) {
        *error = rows->lastError();
        return false;
    }
    rows->Close();
    return true;
}

} // namespace

// What opening a data source finds, made without touching any entry.
struct DataSourceTable::Found
{
    bool ok = false;
    DbAccess::DbError error;
    QList<SchemaName> tables;
    QList<SchemaName> views;
    QList<SchemaName> procedures;
};

// Touches only the connection it is given, so it can run on another thread. When a user name is
// given, Open gets an empty string, so it depends on prepare() having set the connection string
// before.
DataSourceTable::Found DataSourceTable::openAndRead(DbAccess::Connection *c,
                                                    const QString &connectionString,
                                                    const QString &user, const QString &password)
{
    Found found;
    // A password given without a user name is not passed on.
    const bool opened =
        user.isEmpty() ? c->Open(connectionString) : c->Open(QString(), user, password);
    if (!opened) {
        found.error = c->lastError();
        return found;
    }
    // && stops at the first failing read; error then holds that read's error, and the later lists
    // stay empty.
    found.ok = readNames(c, DbAccess::Connection::SchemaTables,
                         {QString(), QString(), QString(), QStringLiteral("TABLE")}, "table_name",
                         true, &found.tables, &found.error) &&
               readNames(c, DbAccess::Connection::SchemaTables,
                         {QString(), QString(), QString(), QStringLiteral("VIEW")}, "table_name",
                         true, &found.views, &found.error) &&
               readNames(c, DbAccess::Connection::SchemaProcedures, {}, "procedure_name", false,
                         &found.procedures, &found.error);
    return found;
}

void DataSourceTable::prepare(int n, const QString &connectionString, int kind,
                              const QString &filePath, const QString &displayName)
{
    // Any old catalog was built for the previous connection, so it goes before the entry is
    // reused.
    m_entries.at(n - 1)->catalog.reset();
    DataSourceEntry &e = entry(n);
    e.ConnectionString = connectionString;
    e.Free = false;
    e.Kind = kind;
    e.FilePath = filePath;
    e.Connected = true;
    e.DisplayName = displayName;
    e.Tables.clear();
    e.Views.clear();
    e.Procedures.clear();
    e.Unused.clear();
    DbAccess::Connection *c = connection(n);
    c->setConnectionTimeout(0);
    c->setConnectionString(connectionString);
}

// On failure the entry is released, so ClaimEntry() can hand its number out again; AnyConnected is
// cleared only by clear().
bool DataSourceTable::settle(int n, const Found &found, DbAccess::DbError *error)
{
    if (!found.ok) {
        *error = found.error;
        release(n);
        return false;
    }
    DataSourceEntry &e = entry(n);
    e.Tables = found.tables;
    e.Views = found.views;
    e.Procedures = found.procedures;
    AnyConnected = true;
    return true;
}

bool DataSourceTable::open(int n, const QString &connectionString, int kind, const QString &user,
                           const QString &password, const QString &filePath,
                           const QString &displayName, DbAccess::DbError *error)
{
    // Everything here runs on the calling thread, which blocks until the names are read.
    prepare(n, connectionString, kind, filePath, displayName);
    return settle(n, openAndRead(connection(n), connectionString, user, password), error);
}

namespace {

// Runs @p work on a thread of its own named @p name, then @p then on the calling thread. The
// follow-up is tied to the thread object, not to whoever asked: it runs even when nobody waits
// for the result any more.
void offThread(const QString &name, std::function<void()> work, std::function<void()> then)
{
    // The thread object is the context of both connections, so then runs on the thread that made
    // the object, before deleteLater takes effect.
    QThread *thread = QThread::create(std::move(work));
    thread->setObjectName(name);
    QObject::connect(thread, &QThread::finished, thread, std::move(then));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace

void DataSourceTable::openInBackground(int n, const QString &connectionString, int kind,
                                       const QString &user, const QString &password,
                                       const QString &filePath, const QString &displayName,
                                       QObject *context, const OpenDone &done)
{
    // The entry is filled in before the thread starts, so it already shows as claimed while
    // opening.
    prepare(n, connectionString, kind, filePath, displayName);
    const std::shared_ptr<Slot> slot = m_entries.at(n - 1);
    auto found = std::make_shared<Found>();
    // If context is destroyed meanwhile, guard becomes null and done is skipped, while the rest of
    // the follow-up still runs.
    QPointer<QObject> guard(context);
    offThread(
        QStringLiteral("open data source"),
        [slot, found, connectionString, user, password] {
            *found = openAndRead(slot->connection.get(), connectionString, user, password);
        },
        [this, n, slot, found, guard, done] {
            DbAccess::DbError error;
            bool ok = false;
            // The count check comes first so that at() stays in range after clear().
            if (n <= count() && m_entries.at(n - 1) == slot) {
                ok = settle(n, *found, &error);
            } else { // the table was emptied meanwhile
                // An opened connection whose entry is gone is closed here, since nothing else
                // refers to it.
                if (slot->connection->State() > 0)
                    slot->connection->Close();
                error = DbAccess::DbError(DbAccess::DbError::NotOpen,
                                          QStringLiteral("The connection was closed."));
            }
            if (guard && done)
                done(ok, error);
        });
}

void DataSourceTable::reconnectInBackground(int n, QObject *context, const OpenDone &done)
{
    // reconnecting is set before the thread starts, so catalog() returns nullptr while the other
    // thread uses the connection.
    const std::shared_ptr<Slot> slot = m_entries.at(n - 1);
    auto result = std::make_shared<std::pair<bool, DbAccess::DbError>>();
    QPointer<QObject> guard(context);
    slot->reconnecting = true;
    offThread(
        QStringLiteral("reconnect data source"),
        [slot, result] {
            result->first = slot->connection->Reconnect();
            result->second = slot->connection->lastError();
        },
        [this, n, slot, result, guard, done] {
            // Cleared on the calling thread, even when the entry is gone.
            slot->reconnecting = false;
            if (n <= count() && m_entries.at(n - 1) == slot) {
                entry(n).InTransaction = false; // a transaction does not outlive its connection
                slot->catalog.reset();          // its own connection went with the server too
            }
            if (guard && done)
                done(result->first, result->second);
        });
}

bool DataSourceTable::isReconnecting(int n) const
{
    return n >= 1 && n <= count() && m_entries.at(n - 1)->reconnecting;
}

void DataSourceTable::release(int n)
{
    // The catalog goes before the connection closes; the name lists stay until the next prepare().
    m_entries.at(n - 1)->catalog.reset();
    DataSourceEntry &e = entry(n);
    e.Free = true;
    e.InTransaction = false;
    DbAccess::Connection *c = connection(n);
    if (c->State() > 0)
        c->Close();
}

} // namespace tavolo
