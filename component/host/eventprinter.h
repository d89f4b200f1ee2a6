#pragma once

#include <QList>
#include <QMetaMethod>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

/**
 * Prints the events (signals) of a component as they fire and writes the host's answers into
 * their by-reference parameters.
 *
 * Signals are connected directly to dynamic slots of this object, so each emission arrives
 * with the raw argument array and a reference parameter can be written before the signal
 * returns to the component.
 */
class EventPrinter : public QObject
{
public:
    explicit EventPrinter(QObject *source);
    ~EventPrinter() override;

    /** Watches every signal declared by the source's own classes, up to its first Qt base. */
    void watchAll();
    /** When @p event fires, writes @p value into its by-reference @p parameter (a name or a
     *  1-based position). The event is printed too. */
    bool answer(const QString &event, const QString &parameter, const QString &value);

    QString errorString() const { return m_errorString; }

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override;

private:
    struct Answer
    {
        int index = 0;
        QMetaType type;
        QVariant value;
    };
    struct Watch
    {
        QMetaMethod signal;
        QList<QMetaType> types;
        QList<Answer> answers;
    };

    Watch *watch(const QMetaMethod &signal);
    void fire(const Watch &watch, void **arguments) const;
    bool fail(const QString &message);

    QObject *m_source;
    QList<Watch> m_watches;
    QString m_errorString;
};
