#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace codelibrary {

/**
 * frmSaveCode, "Save Code File As...": stores the file CodeFile as a snippet of the category the
 * user picks, under the name typed in txtName.
 */
class FrmSaveCode : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString CodeFile READ codeFile WRITE setCodeFile)

public:
    explicit FrmSaveCode(QWidget *parent = nullptr);
    ~FrmSaveCode() override;

    QString codeFile() const { return m_codeFile; }
    void setCodeFile(const QString &path);

    QTreeWidget *tree() const { return m_tvLibrary; }
    QTreeWidget *fileList() const { return m_lvFiles; }
    QLineEdit *nameField() const { return m_txtName; }
    QString location() const;

    /** What a click on a tree item does: the place below the root it stands for, and its files. */
    void clickItem(QTreeWidgetItem *item);
    /** "Save": copies CodeFile to the chosen place and closes, or says why it cannot. */
    void save();
    /** True when "Save" tried to store the file and could not: CodeFile is then all there is of
     *  the code. */
    bool saveFailed() const { return m_saveFailed; }

private:
    void fillTree();

    QTreeWidget *m_tvLibrary = nullptr;
    QTreeWidget *m_lvFiles = nullptr;
    QLineEdit *m_txtName = nullptr;
    QLabel *m_lblpath = nullptr;
    QString m_codeFile;
    QString m_parentMarker;
    bool m_saveFailed = false;
};

} // namespace codelibrary
