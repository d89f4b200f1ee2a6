#pragma once

#include "adotypes.h"

#include "recordset.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavolo {

class GridModel;

/**
 * Moves an open record set into a result grid: one column per field with the field name as its
 * header and numeric columns right-aligned, then the rows, appended in blocks. A NULL value
 * shows as "NULL". Loading runs in time slices so the caller can let the window live between
 * them; a stop keeps the rows loaded so far.
 */
class ResultLoader
{
public:
    enum class Step {
        More,    ///< the slice is over; call loadSlice() again
        Done,    ///< every row is in the grid
        Stopped, ///< stop() was called; the rows so far stay
        Failed,  ///< reading failed; errorString() says why; the rows so far stay
        Waiting, ///< the next rows are not fetched yet (only without waiting, see below)
    };

    ResultLoader(DbAccess::Recordset *records, GridModel *grid);

    /** A block reader for the record set (set before it is opened) that makes each block of rows
     *  into the grid's storage on the data layer's fetch thread; loadSlice() then adopts the
     *  blocks whole. Without it the rows are made into text here, one by one. */
    static DbAccess::Recordset::BlockReader gridBlockReader();

    /** Makes one column per field, with its header and alignment. */
    void buildColumns();
    QStringList fieldNames() const { return m_names; }
    /** The field-information list's items, one per field. */
    QList<FieldInfoRow> fieldInfo() const { return m_fieldInfo; }

    /** Whether a slice may wait for the database to fetch rows (the default). Without it a
     *  slice ends with Step::Waiting where it would wait; call it again once rows came. The
     *  rows of a slice that ends so are in the grid model but not yet announced to its views:
     *  the caller flushes them. */
    void setWaitForRows(bool wait) { m_waitForRows = wait; }

    /** Loads rows for about @p sliceMs milliseconds (at least one row when it may wait). */
    Step loadSlice(int sliceMs = 16);
    /** Makes the next loadSlice() stop before its next row. */
    void stop() { m_stopRequested = true; }
    qint64 rowsLoaded() const { return m_rows; }
    QString errorString() const { return m_error; }

private:
    DbAccess::Recordset *m_records;
    GridModel *m_grid;
    QStringList m_names;
    QList<FieldInfoRow> m_fieldInfo;
    QList<int> m_types;
    qint64 m_rows = 0;
    bool m_stopRequested = false;
    bool m_waitForRows = true;
    bool m_advancePending = false; // the current row is in the grid; MoveNext() is owed
    QString m_error;
};

} // namespace tavolo
