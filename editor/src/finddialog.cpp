/*
 * Drives searching in one CodeEditor from a dialog shown without blocking. openFor shows or hides
 * the replace widgets and seeds the search field. The buttons pass that text and the three option
 * boxes to the editor's find, replaceSelection and replaceAll. The dialog keeps no match of its
 * own: the current match is the editor's selection, which replaceOne checks before replacing.
 */
#include "finddialog_p.h"

#include "kvncodeeditor.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvn {

// Parented to the editor's top-level window so the dialog stays with that window; m_editor is held
// as a plain pointer.
FindDialog::FindDialog(CodeEditor *editor) : QDialog(editor->window()), m_editor(editor)
{
    setObjectName(QStringLiteral("frmFind"));
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("txtFind"));
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("txtReplace"));
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_matchCase->setObjectName(QStringLiteral("chkMatchCase"));
    m_wholeWord = new QCheckBox(QStringLiteral("&Whole words"), this);
    m_wholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    m_backwards = new QCheckBox(QStringLiteral("Search &backwards"), this);
    m_backwards->setObjectName(QStringLiteral("chkBackwards"));

    auto *findNextButton = new QPushButton(QStringLiteral("&Find Next"), this);
    findNextButton->setObjectName(QStringLiteral("cmdFindNext"));
    // As the default button, Enter in either field runs findNext.
    findNextButton->setDefault(true);
    m_replaceButton = new QPushButton(QStringLiteral("&Replace"), this);
    m_replaceButton->setObjectName(QStringLiteral("cmdReplace"));
    m_replaceAllButton = new QPushButton(QStringLiteral("Replace &All"), this);
    m_replaceAllButton->setObjectName(QStringLiteral("cmdReplaceAll"));
    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("cmdClose"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Fi&nd what:"), m_find);
    m_replaceRow = new QLabel(QStringLiteral("Re&place with:"), this);
    // The buddy lets the "p" mnemonic focus the replace field; the label is kept in m_replaceRow
    // so openFor can hide it with the field.
    static_cast<QLabel *>(m_replaceRow)->setBuddy(m_replace);
    form->addRow(m_replaceRow, m_replace);
    auto *options = new QVBoxLayout;
    options->addWidget(m_matchCase);
    options->addWidget(m_wholeWord);
    options->addWidget(m_backwards);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(findNextButton);
    buttons->addWidget(m_replaceButton);
    buttons->addWidget(m_replaceAllButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(options);
    left->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(findNextButton, &QPushButton::clicked, this, &FindDialog::findNext);
    connect(m_replaceButton, &QPushButton::clicked, this, &FindDialog::replaceOne);
    connect(m_replaceAllButton, &QPushButton::clicked, this, &FindDialog::replaceAll);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

void FindDialog::openFor(bool replace)
{
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    m_replaceRow->setVisible(replace);
    m_replace->setVisible(replace);
    m_replaceButton->setVisible(replace);
    m_replaceAllButton->setVisible(replace);
    // A single-line selection is taken as the search text; otherwise the editor's last search
    // fills only an empty field, so text already typed is kept.
    const QString selected = m_editor->SelText();
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
        m_find->setText(selected);
    else if (m_find->text().isEmpty())
        m_find->setText(m_editor->lastSearch());
    // Selected so that typing replaces the seeded text at once.
    m_find->selectAll();
    show();
    raise();
    activateWindow();
    m_find->setFocus();
}

void FindDialog::findNext()
{
    // An empty search does nothing; the backwards box is inverted into the forward flag.
    if (!m_find->text().isEmpty())
        m_editor->find(m_find->text(), !m_backwards->isChecked(), m_matchCase->isChecked(),
                       m_wholeWord->isChecked());
}

void FindDialog::replaceOne()
{
    const Qt::CaseSensitivity cs =
        m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Replace the match under the selection, then go on to the next one.
    if (!m_find->text().isEmpty() && m_editor->SelText().compare(m_find->text(), cs) == 0)
        m_editor->replaceSelection(m_replace->text());
    findNext();
}

void FindDialog::replaceAll()
{
    // Direction does not apply here; only the case and whole-word options are passed.
    if (!m_find->text().isEmpty())
        m_editor->replaceAll(m_find->text(), m_replace->text(), m_matchCase->isChecked(),
                             m_wholeWord->isChecked());
}

} // namespace kvn
