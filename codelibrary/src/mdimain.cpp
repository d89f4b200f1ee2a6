/*
 * Builds the library browser window: a code view on the left and, on the right, a panel with a
 * language box and the tree of that language's categories and snippets. Choosing or typing a
 * language rebuilds the tree through buildTree. A double click on a file item opens it from below
 * the library root into the code view and colours it with the loaded language definitions. The
 * last window constructed is remembered, so openInstance can return it while it lives. Geometry is
 * set by hand: resizeEvent splits the window, and a filter on the panel lays out its frames
 * whenever the panel is resized.
 */
#include "mdimain.h"

#include "codelibrarylogging.h"
#include "librarystore.h"

#include "kvncodeeditor.h"
#include "kvnitemroles.h"
#include "kvnlanguageset.h"
#include "kvnprompt.h"
#include "kvnutility.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace codelibrary {

// Messages below info level are off by default for this category.
Q_LOGGING_CATEGORY(lcCodeLibrary, "halvera.codelibrary", QtInfoMsg)

namespace {

QPointer<MdiMain> &openBrowser()
{
    // A QPointer turns null when its window is destroyed, so openInstance never returns a deleted
    // window.
    static QPointer<MdiMain> browser;
    return browser;
}

// The width of the panel on the right of the window, converted to pixels at each resize.
constexpr int PanelWidth = 4080; // twips

// The desktop's own colours, every role set, so that a child keeps them inside the window's
// dark grey instead of inheriting it.
QPalette desktopColours()
{
    QPalette colours = QApplication::palette();
    // Marking every role as set keeps these colours from being replaced by the ones the parent
    // passes down.
    colours.setResolveMask(~QPalette::ResolveMask(0));
    return colours;
}

} // namespace

