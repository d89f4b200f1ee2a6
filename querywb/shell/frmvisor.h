#pragma once

#include <QDialog>
#include <QString>

namespace tavolo {

class ValueView;

/**
 * "Quick Info": shows one value in full, read-only.
 *
 * Values of several megabytes open at once: the text box is filled in slices from the event
 * loop, and a line longer than a few thousand characters is shown in pieces, which the text
 * box lays out in linear time (one unbroken run of text costs it quadratic time). Copying from
 * the box gives the value's own characters, line ends included, whatever pieces it is shown in.
 */
class FrmVisor : public QDialog
{
    Q_OBJECT
public:
    FrmVisor(const QString &value, QWidget *parent);
    ~FrmVisor() override;

    /** The value, exactly as given. */
    QString value() const;
    /** True while the text box is still being filled. */
    bool isLoading() const;

Q_SIGNALS:
    /** The whole value is in the text box. */
    void loaded();

private:
    void fillSlices();

    QString m_text;
    ValueView *m_view = nullptr;
    bool m_loading = false;
};

} // namespace tavolo
