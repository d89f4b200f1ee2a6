#pragma once

#include "kvntextbuffer.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace probe {

/** HalveraTest.cProbe: a component with a property of each kind, members and events. */
class ProbeObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(int Count READ count WRITE setCount)
    Q_PROPERTY(bool Flag READ flag WRITE setFlag)
    Q_PROPERTY(kvn::TextBuffer *Output READ output WRITE setOutput)

public:
    explicit ProbeObject(QObject *parent = nullptr);
    ~ProbeObject() override;

    QString name() const { return m_name; }
    void setName(const QString &name);
    int count() const { return m_count; }
    void setCount(int count);
    bool flag() const { return m_flag; }
    void setFlag(bool flag);
    kvn::TextBuffer *output() const { return m_output; }
    void setOutput(kvn::TextBuffer *output);

    Q_INVOKABLE int Add(int a, int b) const;
    Q_INVOKABLE QString Greet(const QString &name) const;
    /** Asks the host through Question; true when the answer is 42. */
    Q_INVOKABLE bool Ask(const QString &question);
    /** Appends "filled" to Output. */
    Q_INVOKABLE void Fill();
    /** "Name (Count)". */
    Q_INVOKABLE QString Describe() const;
    /** Shows the modal window dlgName (txtName, cmdOK) and returns the name typed. */
    Q_INVOKABLE QString AskName();

Q_SIGNALS:
    void Question(const QString &text, int &answer);
    void Changed(const QString &name, int count, bool flag);

private:
    QString m_name;
    int m_count = 0;
    bool m_flag = false;
    QPointer<kvn::TextBuffer> m_output;
};

} // namespace probe
