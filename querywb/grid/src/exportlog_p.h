#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tavolo {

// What went wrong or changed while writing one file. Cell changes are counted rather than
// listed one by one: a million cut cells must not become a million log lines.
class ExportLog
{
public:
    enum class CellChange {
        Cut,               // longer than the format allows
        CharactersDropped, // characters the format cannot hold
    };

    ExportLog(const QString &operation, const QString &path, const QString &logFile);

    void note(const QString &message);
    // Rows and columns as the grid counts them, from 1.
    void cellChanged(CellChange change, int row, int col);
    void setCutLength(int length) { m_cutLength = length; }

    // Appends one dated line per problem to the log file. A log that cannot be written
    // never fails the export, so nothing is returned.
    void write() const;

private:
    struct Count
    {
        std::int64_t cells = 0;
        int firstRow = 0;
        int firstCol = 0;
    };

    QString m_operation;
    QString m_path;
    QString m_logFile;
    QStringList m_notes;
    Count m_cut;
    Count m_dropped;
    int m_cutLength = 0;
};

} // namespace tavolo
