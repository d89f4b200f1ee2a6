#pragma once

#include "catalogue.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kvn {
class CodeEditor;
class LanguageSet;
} // namespace kvn

namespace codelibrary {

/**
 * mdiMain, "Browse Library": a language box and the tree of its categories and snippets on a
 * panel at the right; the chosen snippet, coloured by its language, in the code view beside.
 */
class MdiMain : public QDialog
{
    Q_OBJECT

public:
    explicit MdiMain(QWidget *parent = nullptr);
    ~MdiMain() override;

    /** The browser that is open, or nullptr; the managers reach into its language box. */
    static MdiMain *openInstance();

    QComboBox *languageBox() const { return m_cboLanguage; }
    QTreeWidget *tree() const { return m_tvLibrary; }
    kvn::CodeEditor *codeView() const { return m_txtCode; }

    /** Sets the language box's text (refilling its list) and rebuilds the tree for it. */
    void setLanguageText(const QString &text);
    /** Builds the tree for @p language. @return false, leaving the tree as it was, when the
     *  language has no folder. */
    bool buildTree(const QString &language);
    /** Shows the snippet of a tree item in the code view; see the double-click. */
    void openSnippet(QTreeWidgetItem *item);
    /** Loads @p path into the code view with drawing suspended. @return whether it was loaded. */
    bool showSnippet(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillLanguages();
    void languageChosen();
    void layoutPanel();

    QWidget *m_picture1 = nullptr;
    QFrame *m_fraTop = nullptr;
    QGroupBox *m_fraMid = nullptr;
    QComboBox *m_cboLanguage = nullptr;
    QTreeWidget *m_tvLibrary = nullptr;
    kvn::CodeEditor *m_txtCode = nullptr;
    QLabel *m_lblLanguages = nullptr; ///< the definitions the language set skipped, if any
    std::unique_ptr<kvn::LanguageSet> m_languages;
    Catalogue::Images m_images;
    QString m_treeLanguage; ///< the language the tree was last built for
};

} // namespace codelibrary