MdiMain::MdiMain(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("mdiMain"));
    setWindowTitle(QStringLiteral("Browse Library"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(64, 64, 64));
    setPalette(dark);
    setAutoFillBackground(true);

    // Only the first icon goes to the language box; the tree gets all three.
    m_images = {style()->standardIcon(QStyle::SP_DirHomeIcon),
                style()->standardIcon(QStyle::SP_DirIcon),
                style()->standardIcon(QStyle::SP_FileIcon)};

    m_txtCode = new kvn::CodeEditor(this);
    m_txtCode->setObjectName(QStringLiteral("txtCode"));
    m_txtCode->focusProxy()->setAccessibleName(QStringLiteral("Code"));
    m_txtCode->SetFont(QStringLiteral("Courier New"), 10, false, false);
    // Every context-menu and failed-search notice from the editor is marked handled here, with no
    // further action.
    connect(m_txtCode, &kvn::CodeEditor::ContextMenu, this,
            [](kvn::CodeEditor *, int, int, bool &handled) { handled = true; });
    connect(m_txtCode, &kvn::CodeEditor::FindFailed, this,
            [](kvn::CodeEditor *, const QString &, bool &handled) { handled = true; });

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setAutoFillBackground(true);
    m_picture1->setPalette(desktopColours());
    // The filter passes the panel's resize on to layoutPanel.
    m_picture1->installEventFilter(this);
    m_fraTop = new QFrame(m_picture1);
    m_fraTop->setObjectName(QStringLiteral("fraTop"));
    m_fraTop->setFrameShape(QFrame::StyledPanel);
    m_fraMid = new QGroupBox(m_picture1);
    m_fraMid->setObjectName(QStringLiteral("fraMid"));

    m_cboLanguage = new QComboBox(m_fraMid);
    m_cboLanguage->setObjectName(QStringLiteral("cboLanguage"));
    m_cboLanguage->setEditable(true);
    // Typed text never becomes a new item. The starting text is set before any connection exists,
    // so no tree is built from it.
    m_cboLanguage->setInsertPolicy(QComboBox::NoInsert);
    m_cboLanguage->setEditText(QStringLiteral("Language List"));
    m_cboLanguage->setAccessibleName(QStringLiteral("Language"));
    m_tvLibrary = new QTreeWidget(m_fraMid);
    m_tvLibrary->setObjectName(QStringLiteral("tvLibrary"));
    m_tvLibrary->setHeaderHidden(true);
    m_tvLibrary->setUniformRowHeights(true);
    m_tvLibrary->setAccessibleName(QStringLiteral("Library"));

    // Click and Change of the box: both rebuild the tree for what the box shows.
    connect(m_cboLanguage, &QComboBox::editTextChanged, this, &MdiMain::languageChosen);
    // Picking from the list has changed the text already, and with it the tree.
    connect(m_cboLanguage, &QComboBox::activated, this, [this] {
        // Rebuilds only when the tree is not already that language's, so picking the shown
        // language does not rebuild it twice.
        if (m_treeLanguage != m_cboLanguage->currentText())
            languageChosen();
    });
    connect(m_tvLibrary, &QTreeWidget::itemDoubleClicked, this,
            [this] { openSnippet(m_tvLibrary->currentItem()); });

    // Definitions the language set skipped, said at the foot of the window, never in a box.
    m_lblLanguages = new QLabel(this);
    m_lblLanguages->setObjectName(QStringLiteral("lblLanguages"));
    m_lblLanguages->setAutoFillBackground(true);
    m_lblLanguages->setPalette(desktopColours());
    m_lblLanguages->setWordWrap(true);
    m_lblLanguages->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lblLanguages->hide();

    resize(800, 600);
    // The box is filled before the language set loads. Load returning false shows the note,
    // listing each problem joined by "; ".
    fillLanguages();
    m_languages = std::make_unique<kvn::LanguageSet>(kvn::LanguageSet::Variant::CodeLibrary);
    m_languages->setSettingsFolder(LibraryStore::settingsFolder());
    m_languages->setLanguagePath(LibraryStore::languagePath());
    // Definitions that cannot be used are skipped and logged; every other one loads.
    if (!m_languages->Load()) {
        m_lblLanguages->setText(tr("Language definitions skipped: %1")
                                    .arg(m_languages->problems().join(QStringLiteral("; "))));
        m_lblLanguages->show();
    }

    // The window registers itself last, after it is fully set up.
    openBrowser() = this;
}

MdiMain::~MdiMain() = default;

MdiMain *MdiMain::openInstance()
{
    return openBrowser().data();
}

void MdiMain::fillLanguages()
{
    // Errors are passed over: an empty library gives an empty box and tree.
    Catalogue::fillLanguages(m_cboLanguage, {m_images.first()});
    // When the tree already has items, its first top-level item is expanded.
    if (m_tvLibrary->topLevelItemCount() > 0)
        m_tvLibrary->topLevelItem(0)->setExpanded(true);
}

void MdiMain::setLanguageText(const QString &text)
{
    {
        // Signals are blocked while the box is refilled and its text set, so neither step rebuilds
        // the tree. The blocker ends with the braces, and the single languageChosen call follows.
        const QSignalBlocker blocker(m_cboLanguage);
        fillLanguages();
        m_cboLanguage->setEditText(text);
    }
    languageChosen();
}

bool MdiMain::buildTree(const QString &language)
{
    // The tree and m_treeLanguage change only when the language's categories could be listed; a
    // name with no folder leaves both as they were.
    bool ok = false;
    const QStringList categories = Catalogue::categories(language, &ok);
    if (!ok)
        return false;
    Catalogue::fillTree(m_tvLibrary, language, categories, m_images);
    m_treeLanguage = language;
    return true;
}

void MdiMain::languageChosen()
{
    // The box's text wins; when it names no language the tree of the chosen item stays.
    if (buildTree(m_cboLanguage->currentText()))
        return;
    // Example: typing "Pyth" names no folder, so the tree follows the item at currentIndex
    // instead; with no current item nothing changes.
    const int chosen = m_cboLanguage->currentIndex();
    if (chosen >= 0)
        buildTree(m_cboLanguage->itemText(chosen));
}

