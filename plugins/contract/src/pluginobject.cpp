/*
 * Runs one plug-in session per Start() call. The shared generator buffer is cleared, the dialog is
 * built by the subclass and run modally, and any error its OK action stored is rethrown. A
 * non-empty result is then copied to the output buffer. Every exception on that path ends in the
 * single catch, which fills the error fields and logs the error.
 */
#include "pluginobject.h"

#include "caughterror.h"
#include "plugindialog.h"

#include <QLoggingCategory>

namespace plugin {

PluginObject::PluginObject(PluginInfo info, kvn::TextBuffer &generator, QObject *parent)
    : QObject(parent), m_info(std::move(info)), m_generator(generator)
{
}

PluginObject::~PluginObject() = default;

kvn::TextBuffer *PluginObject::OutputString() const
{
    // The QPointer turns null if a buffer set by the host is destroyed, so this then reads as no
    // buffer.
    return m_output.data();
}

void PluginObject::setOutputString(kvn::TextBuffer *buffer)
{
    m_output = buffer;
}

bool PluginObject::Start()
{
    try {
        // Each run starts afresh, so no run hands over an earlier run's fragment again.
        m_generator.Clear();
        const std::unique_ptr<PluginDialog> dialog = createDialog(m_generator);
        dialog->exec();
        // Rethrowing sends an OK-time error through the same catch as a failure to create the
        // dialog. It happens before the generator is read, so a partly written fragment is never
        // delivered.
        if (dialog->caughtError())
            std::rethrow_exception(dialog->caughtError());
        const QString fragment = m_generator.Text();
        // An empty generator means the dialog closed without OK, so the output buffer is neither
        // touched nor created.
        if (!fragment.isEmpty()) {
            if (!m_output)
                m_output = new kvn::TextBuffer(this);
            m_output->Append(fragment);
            // Never cleared again, so one successful run keeps ReturnString true.
            m_returnString = true;
        }
        return true;
    } catch (...) {
        const CaughtError error = CaughtError::from(std::current_exception());
        m_errNumber = QString::number(error.number);
        m_errMessage = error.message;
        qCWarning(logCategory(), "Start failed with error %d: %s", error.number,
                  qUtf8Printable(error.message));
        return false;
    }
}

int PluginObject::ErrNumber() const
{
    // Nothing recorded yet reads as no error.
    return m_errNumber.toInt();
}

void PluginObject::setErrNumber(int number)
{
    m_errNumber = QString::number(number);
}

void PluginObject::setErrMessage(const QString &message)
{
    m_errMessage = message;
}

QString PluginObject::versionText(int major, int minor, int revision)
{
    // For example, versionText(2, 0, 10) gives "2.0.10".
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision);
}

} // namespace plugin
