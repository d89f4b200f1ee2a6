#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMetaMethod;

/**
 * Sets properties, calls members and reads values of an object by name through its
 * meta-object, with values given and returned as text.
 */
class MemberDriver
{
public:
    explicit MemberDriver(QObject *target);
    ~MemberDriver();
    MemberDriver(const MemberDriver &) = delete;
    MemberDriver &operator=(const MemberDriver &) = delete;

    /** Sets property @p name from @p text. A kvn::TextBuffer property gets a new buffer that
     *  holds @p text and lives as long as this driver. */
    bool set(const QString &name, const QString &text);
    /** Property @p name, or the result of a member @p name that takes no arguments. */
    bool get(const QString &name, QString *text);
    /** Calls the member @p name that takes as many arguments as given; @p result is empty for
     *  a member without result. */
    bool call(const QString &name, const QStringList &arguments, QString *result);

    QString errorString() const { return m_errorString; }

private:
    bool fail(const QString &message);
    bool invoke(const QMetaMethod &method, const QStringList &arguments, QString *result);
    QList<QMetaMethod> members(const QString &name) const;

    QPointer<QObject> m_target;
    // Owns the text buffers the host hands to the object.
    QObject m_buffers;
    QString m_errorString;
};
