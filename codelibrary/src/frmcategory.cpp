/*
 * Builds and drives the Category Wizard dialog: a language box filled from the catalogue, a list
 * of that language's category folders, a label holding the chosen category, and New, Rename,
 * Remove, Refresh and Close buttons. Choosing a language, by a click on the box or through
 * CheckSelectedLanguage, refills the list from Catalogue::categories and retitles the window with
 * the language name. New and Rename first require a chosen language, prompt the user through
 * kvn::Prompt, check the name with NameCheck, pass the operation to LibraryStore::categoryFolder
 * and reload the list on success. The selection label is the shared state: Rename and Remove act
 * on its text, and "None" in it means nothing is chosen.
 */
#include "frmcategory.h"

#include "catalogue.h"
#include "librarystore.h"
#include "mdimain.h"
#include "namecheck.h"
#include "wizardparts.h"

#include "kvnitemroles.h"
#include "kvnprompt.h"
#include "kvnutility.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace codelibrary {

namespace {

// Causes listed under both the Rename and the Delete failure messages; the list is built once, on
// the first call, and shared, while New lists its own two causes.
const QStringList &renameOrDeleteCauses()
{
    static const QStringList causes = {
        QStringLiteral("(1) Category Folder not Found."),
        QStringLiteral("(2) A Category having the same name is found on the library."),
        QStringLiteral(
            "(3) Unable to Create Category due to windows file and folder authorization."),
    };
    return causes;
}

} // namespace

// Builds the widgets, wires their signals and fills the language box; the category list stays
// empty until a language is chosen.
FrmCategory::FrmCategory(QWidget *parent) : QDialog(parent)
{
    WizardParts::setUpDialog(this, QStringLiteral("frmCategory"),
                             QStringLiteral("Category Wizard"));

    m_cboLanguage = new QComboBox(this);
    m_cboLanguage->setObjectName(QStringLiteral("cboLanguage"));
    // Editable so the box can show placeholder text such as "Language List" without it being an
    // item; NoInsert keeps typed text from being added as a new item.
    m_cboLanguage->setEditable(true);
    m_cboLanguage->setInsertPolicy(QComboBox::NoInsert);
    m_cboLanguage->setEditText(QStringLiteral("Language List"));
    // activated fires when the user picks an item; chooseLanguage then both refills the list and
    // retitles the window, while editTextChanged also follows typed text and index changes.
    connect(m_cboLanguage, &QComboBox::activated, this, &FrmCategory::chooseLanguage);
    connect(m_cboLanguage, &QComboBox::editTextChanged, this, &FrmCategory::languageChanged);

    m_lvCategory = new QListWidget(this);
    m_lvCategory->setObjectName(QStringLiteral("lvCategory"));
    connect(m_lvCategory, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { selectCategory(item->text()); });
    m_lvCategory->setAccessibleName(QStringLiteral("Categories"));
    // Activating an item selects it as a click does; Enter in the list does so too, and Enter
    // in either input stays there rather than pressing Close (eventFilter).
    connect(m_lvCategory, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { selectCategory(item->text()); });
    // Both widgets route key presses through eventFilter, which consumes Enter so it never reaches
    // the default Close button.
    m_lvCategory->installEventFilter(this);
    m_cboLanguage->installEventFilter(this);

    auto *selectedFrame = new QGroupBox(QStringLiteral("Selected"), this);
    m_lblSelected = WizardParts::selectionLabel(selectedFrame, QStringLiteral("lblSelected"));
    auto *selectedLayout = new QFormLayout(selectedFrame);
    selectedLayout->addRow(QStringLiteral("Category Name:"), m_lblSelected);

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *optionsLayout = new QHBoxLayout(options);
    QPushButton *cmdNew = WizardParts::button(options, "cmdNew", "New");
    QPushButton *cmdRename = WizardParts::button(options, "cmdRename", "Rename");
    QPushButton *cmdRemove = WizardParts::button(options, "cmdRemove", "Remove");
    QPushButton *lvRefresh = WizardParts::button(options, "lvRefresh", "Refresh");
    QPushButton *close = WizardParts::button(options, "lvButtons_H4", "Close");
    // As the default button, Close is what Enter would press anywhere in the dialog, which is why
    // the list and box filter Enter out.
    close->setDefault(true);
    for (QPushButton *b : {cmdNew, cmdRename, cmdRemove, lvRefresh, close})
        optionsLayout->addWidget(b);
    connect(cmdNew, &QPushButton::clicked, this, &FrmCategory::newCategory);
    connect(cmdRename, &QPushButton::clicked, this, &FrmCategory::renameCategory);
    connect(cmdRemove, &QPushButton::clicked, this, &FrmCategory::removeCategory);
    connect(lvRefresh, &QPushButton::clicked, this, &FrmCategory::refresh);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(WizardParts::header(
        this, QStringLiteral("CATEGORY WIZARD"),
        QStringLiteral("This wizard allows you to rename, select and remove any category items "
                       "found on the list")));
    auto *languageRow = new QFormLayout;
    languageRow->addRow(QStringLiteral("Langauge List"), m_cboLanguage);
    layout->addLayout(languageRow);
    layout->addWidget(m_lvCategory);
    layout->addWidget(selectedFrame);
    layout->addWidget(options);
    // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    kvn::setUpWindow(this, nullptr);
    // Drawing is suspended while the box fills so its items appear together; the second call turns
    // drawing back on.
    kvn::suspendDrawing(this, true);
    fillLanguages();
    kvn::suspendDrawing(this, false);
}

