#pragma once

#include "tavolosettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavolo {

/**
 * The export options: the CSV separator (semicolon, comma or another character), whether CSV
 * and TAB files start with the UTF-8 byte order mark, and how they write NULL. The options are
 * kept in TAVOLO.INI and used by every export after, without asking again.
 */
class FrmExportOptions : public QDialog
{
    Q_OBJECT
public:
    explicit FrmExportOptions(const ExportOptions &options, QWidget *parent = nullptr);

    /** The options as the window shows them. */
    ExportOptions options() const;

    /** Shows the window modally with @p options; on OK puts the new ones into @p options.
     *  @return false when cancelled. */
    static bool ask(QWidget *parent, ExportOptions *options);

private:
    void updateSeparator();

    QRadioButton *m_semicolon;
    QRadioButton *m_comma;
    QRadioButton *m_other;
    QLineEdit *m_otherText;
    QCheckBox *m_byteOrderMark;
    QComboBox *m_nullAs;
    QPushButton *m_ok;
};

} // namespace tavolo
