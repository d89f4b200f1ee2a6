#include "sheetwriter.h"

#include "kvnsafefile.h"

namespace tavolo {

struct SheetWriter::Batch
{
    QList<Job> jobs;
    QList<Result> results; // the worker's until it has ended
    bool delivered = false;
};

SheetWriter::SheetWriter(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

SheetWriter::~SheetWriter()
{
    m_pool.waitForDone();
}

bool SheetWriter::start(QList<Job> jobs)
{
    if (m_running)
        return false;
    auto batch = std::make_shared<Batch>();
    batch->jobs = std::move(jobs);
    m_running = batch;
    m_pool.start([this, batch] {
        batch->results = write(batch->jobs);
        // Comes on this object's thread; dropped with the object when it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, batch] { deliver(batch); }, Qt::QueuedConnection);
    });
    return true;
}

void SheetWriter::finish()
{
    if (!m_running)
        return;
    m_pool.waitForDone(); // the worker's results are this thread's from here on
    deliver(m_running);
}

void SheetWriter::deliver(const std::shared_ptr<Batch> &batch)
{
    if (batch->delivered)
        return;
    batch->delivered = true;
    // Taken before the reset below, which may drop the batch (it can be m_running itself).
    const QList<Result> results = batch->results;
    if (m_running == batch)
        m_running.reset();
    Q_EMIT batchWritten(results);
}

QList<SheetWriter::Result> SheetWriter::write(const QList<Job> &jobs)
{
    QList<Result> results;
    results.reserve(jobs.size());
    for (const Job &job : jobs) {
        Result result;
        result.number = job.number;
        result.written = kvn::writeFileSafely(job.path, job.text.toUtf8(), &result.error, true);
        results.append(result);
    }
    return results;
}

} // namespace tavolo