FrmCategory::~FrmCategory() = default;

bool FrmCategory::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the list first selects its current item, if there is one; Enter in either watched
    // widget is then consumed by returning true. All other events go on to QDialog.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_lvCategory && m_lvCategory->currentItem())
                selectCategory(m_lvCategory->currentItem()->text());
            if (watched == m_lvCategory || watched == m_cboLanguage)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString FrmCategory::selected() const
{
    return m_lblSelected->text();
}

void FrmCategory::fillLanguages()
{
    Catalogue::fillLanguages(m_cboLanguage, {style()->standardIcon(QStyle::SP_DirIcon)});
}

void FrmCategory::chooseLanguage(int index)
{
    // Moves the box to the given index only when it differs; both steps below run either way, so
    // choosing the same language again still refills the list.
    if (index != m_cboLanguage->currentIndex())
        m_cboLanguage->setCurrentIndex(index);
    languageClicked();
    languageChanged();
}

void FrmCategory::languageClicked()
{
    // currentIndex is -1 when the box has no current item.
    const int chosen = m_cboLanguage->currentIndex();
    if (chosen < 0)
        return; // nothing chosen: the click is passed over
    // Cleared before reading, so a language with no categories leaves the list empty rather than
    // showing the previous language's.
    m_lvCategory->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    // Errors are passed over: a language without a folder lists nothing.
    for (const QString &category : Catalogue::categories(m_cboLanguage->itemText(chosen))) {
        auto *item = new QListWidgetItem(icon, category, m_lvCategory);
        // Each item keeps its name under the key role and image index 1 under the image role, for
        // code that reads items by these roles.
        item->setData(kvn::ItemKeyRole, category);
        item->setData(kvn::ItemImageRole, 1);
    }
}

void FrmCategory::languageChanged()
{
    const int chosen = m_cboLanguage->currentIndex();
    // The title becomes the language name, e.g. choosing "Python" titles the window "Python"; with
    // no current item the old title stays.
    if (chosen >= 0)
        setWindowTitle(m_cboLanguage->itemText(chosen));
}

void FrmCategory::selectCategory(const QString &name)
{
    m_lblSelected->setText(name.isEmpty() ? QStringLiteral("None") : name);
}

bool FrmCategory::CheckSelectedLanguage()
{
    // Refills the list and title as a click does, then judges the box's text: empty text and the
    // two placeholder texts shown before any choice (at construction and after refresh) count as
    // no language.
    languageClicked();
    languageChanged();
    const QString text = m_cboLanguage->currentText();
    return !text.isEmpty() && text != QLatin1String("Language List") &&
           text != QLatin1String("Select Language");
}

void FrmCategory::refusedWithoutLanguage()
{
    kvn::Prompt::message(this, QStringLiteral("Please Select a Language category first."),
                         kvn::MsgButtons::OK, kvn::MsgIcon::Critical,
                         QStringLiteral("No Selected Language"));
    // Focus returns to the language box so the user can choose one at once.
    m_cboLanguage->setFocus();
}

void FrmCategory::refresh()
{
    {
        // Signals are blocked while the box is emptied and refilled, so the placeholder text does
        // not retitle the window mid-fill; the blocker releases at the closing brace, before the
        // label and list are reset.
        const QSignalBlocker blocker(m_cboLanguage);
        m_cboLanguage->clear();
        m_cboLanguage->setEditText(QStringLiteral("Select Language"));
        fillLanguages();
    }
    m_lblSelected->setText(QStringLiteral("None"));
    m_lvCategory->clear();
}

