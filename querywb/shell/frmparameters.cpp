/*
 * A modal dialog that asks for one value per parameter name. Each row holds the name as a label, a
 * line edit and a NULL check box that disables the edit while checked. The rows start from the
 * remembered values, with a null value starting as NULL checked. ask() builds the dialog from the
 * caller's hash, runs it, and on OK merges the answers back into that same hash. values() turns
 * each row into the edit's text, or a null QVariant when NULL is checked.
 */
#include "frmparameters.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tavolo {

FrmParameters::FrmParameters(const QStringList &names, const QHash<QString, QVariant> &remembered,
                             QWidget *parent)
    : QDialog(parent), m_names(names)
{
    setObjectName(QStringLiteral("frmParameters"));
    setWindowTitle(QStringLiteral("Parameters"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        names.size() == 1
            ? QStringLiteral("The statement has a parameter. Its value:")
            : QStringLiteral("The statement has %1 parameters. Their values:").arg(names.size()),
        this);
    layout->addWidget(intro);

    auto *fields = new QWidget;
    auto *grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        // The fallback is an empty but non-null QString, so a name with no remembered value starts
        // as an empty, enabled field rather than as NULL.
        const QVariant value = remembered.value(name, QString());
        auto *label = new QLabel(name, fields);
        auto *edit = new QLineEdit(fields);
        edit->setObjectName(QStringLiteral("txtParameter_%1").arg(i + 1));
        edit->setText(value.isNull() ? QString() : value.toString());
        edit->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
        label->setBuddy(edit);
        auto *null = new QCheckBox(QStringLiteral("NULL"), fields);
        null->setObjectName(QStringLiteral("chkNull_%1").arg(i + 1));
        null->setAccessibleName(QStringLiteral("%1 is NULL").arg(name));
        null->setChecked(value.isNull());
        edit->setEnabled(!value.isNull());
        // Unchecking NULL enables the field again and moves the focus into it, so the value can be
        // typed at once.
        connect(null, &QCheckBox::toggled, edit, [edit](bool on) {
            edit->setEnabled(!on);
            if (!on)
                edit->setFocus();
        });
        grid->addWidget(label, int(i), 0);
        grid->addWidget(edit, int(i), 1);
        grid->addWidget(null, int(i), 2);
        m_edits.append(edit);
        m_nulls.append(null);
    }
    // Many parameters scroll; a few take the room they need.
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(fields);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from field to field, not to their frame
    if (!m_edits.isEmpty()) {
        // One row is the edit's height plus the grid's spacing; the spacing is clamped at 0
        // because it can be negative. For example, 24 + 6 gives 30, so with 15 parameters the area
        // starts 300 high and scrolls, while 3 parameters take their full height.
        const int row = m_edits.first()->sizeHint().height() + std::max(grid->verticalSpacing(), 0);
        scroll->setMinimumHeight(std::min(fields->sizeHint().height(), 10 * row));
    }
    layout->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    if (!m_edits.isEmpty()) {
        m_edits.first()->setFocus();
        m_edits.first()->selectAll();
    }
}

QHash<QString, QVariant> FrmParameters::values() const
{
    QHash<QString, QVariant> result;
    // m_names, m_edits and m_nulls were filled together in the constructor, so one index names the
    // same row in all three.
    for (qsizetype i = 0; i < m_names.size(); ++i)
        result.insert(m_names.at(i),
                      m_nulls.at(i)->isChecked() ? QVariant() : QVariant(m_edits.at(i)->text()));
    return result;
}

bool FrmParameters::ask(QWidget *parent, const QStringList &names, QHash<QString, QVariant> *values)
{
    FrmParameters dialog(names, *values, parent);
    // On Cancel, *values is left exactly as it was passed in.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Answers replace the entries with the same names; any other remembered names keep their
    // values.
    values->insert(dialog.values());
    return true;
}

} // namespace tavolo
