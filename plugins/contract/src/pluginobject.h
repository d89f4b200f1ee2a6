#pragma once

#include "kvntextbuffer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLoggingCategory;

namespace plugin {

class PluginDialog;

/** What a plug-in tells its host about itself; fixed when the object is made. */
struct PluginInfo
{
    QString classId;
    QString caption;
    QString description;
    /** The library's own version, see PluginObject::versionText(). */
    QString version;
    QString autor;
};

/**
 * The public class of a plug-in as a host drives it by member name: read the descriptive
 * members, optionally hand over a buffer of its own in OutputString, call Start(), and read the
 * fragment from OutputString when ReturnString is True, or ErrNumber and ErrMessage when Start()
 * returned False.
 *
 * Every plug-in exposes the same members in the same order: OutputString, Start, ClassId,
 * ReturnString, Autor, Caption, Description, Version, ErrNumber, ErrMessage.
 */
class PluginObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(kvn::TextBuffer *OutputString READ OutputString WRITE setOutputString)
    Q_PROPERTY(QString ClassId READ ClassId CONSTANT)
    Q_PROPERTY(bool ReturnString READ ReturnString)
    Q_PROPERTY(QString Autor READ Autor CONSTANT)
    Q_PROPERTY(QString Caption READ Caption CONSTANT)
    Q_PROPERTY(QString Description READ Description CONSTANT)
    Q_PROPERTY(QString Version READ Version CONSTANT)
    Q_PROPERTY(int ErrNumber READ ErrNumber WRITE setErrNumber)
    Q_PROPERTY(QString ErrMessage READ ErrMessage WRITE setErrMessage)

public:
    ~PluginObject() override;

    /** Where Start() delivers the fragment; a new buffer owned by this object when none was
     *  set. The host keeps ownership of a buffer it sets. */
    kvn::TextBuffer *OutputString() const;
    void setOutputString(kvn::TextBuffer *buffer);

    /**
     * Shows the dialog modally and waits until it closes. A fragment made by its OK action is
     * appended to OutputString and sets ReturnString. @return false, with ErrNumber and
     * ErrMessage set, when an error stopped it; closing the dialog without OK is no error.
     */
    Q_INVOKABLE bool Start();

    QString ClassId() const { return m_info.classId; }
    /** True once some Start() has delivered a fragment. */
    bool ReturnString() const { return m_returnString; }
    QString Autor() const { return m_info.autor; }
    QString Caption() const { return m_info.caption; }
    QString Description() const { return m_info.description; }
    QString Version() const { return m_info.version; }

    /** The number of the last error Start() caught; 0 before any. */
    int ErrNumber() const;
    void setErrNumber(int number);
    QString ErrMessage() const { return m_errMessage; }
    void setErrMessage(const QString &message);

    /** "major.minor.revision", each in decimal. */
    static QString versionText(int major, int minor, int revision);

protected:
    /** @p generator is the library's buffer that its dialogs build fragments in. */
    PluginObject(PluginInfo info, kvn::TextBuffer &generator, QObject *parent);

    /** A new dialog that builds its fragment in @p generator. */
    virtual std::unique_ptr<PluginDialog> createDialog(kvn::TextBuffer &generator) = 0;
    /** The plug-in's logging category: an error Start() hands to the host is logged there too,
     *  for the host that does not look. */
    virtual const QLoggingCategory &logCategory() const = 0;

private:
    PluginInfo m_info;
    kvn::TextBuffer &m_generator;
    QPointer<kvn::TextBuffer> m_output;
    bool m_returnString = false;
    // Kept as text, as hosts that read it late-bound expect.
    QString m_errNumber;
    QString m_errMessage;
};

} // namespace plugin
