#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace kvn {
class LanguageSet;
}

namespace xmlexplorer {

class FrmViewTreePrivate;

/**
 * "XML Tree Viewer": one XML file as a tree (TreeView), as the page a browser makes of it
 * (web1) and as source text (txtCode) whose edits "Save File ..." writes back. A document that
 * does not parse leaves the tree as it was and shows the parser's message (lblMessage) until one
 * parses. The window has no close box; it closes only through "Exit", which asks whether to save
 * source text that differs from the file.
 */
class FrmViewTree : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ fileName)

public:
    /** @p languages dresses the source view; it must outlive the window. */
    explicit FrmViewTree(kvn::LanguageSet *languages, QWidget *parent = nullptr);
    ~FrmViewTree() override;

    /** Shows @p fileName (a path or a "file:///" address) in the three views. When it cannot
     *  be read the views stay empty and lblFile says why. */
    void loadFile(const QString &fileName);
    QString fileName() const;

    /** Source files larger than this are read into the source view when its tab is first
     *  shown rather than when the window opens. */
    static constexpr qint64 DeferredSourceSize = 8 * 1024 * 1024;

public Q_SLOTS:
    /** "Open File ...". */
    void openFileCommand();
    /** "Save File ...". */
    void saveFileCommand();
    /** "Exit": the one way to close the window. */
    void exitCommand();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<FrmViewTreePrivate> d;
    Q_DISABLE_COPY(FrmViewTree)
};

} // namespace xmlexplorer