void MdiMain::openSnippet(QTreeWidgetItem *item)
{
    if (!item || item->data(0, kvn::ItemTagRole).toString() != QLatin1String("File"))
        return;
    QStringList parts;
    // Collects item texts from the file up to the top-level item; a top-level "Console Root"
    // stands for the language in the box. A file "quick.cpp" under "Sorting" with "C++" in the box
    // gives ["C++", "Sorting", "quick.cpp"].
    for (QTreeWidgetItem *i = item; i; i = i->parent())
        parts.prepend(i->text(0));
    if (parts.first() == QLatin1String("Console Root"))
        parts.first() = m_cboLanguage->currentText();
    const QString relative = parts.join(QLatin1Char('/'));
    const QString path = LibraryStore::pathBelowRoot(parts);
    // The error box appears only when the file is missing; a file that exists but cannot be shown
    // returns quietly.
    if (path.isEmpty() || !showSnippet(path)) {
        if (!kvn::fileExists(path))
            kvn::Prompt::message(this, QStringLiteral("File Not Found : ") + relative,
                                 kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
        return;
    }
    // A colour the definition gets wrong leaves the view as far as it was dressed.
    if (!m_languages->SetLang(path, m_txtCode))
        qCWarning(lcCodeLibrary, "%s: code view keeps its colours: %s", qUtf8Printable(path),
                  qUtf8Printable(m_languages->errorString()));
}

bool MdiMain::showSnippet(const QString &path)
{
    kvn::suspendDrawing(this, true);
    // OpenFile is tried only for an existing file, with drawing held off meanwhile.
    const bool loaded = kvn::fileExists(path) && m_txtCode->OpenFile(path);
    kvn::suspendDrawing(this, false);
    return loaded;
}

void MdiMain::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A minimized window keeps its last layout.
    if (isMinimized())
        return;
    const int panel = kvn::twipsToPixels(PanelWidth, this);
    const QRect inner = contentsRect();
    // The note of skipped definitions, when there is one, takes the foot across the window.
    const int note = m_lblLanguages->isHidden() ? 0 : m_lblLanguages->heightForWidth(inner.width());
    // The code view and the panel share the height above the note. If 4080 twips come to 272
    // pixels, an 800 by 600 area with no note gives the code view 528 wide and the panel the right
    // 272, both 600 high.
    const int height = std::max(0, inner.height() - note);
    m_txtCode->setGeometry(0, 0, std::max(0, inner.width() - panel), height);
    m_picture1->setGeometry(std::max(0, inner.width() - panel), 0, panel, height);
    m_lblLanguages->setGeometry(0, height, inner.width(), note);
}

bool MdiMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picture1 && event->type() == QEvent::Resize)
        layoutPanel();
    return QDialog::eventFilter(watched, event);
}

void MdiMain::layoutPanel()
{
    const auto px = [this](int twips) { return kvn::twipsToPixels(twips, this); };
    const int width = m_picture1->width();
    // In twips, the top frame keeps 60 at each side and is 340 high, starting 20 down; the middle
    // frame starts 380 down and fills the rest.
    m_fraTop->setGeometry(px(60), px(20), std::max(0, width - px(120)), px(340));
    // Sizes that come out negative on a tiny panel are held at zero.
    m_fraMid->setGeometry(m_fraTop->x(), px(380), m_fraTop->width(),
                          std::max(0, m_picture1->height() - px(380)));
    // The box and the tree are inset 120 twips on each side; the tree starts 640 down and ends 60
    // above the frame's foot.
    const int inner = std::max(0, m_fraMid->width() - px(240));
    m_cboLanguage->setGeometry(px(120), px(240), inner, m_cboLanguage->sizeHint().height());
    m_tvLibrary->setGeometry(px(120), px(640), inner, std::max(0, m_fraMid->height() - px(700)));
}

} // namespace codelibrary
