/*
 * Builds a modal dialog that edits an ExportOptions value. Three radio buttons and a one-character
 * field pick the CSV separator, a check box sets the byte order mark, and a combo box chooses how
 * NULL is written. The constructor fills the widgets from the given options, then connects every
 * separator control to updateSeparator, which keeps the field's enabled state and the OK button in
 * step with the choice. options() reads the widgets back into a fresh ExportOptions, and ask()
 * runs the dialog and copies that result out only when it is accepted.
 */
#include "frmexportoptions.h"

#include "separatedformat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavolo {

namespace {

// Another separator: one character that is no blank (the settings file keeps values trimmed),
// no double quote and no line break (the quoting of values relies on them).
bool isOtherSeparator(const QString &text)
{
    // Checking the size first keeps front() from being called on an empty text. A blank is refused
    // here, and the rest of the rule is left to SeparatedFormat::isUsableSeparator.
    return text.size() == 1 && !text.front().isSpace() &&
           SeparatedFormat::isUsableSeparator(text.front());
}

} // namespace

FrmExportOptions::FrmExportOptions(const ExportOptions &options, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExportOptions"));
    setWindowTitle(QStringLiteral("Export Options"));
    auto *layout = new QVBoxLayout(this);

    auto *separator = new QGroupBox(QStringLiteral("CSV separator"), this);
    auto *separatorLayout = new QHBoxLayout(separator);
    m_semicolon = new QRadioButton(QStringLiteral("&Semicolon ( ; )"), separator);
    m_semicolon->setObjectName(QStringLiteral("optSemicolon"));
    m_comma = new QRadioButton(QStringLiteral("&Comma ( , )"), separator);
    m_comma->setObjectName(QStringLiteral("optComma"));
    m_other = new QRadioButton(QStringLiteral("&Other:"), separator);
    m_other->setObjectName(QStringLiteral("optOther"));
    m_otherText = new QLineEdit(separator);
    m_otherText->setObjectName(QStringLiteral("txtSeparator"));
    m_otherText->setAccessibleName(QStringLiteral("Other separator"));
    // The field holds at most one character, the only length isOtherSeparator accepts.
    m_otherText->setMaxLength(1);
    // About six average characters wide, which is enough for one character without widening the
    // row.
    m_otherText->setMaximumWidth(fontMetrics().averageCharWidth() * 6);
    separatorLayout->addWidget(m_semicolon);
    separatorLayout->addWidget(m_comma);
    separatorLayout->addWidget(m_other);
    separatorLayout->addWidget(m_otherText);
    separatorLayout->addStretch(1);
    layout->addWidget(separator);

    auto *form = new QFormLayout;
    m_byteOrderMark = new QCheckBox(
        QStringLiteral("Start CSV and TAB files with the UTF-8 &byte order mark"), this);
    m_byteOrderMark->setObjectName(QStringLiteral("chkByteOrderMark"));
    form->addRow(m_byteOrderMark);
    m_nullAs = new QComboBox(this);
    m_nullAs->setObjectName(QStringLiteral("cboNullAs"));
    m_nullAs->addItem(QStringLiteral("the text NULL"));
    m_nullAs->addItem(QStringLiteral("an empty field"));
    auto *nullLabel = new QLabel(QStringLiteral("Write &NULL values as:"), this);
    nullLabel->setBuddy(m_nullAs);
    form->addRow(nullLabel, m_nullAs);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Any separator other than semicolon or comma selects Other and is shown in the field. If it
    // is not usable, the updateSeparator call at the end of the constructor disables OK until the
    // user changes it.
    if (options.Separator == u';') {
        m_semicolon->setChecked(true);
    } else if (options.Separator == u',') {
        m_comma->setChecked(true);
    } else {
        m_other->setChecked(true);
        m_otherText->setText(QString(options.Separator));
    }
    m_byteOrderMark->setChecked(options.ByteOrderMark);
    // Index 0 is the text NULL and index 1 an empty field, the same mapping options() reads back.
    m_nullAs->setCurrentIndex(options.NullAsEmpty ? 1 : 0);

    // toggled fires for the button turned off as well as the one turned on, so every change of
    // choice reaches updateSeparator.
    for (QRadioButton *choice : {m_semicolon, m_comma, m_other})
        connect(choice, &QRadioButton::toggled, this, &FrmExportOptions::updateSeparator);
    connect(m_otherText, &QLineEdit::textChanged, this, &FrmExportOptions::updateSeparator);
    // Only a user click moves focus into the field. The setChecked calls above emit no clicked
    // signal.
    connect(m_other, &QRadioButton::clicked, m_otherText, [this] { m_otherText->setFocus(); });
    // Called once by hand because the widgets were set before these connections existed, so no
    // signal has updated the field or OK yet.
    updateSeparator();
    setTabOrder(m_semicolon, m_comma);
    setTabOrder(m_comma, m_other);
    setTabOrder(m_other, m_otherText);
    setTabOrder(m_otherText, m_byteOrderMark);
    setTabOrder(m_byteOrderMark, m_nullAs);
}

void FrmExportOptions::updateSeparator()
{
    // The field can be edited only while Other is checked. Its text is kept when another choice is
    // made and comes back when Other is checked again.
    m_otherText->setEnabled(m_other->isChecked());
    // Another separator must be one that can separate: OK waits for it.
    m_ok->setEnabled(!m_other->isChecked() || isOtherSeparator(m_otherText->text()));
}

ExportOptions FrmExportOptions::options() const
{
    // When Semicolon is checked, or Other holds a text that cannot separate, Separator keeps
    // whatever ExportOptions sets by default.
    ExportOptions result;
    if (m_comma->isChecked())
        result.Separator = u',';
    else if (m_other->isChecked() && isOtherSeparator(m_otherText->text()))
        result.Separator = m_otherText->text().front();
    result.ByteOrderMark = m_byteOrderMark->isChecked();
    result.NullAsEmpty = m_nullAs->currentIndex() == 1;
    return result;
}

bool FrmExportOptions::ask(QWidget *parent, ExportOptions *options)
{
    // *options is read to fill the dialog and written only after an accepted exec, so Cancel
    // leaves the caller's value untouched. The pointer must not be null.
    FrmExportOptions dialog(*options, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *options = dialog.options();
    return true;
}

} // namespace tavolo
