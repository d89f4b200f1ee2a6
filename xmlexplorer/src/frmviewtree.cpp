#include "frmviewtree.h"

#include "kvncodeeditor.h"
#include "kvnlanguageset.h"
#include "kvnprompt.h"
#include "kvnutility.h"
#include "previewpane.h"
#include "xmlexplorerlogging.h"
#include "xmlsourcefile.h"
#include "xmltree.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace xmlexplorer {

namespace {

QIcon attributeIcon()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 96, 160));
    painter.setBrush(QColor(120, 190, 240));
    painter.drawPolygon(QPolygon({QPoint(8, 2), QPoint(14, 8), QPoint(8, 14), QPoint(2, 8)}));
    return QIcon(picture);
}

// The look's fixed text colour where it reads on @p background (a light scheme), else the
// scheme's own text colour @p scheme.
QColor readableOn(const QColor &fixed, const QColor &background, const QColor &scheme)
{
    return background.lightness() >= 128 ? fixed : scheme;
}

// The family's flat look: button-face backgrounds, plain labels, dark grey text in fields.
void applyFlatLook(QWidget *window)
{
    const QColor face = window->palette().color(QPalette::Button);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, face);
    window->setPalette(palette);
    for (QWidget *child : window->findChildren<QWidget *>()) {
        QPalette own = child->palette();
        if (auto *label = qobject_cast<QLabel *>(child); label && !label->font().bold()) {
            own.setColor(QPalette::Window, face);
            label->setAutoFillBackground(false);
            label->setFrameShape(QFrame::NoFrame);
        } else if (qobject_cast<QGroupBox *>(child) || qobject_cast<QCheckBox *>(child) ||
                   qobject_cast<QRadioButton *>(child)) {
            own.setColor(QPalette::Window, face);
            own.setColor(QPalette::WindowText,
                         readableOn(Qt::black, face, own.color(QPalette::WindowText)));
        } else if (qobject_cast<QLineEdit *>(child) || qobject_cast<QComboBox *>(child)) {
            own.setColor(QPalette::Text, readableOn(QColor(64, 64, 64), own.color(QPalette::Base),
                                                    own.color(QPalette::Text)));
        } else {
            continue;
        }
        child->setPalette(own);
    }
}

QUrl addressOf(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

QByteArray fingerprint(const QString &text)
{
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(text.utf16()),
                                                   text.size() * qsizetype(sizeof(char16_t))),
                                    QCryptographicHash::Sha256);
}

} // namespace

class FrmViewTreePrivate
{
public:
    FrmViewTree *q = nullptr;
    kvn::LanguageSet *languages = nullptr;
    QLabel *lblFile = nullptr;
    QLabel *lblMessage = nullptr;
    QLabel *lblLanguages = nullptr;
    QTabBar *tabMain = nullptr;
    QStackedWidget *views = nullptr;
    QTreeView *treeView = nullptr;
    PreviewPane *web1 = nullptr;
    kvn::CodeEditor *txtCode = nullptr;
    QList<QIcon> images;

    QString fileName;
    std::unique_ptr<XMLTree> xmlTree;
    XmlSourceFile source;
    // The file whose text is still to be read into txtCode (large files wait for their tab).
    QString pendingSource;
    bool exiting = false;
    // The source text as last loaded or saved, to tell at Exit whether it was edited; only
    // worked out again once the text has changed since.
    QByteArray savedText = fingerprint(QString());
    bool changedSinceSaved = false;

