#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kvn {

class CodeEditor;

/** Find, and find and replace, for one code view. */
class FindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FindDialog(CodeEditor *editor);
    /** Shows the dialog for finding (@p replace false) or for replacing. */
    void openFor(bool replace);

private:
    void findNext();
    void replaceOne();
    void replaceAll();

    CodeEditor *m_editor;
    QLineEdit *m_find = nullptr;
    QLineEdit *m_replace = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QCheckBox *m_wholeWord = nullptr;
    QCheckBox *m_backwards = nullptr;
    QPushButton *m_replaceButton = nullptr;
    QPushButton *m_replaceAllButton = nullptr;
    QWidget *m_replaceRow = nullptr;
};

} // namespace kvn
