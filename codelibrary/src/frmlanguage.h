#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace codelibrary {

/** frmLanguage, "Language Wizard": lists the languages and creates, renames and removes them. */
class FrmLanguage : public QDialog
{
    Q_OBJECT

public:
    explicit FrmLanguage(QWidget *parent = nullptr);
    ~FrmLanguage() override;

    QListWidget *languageList() const { return m_lvLanguage; }
    QString selected() const;

    /** Shows @p name as the selected language, with the number of its categories. */
    void selectLanguage(const QString &name);
    void refresh();
    void newLanguage();
    void renameLanguage();
    void removeLanguage();

private:
    void fillList();
    void clearSelection();

    QListWidget *m_lvLanguage = nullptr;
    QLabel *m_lblSelected = nullptr;
    QLabel *m_lblFound = nullptr;
};

} // namespace codelibrary