    void replaceTree()
    {
        xmlTree = std::make_unique<XMLTree>();
        xmlTree->SetTreeView(treeView);
        xmlTree->setImages(images);
    }
    // Parses @p path into the tree. A document that does not parse leaves the tree as it was;
    // the parser's message stays beside the file name until one parses.
    void openTree(const QString &path)
    {
        if (xmlTree->OpenXMLFile(path)) {
            lblMessage->clear();
            lblMessage->hide();
            return;
        }
        lblMessage->setText(FrmViewTree::tr("Not shown as a tree: %1").arg(xmlTree->errorString()));
        lblMessage->show();
    }
    void markSaved()
    {
        savedText = fingerprint(txtCode->Text());
        changedSinceSaved = false;
    }
    bool sourceEdited() const
    {
        return changedSinceSaved && fingerprint(txtCode->Text()) != savedText;
    }
    bool save();
    void showView(int tab)
    {
        views->setCurrentWidget(tab == 0   ? static_cast<QWidget *>(treeView)
                                : tab == 1 ? static_cast<QWidget *>(web1)
                                           : static_cast<QWidget *>(txtCode));
        if (tab >= 2 && !pendingSource.isEmpty()) {
            const QString path = pendingSource;
            QString error;
            if (!loadPendingSource(&error)) {
                qCWarning(lcXmlExplorer, "%s: source not shown: %s", qUtf8Printable(path),
                          qUtf8Printable(error));
                lblFile->setText(FrmViewTree::tr("%1 cannot be read: %2").arg(path, error));
            }
        }
    }
    // Reads @p path into the source view now, or when its tab is first shown for a large file.
    bool loadSource(const QString &path, QString *error)
    {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            XmlSourceFile probe;
            if (!probe.load(path)) {
                *error = probe.errorString();
                return false;
            }
        }
        pendingSource = path;
        txtCode->loadText(QString());
        markSaved();
        if (info.size() <= FrmViewTree::DeferredSourceSize || views->currentWidget() == txtCode)
            return loadPendingSource(error);
        return true;
    }
    bool loadPendingSource(QString *error = nullptr)
    {
        if (pendingSource.isEmpty())
            return true;
        const QString path = pendingSource;
        pendingSource.clear();
        if (!source.load(path)) {
            if (error)
                *error = source.errorString();
            return false;
        }
        txtCode->loadText(source.takeText());
        txtCode->setSelStart(0);
        markSaved();
        return true;
    }
    // Keeps the caret's line marked. The mark moves in one step, done before the next paint,
    // so it never shows on two lines at once; the handler runs no events of its own (events
    // run from here would paint the view from inside its own notification, which Qt does not
    // survive).
    void caretLineRoutine() { txtCode->setHighlightedLine(txtCode->GetSel(true).startLine); }
};

