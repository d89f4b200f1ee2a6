#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

namespace tavolo {

/**
 * Writes sheet texts to their query files away from the window's thread, one batch at a time and
 * each file whole or not at all (kvn::SafeFile, the user's alone). Only one batch runs at a time
 * and its files are written one after the other, so no file is ever written twice at once.
 */
class SheetWriter : public QObject
{
    Q_OBJECT
public:
    struct Job
    {
        int number = 0; ///< the query file's number
        QString path;
        QString text;
    };
    struct Result
    {
        int number = 0;
        bool written = false;
        QString error; ///< the system's reason when not written
    };

    explicit SheetWriter(QObject *parent = nullptr);
    /** Waits for a batch still being written: its files are on disk once the writer is gone. */
    ~SheetWriter() override;

    /** Whether a batch is being written (or its batchWritten() has not come yet). */
    bool isBusy() const { return m_running != nullptr; }
    /** Starts writing @p jobs on a worker thread; batchWritten() tells the end, on this object's
     *  thread. @return false, starting nothing, while another batch is busy. */
    bool start(QList<Job> jobs);
    /** Waits for the batch being written, if any, and gives its batchWritten() now (it does not
     *  come again later). For the exit, which must not end before the files are written. */
    void finish();
    /** Writes @p jobs on the calling thread, as a batch is written. */
    static QList<Result> write(const QList<Job> &jobs);

Q_SIGNALS:
    void batchWritten(const QList<tavolo::SheetWriter::Result> &results);

private:
    struct Batch;
    void deliver(const std::shared_ptr<Batch> &batch);

    QThreadPool m_pool;
    std::shared_ptr<Batch> m_running;
};

} // namespace tavolo
