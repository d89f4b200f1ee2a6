#pragma once

#include "exportlog_p.h"

#include <QString>

namespace tavolo {

// One of the grid's file writers, driven a row at a time so that whoever drives it can pause,
// show progress and cancel between rows. A writer destroyed before finish() leaves nothing at
// its path, and a file that was there before stays as it was.
class GridFileWriter
{
public:
    explicit GridFileWriter(ExportLog &log) : m_log(log) {}
    virtual ~GridFileWriter() = default;
    GridFileWriter(const GridFileWriter &) = delete;
    GridFileWriter &operator=(const GridFileWriter &) = delete;

    // Opens the output and writes what comes before the first data row.
    [[nodiscard]] virtual bool begin() = 0;
    // Data rows 1 to rowCount(), in order. Write errors show at finish().
    virtual void writeRow(int row) = 0;
    // Writes what follows the last row and puts the file in place.
    [[nodiscard]] virtual bool finish() = 0;
    virtual int rowCount() const = 0;

    QString errorString() const { return m_error; }

protected:
    bool fail(const QString &message)
    {
        m_error = message;
        m_log.note(message);
        return false;
    }

    ExportLog &m_log;

private:
    QString m_error;
};

} // namespace tavolo
