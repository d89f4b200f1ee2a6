#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace tavolo {

class ExportLog;

// UTF-8 markup output for the HTML and XML writers, buffered, with the escaping both share.
class MarkupWriter
{
public:
    MarkupWriter(QIODevice *device, ExportLog &log);

    void raw(const QByteArray &markup) { append(markup); }
    void raw(const char *markup)
    {
        append(QByteArray::fromRawData(markup, qsizetype(qstrlen(markup))));
    }
    // Cell text of the grid's (row, col): characters XML forbids are dropped (and logged),
    // markup characters and carriage returns escaped so that the text reads back unchanged.
    void text(const QString &text, int row, int col);
    // The same escaping, also of tabs and line feeds, for attribute values.
    static QByteArray attribute(const QString &value, bool *changed);

    // A failure is kept (errorString()): a writer may flush as it goes and look once at the end.
    bool flush();
    QString errorString() const { return m_error; }

private:
    void append(const QByteArray &bytes);
    static QByteArray escaped(const QString &text, bool inAttribute);

    QIODevice *m_device;
    ExportLog &m_log;
    QByteArray m_buffer;
    QString m_error;
};

} // namespace tavolo
