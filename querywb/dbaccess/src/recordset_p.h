#pragma once

#include "recordset.h"
#include "statementrun_p.h"

#include <QPointer>

namespace DbAccess {

// A cell of a fetched block as a typed view, as Field::view() gives it; @p data null is NULL.
Field::View cellView(const ColumnInfo &column, const char *data, qsizetype length);

class RecordsetPrivate
{
public:
    ~RecordsetPrivate();

    // execute runs the statement on an ODBC connection; nativeSql, with the parameters, is what
    // runs on a native SQLite one.
    [[nodiscard]] bool start(Connection *connection, StatementRun::ExecuteFunction execute,
                             const QString &text, const QString &nativeSql,
                             const QHash<QString, QString> &renames);
    // Takes notice of the end of execution: the first block, or the final error.
    void settle();
    // Ends the run: cancels it when still going, waits a little, abandons it when it must.
    void stop(bool cancel);
    void releaseThreads(bool workerEnded);
    // Stops the run's calls to notify; none comes once it returns.
    void silence();
    int columnIndex(const QString &name) const;

    const ColumnInfo *column(int ordinal) const;
    // The current row's cell, or nullptr when there is no current row or it is NULL.
    const char *cell(int ordinal, SQLLEN *length) const;
    // The same for an ordinal already checked with column().
    const char *checkedCell(int ordinal, SQLLEN *length) const;

    QPointer<Connection> connection;
    std::shared_ptr<RunBase> run;
    std::thread worker;
    std::thread watchdog;
    QString source;
    std::function<void()> notify;
    Recordset::BlockReader blockReader;
    QList<QVariant> parameters;
    bool settled = false;
    bool open = false;
    std::unique_ptr<RowBlock> current;
    int row = 0;
    qint64 recordsAffected = -1;
    DbError error;
};

} // namespace DbAccess