FrmViewTree::FrmViewTree(kvn::LanguageSet *languages, QWidget *parent)
    : QDialog(parent), d(std::make_unique<FrmViewTreePrivate>())
{
    d->q = this;
    d->languages = languages;
    setObjectName(QStringLiteral("frmViewTree"));
    setWindowTitle(QStringLiteral("XML Tree Viewer"));
    // No close box: the window closes through "Exit" only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinMaxButtonsHint);
    resize(kvn::twipsToPixels(11400, this), kvn::twipsToPixels(9105, this));

    d->images = {style()->standardIcon(QStyle::SP_DirClosedIcon),
                 style()->standardIcon(QStyle::SP_DirOpenIcon),
                 style()->standardIcon(QStyle::SP_FileIcon), attributeIcon()};

    auto *menuBar = new QMenuBar(this);
    QMenu *fileMenu = menuBar->addMenu(QStringLiteral("&File"));
    fileMenu->addAction(QStringLiteral("&Open File ..."), this, &FrmViewTree::openFileCommand);
    fileMenu->addAction(QStringLiteral("&Save File ..."), this, &FrmViewTree::saveFileCommand);
    fileMenu->addSeparator();
    fileMenu->addAction(QStringLiteral("E&xit"), this, &FrmViewTree::exitCommand);

    d->lblFile = new QLabel(this);
    d->lblFile->setObjectName(QStringLiteral("lblFile"));
    d->lblFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    d->lblMessage = new QLabel(this);
    d->lblMessage->setObjectName(QStringLiteral("lblMessage"));
    d->lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    d->lblMessage->setWordWrap(true);
    d->lblMessage->hide();

    d->tabMain = new QTabBar(this);
    d->tabMain->setObjectName(QStringLiteral("tabMain"));
    d->tabMain->setExpanding(false);
    const struct
    {
        const char *caption;
        const char *tip;
    } tabs[] = {{"TreeView", "Graphical View"},
                {"Preview", "Preview in Browser"},
                {"Source", "XML Source Code"}};
    for (const auto &tab : tabs) {
        const int index = d->tabMain->addTab(QString::fromLatin1(tab.caption));
        d->tabMain->setTabToolTip(index, QString::fromLatin1(tab.tip));
    }

    // The three views share one rectangle; the tab strip decides which is in front.
    d->views = new QStackedWidget(this);
    d->treeView = new QTreeView(d->views);
    d->treeView->setObjectName(QStringLiteral("TreeView"));
    d->treeView->setAccessibleName(QStringLiteral("TreeView"));
    d->treeView->setHeaderHidden(true);
    d->treeView->setUniformRowHeights(true);
    d->treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->web1 = new PreviewPane(d->views);
    d->web1->setObjectName(QStringLiteral("web1"));
    d->txtCode = new kvn::CodeEditor(d->views);
    d->txtCode->setObjectName(QStringLiteral("txtCode"));
    d->txtCode->focusProxy()->setAccessibleName(QStringLiteral("Source"));
    d->views->addWidget(d->treeView);
    d->views->addWidget(d->web1);
    d->views->addWidget(d->txtCode);
    connect(d->tabMain, &QTabBar::currentChanged, this, [this](int tab) { d->showView(tab); });

    connect(d->txtCode, &kvn::CodeEditor::SelChange, this, [this] { d->caretLineRoutine(); });
    connect(d->txtCode, &kvn::CodeEditor::textChanged, this,
            [this] { d->changedSinceSaved = true; });
    connect(d->txtCode, &kvn::CodeEditor::ContextMenu, this,
            [](kvn::CodeEditor *, int, int, bool &handled) { handled = true; });
    connect(d->txtCode, &kvn::CodeEditor::FindFailed, this,
            [](kvn::CodeEditor *, const QString &, bool &handled) { handled = true; });

    auto *cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmd_0"));
    cmdExit->setAutoDefault(false);
    connect(cmdExit, &QPushButton::clicked, this, &FrmViewTree::exitCommand);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(d->lblFile);
    layout->addWidget(d->lblMessage);
    layout->addWidget(d->tabMain);
    layout->addWidget(d->views, 1);
    // Definitions the language set skipped, said where the window's state is, never in a box.
    d->lblLanguages = new QLabel(this);
    d->lblLanguages->setObjectName(QStringLiteral("lblLanguages"));
    d->lblLanguages->setTextInteractionFlags(Qt::TextSelectableByMouse);
    d->lblLanguages->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(d->lblLanguages, 1);
    buttons->addStretch(1);
    buttons->addWidget(cmdExit);
    layout->addLayout(buttons);

    kvn::setUpWindow(this);
    applyFlatLook(this);
}

FrmViewTree::~FrmViewTree() = default;

void FrmViewTree::loadFile(const QString &name)
{
    // A host may hand over a "file:///" address as well as a path.
    const QString fileName = name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                                 ? QUrl(name).toLocalFile()
                                 : name;
    kvn::suspendDrawing(this, true);
    d->fileName = fileName;
    d->replaceTree();
    d->openTree(fileName); // a file that does not parse leaves the tree empty
    QString error;
    if (d->loadSource(fileName, &error)) {
        d->web1->Navigate(addressOf(fileName));
        d->lblFile->setText(fileName);
    } else {
        d->lblFile->setText(tr("%1 cannot be read: %2").arg(fileName, error));
        d->lblMessage->hide(); // the label says it all
    }
    if (d->languages) {
        if (!d->languages->SetLang(fileName, d->txtCode))
            qCWarning(lcXmlExplorer, "%s: source view keeps its colours: %s",
                      qUtf8Printable(fileName), qUtf8Printable(d->languages->errorString()));
        const QStringList skipped = d->languages->problems();
        d->lblLanguages->setVisible(!skipped.isEmpty());
        d->lblLanguages->setText(
            skipped.isEmpty()
                ? QString()
                : tr("Language definitions skipped: %1").arg(skipped.join(QStringLiteral("; "))));
    }
    d->caretLineRoutine();
    kvn::suspendDrawing(this, false);
}

