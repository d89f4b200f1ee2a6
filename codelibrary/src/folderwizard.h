#pragma once

#include "librarystore.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;

namespace codelibrary {

/**
 * The wizard over one level of the library's folders: lists them and creates, renames and
 * removes them. The language kind is frmLanguage, "Language Wizard", over the folders below the
 * library root; the category kind is frmCategory, "Category Wizard", over the folders of the
 * language chosen in its language box.
 */
class FolderWizard : public QDialog
{
    Q_OBJECT

public:
    enum class Kind {
        Language,
        Category,
    };

    explicit FolderWizard(Kind kind, QWidget *parent = nullptr);
    ~FolderWizard() override;

    Kind kind() const { return m_kind; }
    QListWidget *folderList() const { return m_list; }
    /** The category kind's language box; nullptr for the language kind. */
    QComboBox *languageBox() const { return m_cboLanguage; }
    /** What the selection label shows: a folder name or "None". */
    QString selected() const;

    /** Shows @p name as the selected folder; the language kind also shows the number of its
     *  categories. */
    void selectFolder(const QString &name);
    /** Chooses language @p index of the box, as a click on it does (category kind). */
    void chooseLanguage(int index);
    /** Runs the box's Click and Change actions; false when the box names no language. The
     *  language kind has no box and gives true. */
    bool CheckSelectedLanguage();
    void refresh();
    void newFolder();
    void renameFolder();
    void removeFolder();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /** Creates, renames or removes a folder of the level this wizard shows. */
    bool changeFolder(FolderOperation operation, const QString &selected,
                      const QString &newName) const;
    void fillList();
    void fillLanguages();
    /** Fills the list again after a change; the category kind also retitles the window. */
    void reloadFolders();
    void clearSelection();
    void languageChanged();
    void refusedWithoutLanguage();
    void refusedName();

    /** "Language" or "Category", as the shared messages name the folders. */
    QString noun() const;

    const Kind m_kind;
    QComboBox *m_cboLanguage = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_lblSelected = nullptr;
    QLabel *m_lblFound = nullptr;
};

} // namespace codelibrary