void FrmCategory::newCategory()
{
    if (!CheckSelectedLanguage()) {
        refusedWithoutLanguage();
        return;
    }
    // The selection is cleared before the prompt, whether or not a category ends up created.
    m_lblSelected->setText(QStringLiteral("None"));
    const QString name = kvn::Prompt::input(
        this,
        QStringLiteral("Type a New Category Name.\n\nMake sure that the new Category name is not "
                       "yet on the Library."),
        QStringLiteral("Create NEW Category"), QStringLiteral("User Defined"));
    // The name check runs before the empty test, so an empty name that passes the check ends
    // quietly with no message and no store call.
    if (!NameCheck::isValid(name)) {
        kvn::Prompt::message(this, NameCheck::rejectionText(QStringLiteral("Category")),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Critical,
                             QStringLiteral("No Filename Found."));
        return;
    }
    if (name.isEmpty())
        return;
    // Create takes no old name; the folder goes under the language named by the box's current
    // text, and on success the list is refilled so the new category shows.
    if (LibraryStore::categoryFolder(m_cboLanguage->currentText(), FolderOperation::Create,
                                     QString(), name)) {
        kvn::Prompt::message(this, QStringLiteral("Category Created"), kvn::MsgButtons::OK,
                             kvn::MsgIcon::Information);
        languageClicked();
        languageChanged();
        return;
    }
    kvn::Prompt::message(
        this,
        WizardParts::failure(
            QStringLiteral("Sorry Unable to Add New Category."),
            {QStringLiteral("(1) A Category having the same name is found on the library."),
             QStringLiteral("(2) Unable to Create Category due to windows file and folder "
                            "authorization.")}),
        kvn::MsgButtons::OK, kvn::MsgIcon::Critical, QStringLiteral("Category Creation Error."));
}

void FrmCategory::renameCategory()
{
    if (!CheckSelectedLanguage()) {
        refusedWithoutLanguage();
        return;
    }
    // The label text is the rename source; empty or "None" means no category was clicked since the
    // last reset.
    const QString old = m_lblSelected->text();
    if (old.isEmpty() || old == QLatin1String("None")) {
        kvn::Prompt::message(this, QStringLiteral("Please Select the Category you want to rename."),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Exclamation,
                             QStringLiteral("No Selected Category"));
        return;
    }
    // The prompt is prefilled with the old name, so accepting it unchanged offers the same name to
    // the store.
    const QString name = kvn::Prompt::input(
        this, QStringLiteral("Type a NEW Name for [ ") + old + QStringLiteral(" ]"),
        QStringLiteral("Rename: ") + old, old);
    if (!NameCheck::isValid(name)) {
        kvn::Prompt::message(this, NameCheck::rejectionText(QStringLiteral("Category")),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Critical,
                             QStringLiteral("No Filename Found."));
        return;
    }
    // An empty answer skips the store call and still falls through to clear the selection below.
    if (!name.isEmpty()) {
        const QString language = m_cboLanguage->currentText();
        if (LibraryStore::categoryFolder(language, FolderOperation::Rename, old, name)) {
            kvn::Prompt::message(this, QStringLiteral("Done"));
            // When the main window is open and its language box shows this language, compared
            // ignoring case, its language text is set again to the same language.
            MdiMain *browser = MdiMain::openInstance();
            if (browser &&
                browser->languageBox()->currentText().compare(language, Qt::CaseInsensitive) == 0)
                browser->setLanguageText(language);
            languageClicked();
            languageChanged();
        } else {
            kvn::Prompt::message(
                this,
                WizardParts::failure(QStringLiteral("Sorry Unable to Rename Category."),
                                     renameOrDeleteCauses()),
                kvn::MsgButtons::OK, kvn::MsgIcon::Critical,
                QStringLiteral("Category Rename Error."));
        }
    }
    // Reached after success, failure and an empty answer alike, so the old name cannot be renamed
    // a second time by mistake.
    m_lblSelected->setText(QStringLiteral("None"));
}

void FrmCategory::removeCategory()
{
    // Button2 (No) is the default, so pressing Enter on the prompt cancels; any answer but Yes
    // returns before anything is touched.
    if (kvn::Prompt::message(this,
                             QStringLiteral("Deleting this Selected Category will destroy all code "
                                            "files in it.\nAre you sure?"),
                             kvn::MsgButtons::YesNo, kvn::MsgIcon::Question,
                             QStringLiteral("Confirm Delete"),
                             kvn::MsgDefault::Button2) != kvn::MsgResult::Yes)
        return;
    // The label text and box text are passed as they stand; the store's result alone decides which
    // message shows.
    if (LibraryStore::categoryFolder(m_cboLanguage->currentText(), FolderOperation::Remove,
                                     m_lblSelected->text(), QString())) {
        kvn::Prompt::message(this, QStringLiteral("Category Deleted"), kvn::MsgButtons::OK,
                             kvn::MsgIcon::Information, QStringLiteral("Done"));
        // The list is cleared, then refilled from the folder by languageClicked, so the deleted
        // category disappears, and the selection resets to "None".
        m_lvCategory->clear();
        languageChanged();
        languageClicked();
        m_lblSelected->setText(QStringLiteral("None"));
        return;
    }
    kvn::Prompt::message(this,
                         WizardParts::failure(QStringLiteral("Sorry Unable to DELETE Category."),
                                              renameOrDeleteCauses()),
                         kvn::MsgButtons::OK, kvn::MsgIcon::Critical,
                         QStringLiteral("Category Delete Error."));
}

} // namespace codelibrary