QString FrmViewTree::fileName() const
{
    return d->fileName;
}

void FrmViewTree::openFileCommand()
{
    d->xmlTree->CloseXMLFile();
    kvn::FileDialogRequest request;
    request.filter = QStringLiteral("XML files (*.xml)|*.xml");
    request.filterIndex = 1;
    request.defaultExtension = QStringLiteral("xml");
    request.title = QStringLiteral("Open XML file");
    request.folderKey = QStringLiteral("xml");
    const kvn::FileDialogResult chosen = kvn::Prompt::openFile(this, request);
    if (!chosen.accepted || chosen.path.isEmpty())
        return;

    QString error;
    if (!d->loadSource(chosen.path, &error)) {
        kvn::Prompt::message(this, tr("%1 cannot be read: %2").arg(chosen.path, error),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Critical, windowTitle());
        return;
    }
    const QUrl address = addressOf(chosen.path);
    d->openTree(address.toString()); // the tree is rebuilt only when it parses
    d->web1->Navigate(address);
    d->replaceTree();
    d->fileName = chosen.path;
    d->lblFile->setText(chosen.path);
    // The source view keeps the language it was dressed with for the first file.
}

void FrmViewTree::saveFileCommand()
{
    d->save();
}

bool FrmViewTreePrivate::save()
{
    kvn::suspendDrawing(q, true);
    // A large file whose source view was never shown holds the text already.
    if (pendingSource.isEmpty() && !source.save(fileName, txtCode->Text())) {
        kvn::suspendDrawing(q, false);
        kvn::Prompt::message(
            q,
            FrmViewTree::tr("%1 could not be saved: %2\nThe text stays in the editor.")
                .arg(fileName, source.errorString()),
            kvn::MsgButtons::OK, kvn::MsgIcon::Critical, q->windowTitle());
        return false;
    }
    if (pendingSource.isEmpty())
        markSaved();
    replaceTree();
    openTree(fileName); // broken XML: the tree keeps the previous items
    web1->Navigate(addressOf(fileName));
    kvn::suspendDrawing(q, false);
    return true;
}

void FrmViewTree::exitCommand()
{
    if (d->sourceEdited()) {
        const kvn::MsgResult answer = kvn::Prompt::message(
            this,
            tr("The source text of %1 has been edited.\n\nSave the changes before closing?")
                .arg(d->fileName),
            kvn::MsgButtons::YesNoCancel, kvn::MsgIcon::Question, windowTitle());
        if (answer == kvn::MsgResult::Cancel || (answer == kvn::MsgResult::Yes && !d->save()))
            return;
    }
    d->exiting = true;
    QAbstractItemModel *model = d->treeView->model();
    d->treeView->setModel(nullptr);
    if (model && model->parent() == d->treeView)
        delete model;
    d->xmlTree.reset();
    done(QDialog::Accepted);
}

void FrmViewTree::closeEvent(QCloseEvent *event)
{
    // The window manager's close button and Alt+F4 are ignored: "Exit" closes the window.
    if (!d->exiting) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FrmViewTree::reject()
{
    if (d->exiting)
        QDialog::reject();
}

void FrmViewTree::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    d->tabMain->setCurrentIndex(0);
    d->showView(0);
}

} // namespace xmlexplorer
