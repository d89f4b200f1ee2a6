#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;

namespace codelibrary {

/** frmCategory, "Category Wizard": the categories of one language; creates, renames and
 *  removes them. */
class FrmCategory : public QDialog
{
    Q_OBJECT

public:
    explicit FrmCategory(QWidget *parent = nullptr);
    ~FrmCategory() override;

    QComboBox *languageBox() const { return m_cboLanguage; }
    QListWidget *categoryList() const { return m_lvCategory; }
    QString selected() const;

    /** Chooses language @p index of the box, as a click on it does. */
    void chooseLanguage(int index);
    void selectCategory(const QString &name);
    /** Runs the box's Click and Change actions; false when the box names no language. */
    bool CheckSelectedLanguage();
    void refresh();
    void newCategory();
    void renameCategory();
    void removeCategory();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillLanguages();
    void languageClicked();
    void languageChanged();
    void refusedWithoutLanguage();

    QComboBox *m_cboLanguage = nullptr;
    QListWidget *m_lvCategory = nullptr;
    QLabel *m_lblSelected = nullptr;
};

} // namespace codelibrary
