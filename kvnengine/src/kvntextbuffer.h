#pragma once

#include "kvnenginecore_export.h"

#include <QObject>
#include <QString>

namespace kvn {

/**
 * A text accumulator shared by reference between a host and a component.
 * Components deliver their output by appending to a buffer the host hands them
 * (or one they create); the host reads everything back with Text().
 */
class KVNENGINECORE_EXPORT TextBuffer : public QObject
{
    Q_OBJECT
public:
    explicit TextBuffer(QObject *parent = nullptr);
    ~TextBuffer() override;

    /** Adds @p text at the end of the buffer. */
    Q_INVOKABLE void Append(const QString &text);
    /** The whole text appended so far. */
    Q_INVOKABLE QString Text() const;
    /** Empties the buffer. */
    Q_INVOKABLE void Clear();

private:
    QString m_text;
};

} // namespace kvn

Q_DECLARE_METATYPE(kvn::TextBuffer *)
