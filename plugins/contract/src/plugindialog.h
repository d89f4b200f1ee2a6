#pragma once

#include <QDialog>
#include <QPushButton>

#include <exception>

namespace kvn {
class TextBuffer;
}

namespace plugin {

class PictureButton;

/**
 * frmPlugin, the one dialog of a plug-in: the user sets options, and the OK picture cmdOk
 * appends the HTML fragment they describe to the library's generator buffer and closes the
 * dialog. There is no cancel control: Escape, like closing the window by its frame, appends
 * nothing.
 * OK is the default button, so Enter in a field is OK too.
 *
 * Subclasses lay out their controls, cmdOk last, then call finishLoad().
 */
class PluginDialog : public QDialog
{
    Q_OBJECT

public:
    ~PluginDialog() override;

    PictureButton *okPicture() const { return m_cmdOk; }
    /** The error that stopped the OK action, or nullptr; the dialog closed after it. */
    std::exception_ptr caughtError() const { return m_error; }

protected:
    PluginDialog(kvn::TextBuffer &generator, QWidget *parent);

    /** Appends the fragment that the options describe to @p out, piece by piece. */
    virtual void writeFragment(kvn::TextBuffer &out) = 0;

    /**
     * Colours the dialog: @p background behind everything, @p field inside inputs, and the
     * captions of check boxes and groups in the system's highlighted-text colour.
     */
    void setColours(const QColor &background, const QColor &field);
    /** The family's window set-up, once the controls are laid out. */
    void finishLoad();
    /**
     * Asks for a file with the open dialog "Choose a file ...", offering @p filter
     * ("Description|pattern;pattern|..."). @return the file URL of the chosen file, or an
     * empty text when none was chosen.
     */
    QString chooseFileUrl(const QString &filter);

private:
    void okClicked();

    kvn::TextBuffer &m_generator;
    PictureButton *m_cmdOk = nullptr;
    std::exception_ptr m_error;
};

} // namespace plugin
