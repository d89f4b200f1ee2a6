/*
 * Runs one dialog that manages either the library's language folders or one language's category
 * folders, chosen by Kind at construction. KindTexts holds each string the two kinds differ in,
 * and changeFolder sends create, rename and remove to the matching LibraryStore call. The
 * selection lives only in the Selected label: a list click or Enter writes it, the buttons read
 * it, and clearSelection resets it to "None". In the category kind the list fills only once a
 * language is picked in the combo, and each button that checks the language reloads the list
 * first.
 */
#include "folderwizard.h"

#include "catalogue.h"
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

// A message box that reports how an operation went.
struct Notice
{
    QString text;
    kvn::MsgIcon icon;
    QString caption; // empty: the program's name
};

// What the two kinds say differently, beyond the noun that the shared messages take.
struct KindTexts
{
    QString noun;
    QString dialogName;
    QString caption;
    QString heading;
    QString headingLine;
    QString listName;
    QString listAccessibleName;
    QString selectedCaption;
    QString removeWarning;
    QString notFoundCause;
    // Shown after a create or a rename succeeds; caption and icon differ between the kinds.
    Notice created;
    Notice renamed;
};

const KindTexts &textsFor(FolderWizard::Kind kind)
{
    // Built once, on first use, and returned by reference, so callers may keep the reference. Any
    // kind other than Language gets the category texts.
    static const KindTexts language{
        .noun = QStringLiteral("Language"),
        .dialogName = QStringLiteral("frmLanguage"),
        .caption = QStringLiteral("Language Wizard"),
        .heading = QStringLiteral("LANGUAGE WIZARD"),
        .headingLine = QStringLiteral("This wizard allows you to rename, select and remove any "
                                      "language items found on the list"),
        .listName = QStringLiteral("lvLanguage"),
        .listAccessibleName = QStringLiteral("Languages"),
        .selectedCaption = QStringLiteral("Language Name:"),
        .removeWarning = QStringLiteral(
            "Deleting this Selected Language will destroy all its category and code files."),
        .notFoundCause = QStringLiteral("(1) language Folder not Found."),
        .created = {QStringLiteral("Folder Created"), kvn::MsgIcon::Information, QString()},
        .renamed = {QStringLiteral("Rename Done"), kvn::MsgIcon::Information,
                    QStringLiteral("Done")},
    };
    static const KindTexts category{
        .noun = QStringLiteral("Category"),
        .dialogName = QStringLiteral("frmCategory"),
        .caption = QStringLiteral("Category Wizard"),
        .heading = QStringLiteral("CATEGORY WIZARD"),
        .headingLine = QStringLiteral("This wizard allows you to rename, select and remove any "
                                      "category items found on the list"),
        .listName = QStringLiteral("lvCategory"),
        .listAccessibleName = QStringLiteral("Categories"),
        .selectedCaption = QStringLiteral("Category Name:"),
        .removeWarning =
            QStringLiteral("Deleting this Selected Category will destroy all code files in it."),
        .notFoundCause = QStringLiteral("(1) Category Folder not Found."),
        .created = {QStringLiteral("Category Created"), kvn::MsgIcon::Information, QString()},
        .renamed = {QStringLiteral("Done"), kvn::MsgIcon::None, QString()},
    };
    return kind == FolderWizard::Kind::Language ? language : category;
}

void showNotice(QWidget *parent, const Notice &notice)
{
    kvn::Prompt::message(parent, notice.text, kvn::MsgButtons::OK, notice.icon, notice.caption);
}

void showFailure(QWidget *parent, const QString &first, const QStringList &causes,
                 const QString &caption)
{
    kvn::Prompt::message(parent, WizardParts::failure(first, causes), kvn::MsgButtons::OK,
                         kvn::MsgIcon::Critical, caption);
}

// The causes a failed rename or delete lists.
QStringList renameOrDeleteCauses(const KindTexts &texts)
{
    // Listed when a rename or a remove fails. The not-found line comes first, from the kind's
    // texts, and the other two take the noun.
    return {
        texts.notFoundCause,
        QStringLiteral("(2) A %1 having the same name is found on the library.").arg(texts.noun),
        QStringLiteral("(3) Unable to Create %1 due to windows file and folder authorization.")
            .arg(texts.noun)};
}

bool isNone(const QString &selected)
{
    // The Selected label holds "None" when nothing is chosen, and an empty text counts the same.
    return selected.isEmpty() || selected == QLatin1String("None");
}

} // namespace

FolderWizard::FolderWizard(Kind kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    const KindTexts &texts = textsFor(kind);
    WizardParts::setUpDialog(this, texts.dialogName, texts.caption);

    // Controls are made in reading order, which is the order Tab follows.
    if (kind == Kind::Category) {
        // Only the category kind has a language combo. Code that uses it either checks it for null
        // or is reached only in this kind.
        m_cboLanguage = new QComboBox(this);
        m_cboLanguage->setObjectName(QStringLiteral("cboLanguage"));
        m_cboLanguage->setEditable(true);
        // Typed text is never added as an item. The starting text is a placeholder that
        // CheckSelectedLanguage rejects until a real language is shown.
        m_cboLanguage->setInsertPolicy(QComboBox::NoInsert);
        m_cboLanguage->setEditText(QStringLiteral("Language List"));
        // activated comes from the user picking an item and reloads the list; editTextChanged only
        // retitles the window.
        connect(m_cboLanguage, &QComboBox::activated, this, &FolderWizard::chooseLanguage);
        connect(m_cboLanguage, &QComboBox::editTextChanged, this, &FolderWizard::languageChanged);
    }

    m_list = new QListWidget(this);
    m_list->setObjectName(texts.listName);
    m_list->setAccessibleName(texts.listAccessibleName);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { selectFolder(item->text()); });
    if (kind == Kind::Category) {
        // Activating a category selects it as a click does; Enter in the list does so too, and
        // Enter in either input stays there rather than pressing Close (eventFilter).
        connect(m_list, &QListWidget::itemActivated, this,
                [this](QListWidgetItem *item) { selectFolder(item->text()); });
        // Close is the default button, so without this filter Enter in the list or in the combo
        // would close the dialog.
        m_list->installEventFilter(this);
        m_cboLanguage->installEventFilter(this);
    }

    auto *selectedFrame = new QGroupBox(QStringLiteral("Selected"), this);
    m_lblSelected = WizardParts::selectionLabel(selectedFrame, QStringLiteral("lblSelected"));
    auto *selectedLayout = new QFormLayout(selectedFrame);
    selectedLayout->addRow(texts.selectedCaption, m_lblSelected);
    // Only the language kind counts the categories of the selected folder.
    if (kind == Kind::Language) {
        m_lblFound = WizardParts::selectionLabel(selectedFrame, QStringLiteral("lblFound"));
        selectedLayout->addRow(QStringLiteral("Categories Found:"), m_lblFound);
    }

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *optionsLayout = new QHBoxLayout(options);
    QPushButton *cmdNew = WizardParts::button(options, "cmdNew", "New");
    QPushButton *cmdRename = WizardParts::button(options, "cmdRename", "Rename");
    QPushButton *cmdRemove = WizardParts::button(options, "cmdRemove", "Remove");
    QPushButton *lvRefresh = WizardParts::button(options, "lvRefresh", "Refresh");
    QPushButton *close = WizardParts::button(options, "lvButtons_H4", "Close");
    close->setDefault(true);
    for (QPushButton *b : {cmdNew, cmdRename, cmdRemove, lvRefresh, close})
        optionsLayout->addWidget(b);
    connect(cmdNew, &QPushButton::clicked, this, &FolderWizard::newFolder);
    connect(cmdRename, &QPushButton::clicked, this, &FolderWizard::renameFolder);
    connect(cmdRemove, &QPushButton::clicked, this, &FolderWizard::removeFolder);
    connect(lvRefresh, &QPushButton::clicked, this, &FolderWizard::refresh);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(WizardParts::header(this, texts.heading, texts.headingLine));
    if (m_cboLanguage) {
        auto *languageRow = new QFormLayout;
        languageRow->addRow(QStringLiteral("Langauge List"), m_cboLanguage);
        layout->addLayout(languageRow);
    }
    layout->addWidget(m_list);
    layout->addWidget(selectedFrame);
    layout->addWidget(options);
    // The dialog keeps the size its contents ask for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    kvn::setUpWindow(this, nullptr);
    if (m_cboLanguage) {
        // The category kind starts with only the combo filled, and fillLanguages keeps the
        // placeholder text; its list stays empty until a language is chosen. The language kind
        // lists its folders at once.
        kvn::suspendDrawing(this, true);
        fillLanguages();
        kvn::suspendDrawing(this, false);
    } else {
        fillList();
    }
}

FolderWizard::~FolderWizard() = default;

QString FolderWizard::noun() const
{
    return textsFor(m_kind).noun;
}

bool FolderWizard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter on a current item selects it, as a click would. Enter in the list or the combo
            // is then consumed, so it never reaches the default Close button; other keys go on as
            // usual.
            if (watched == m_list && m_list->currentItem())
                selectFolder(m_list->currentItem()->text());
            if (watched == m_list || watched == m_cboLanguage)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString FolderWizard::selected() const
{
    return m_lblSelected->text();
}

bool FolderWizard::changeFolder(FolderOperation operation, const QString &selected,
                                const QString &newName) const
{
    // Category operations take the language from the combo's current text, which can be typed text
    // rather than a listed item.
    if (m_kind == Kind::Language)
        return LibraryStore::languageFolder(operation, selected, newName);
    return LibraryStore::categoryFolder(m_cboLanguage->currentText(), operation, selected, newName);
}

void FolderWizard::fillList()
{
    QStringList names;
    if (m_kind == Kind::Language) {
        names = Catalogue::languages();
    } else {
        // With no language chosen, the list is left as it was, not cleared.
        const int chosen = m_cboLanguage->currentIndex();
        if (chosen < 0)
            return; // no language chosen: the click is passed over
        names = Catalogue::categories(m_cboLanguage->itemText(chosen));
    }
    // Errors are passed over: a folder that cannot be listed lists nothing.
    kvn::suspendDrawing(this, true);
    m_list->clear();
    // Each item gets the folder icon, its name as key and image number 1, as the combo items do.
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const QString &name : std::as_const(names)) {
        auto *item = new QListWidgetItem(icon, name, m_list);
        item->setData(kvn::ItemKeyRole, name);
        item->setData(kvn::ItemImageRole, 1);
    }
    kvn::suspendDrawing(this, false);
}

void FolderWizard::fillLanguages()
{
    Catalogue::fillLanguages(m_cboLanguage, {style()->standardIcon(QStyle::SP_DirIcon)});
}

void FolderWizard::reloadFolders()
{
    // The list is reloaded first; then, in the category kind, the window title is set to the
    // chosen language.
    fillList();
    if (m_cboLanguage)
        languageChanged();
}

void FolderWizard::languageChanged()
{
    const int chosen = m_cboLanguage->currentIndex();
    // With no item chosen, as when the text was only typed, the title stays as it was.
    if (chosen >= 0)
        setWindowTitle(m_cboLanguage->itemText(chosen));
}

void FolderWizard::chooseLanguage(int index)
{
    if (!m_cboLanguage)
        return;
    // The index is set only if the combo is not already there; the list is then refilled for that
    // language.
    if (index != m_cboLanguage->currentIndex())
        m_cboLanguage->setCurrentIndex(index);
    reloadFolders();
}

bool FolderWizard::CheckSelectedLanguage()
{
    if (!m_cboLanguage)
        return true;
    // The list is reloaded before the check, so every button that calls this shows the current
    // folders. Empty text and the two placeholders count as no language: "Language List" comes
    // from the constructor and "Select Language" from refresh.
    reloadFolders();
    const QString text = m_cboLanguage->currentText();
    return !text.isEmpty() && text != QLatin1String("Language List") &&
           text != QLatin1String("Select Language");
}

void FolderWizard::clearSelection()
{
    m_lblSelected->setText(QStringLiteral("None"));
    if (m_lblFound)
        m_lblFound->setText(QStringLiteral("None"));
}

void FolderWizard::selectFolder(const QString &name)
{
    m_lblSelected->setText(name.isEmpty() ? QStringLiteral("None") : name);
    if (m_lblFound) {
        // A language with three category folders shows "3". None, or a folder that cannot be
        // listed, shows "None".
        const qsizetype found = Catalogue::categories(name).size();
        m_lblFound->setText(found > 0 ? QString::number(found) : QStringLiteral("None"));
    }
}

void FolderWizard::refusedWithoutLanguage()
{
    kvn::Prompt::message(this, QStringLiteral("Please Select a Language category first."),
                         kvn::MsgButtons::OK, kvn::MsgIcon::Critical,
                         QStringLiteral("No Selected Language"));
    // Reached only in the category kind, where CheckSelectedLanguage can fail, so the combo
    // exists.
    m_cboLanguage->setFocus();
}

void FolderWizard::refusedName()
{
    kvn::Prompt::message(this, NameCheck::rejectionText(noun()), kvn::MsgButtons::OK,
                         kvn::MsgIcon::Critical, QStringLiteral("No Filename Found."));
}

void FolderWizard::refresh()
{
    if (m_cboLanguage) {
        {
            // Blocked so that clearing and retyping the combo does not retitle the window. "Select
            // Language" stays as the shown text through the refill, and the list is then emptied
            // by hand.
            const QSignalBlocker blocker(m_cboLanguage);
            m_cboLanguage->clear();
            m_cboLanguage->setEditText(QStringLiteral("Select Language"));
            fillLanguages();
        }
        m_list->clear();
    } else {
        fillList();
    }
    clearSelection();
}

void FolderWizard::newFolder()
{
    if (!CheckSelectedLanguage()) {
        refusedWithoutLanguage();
        return;
    }
    // The selection is reset to "None" before the prompt, whatever follows.
    m_lblSelected->setText(QStringLiteral("None"));
    const QString name = kvn::Prompt::input(
        this,
        QStringLiteral("Type a New %1 Name.\n\nMake sure that the new %1 name is not yet on the "
                       "Library.")
            .arg(noun()),
        QStringLiteral("Create NEW %1").arg(noun()), QStringLiteral("User Defined"));
    // The name is checked before the emptiness test. Whether an empty answer is refused or quietly
    // ignored therefore depends on NameCheck::isValid.
    if (!NameCheck::isValid(name)) {
        refusedName();
        return;
    }
    if (name.isEmpty())
        return;
    // Creating has no existing folder, so the old name is passed empty. On success the list is
    // reloaded to show the new folder.
    if (changeFolder(FolderOperation::Create, QString(), name)) {
        showNotice(this, textsFor(m_kind).created);
        reloadFolders();
        return;
    }
    // A failed create lists only two causes, since there is no existing folder to be missing.
    showFailure(
        this, QStringLiteral("Sorry Unable to Add New %1.").arg(noun()),
        {QStringLiteral("(1) A %1 having the same name is found on the library.").arg(noun()),
         QStringLiteral("(2) Unable to Create %1 due to windows file and folder authorization.")
             .arg(noun())},
        QStringLiteral("%1 Creation Error.").arg(noun()));
}

void FolderWizard::renameFolder()
{
    if (!CheckSelectedLanguage()) {
        refusedWithoutLanguage();
        return;
    }
    // The old name is the Selected label's text, not the list's current item, so it is whatever
    // was last clicked or entered.
    const QString old = m_lblSelected->text();
    if (isNone(old)) {
        kvn::Prompt::message(this,
                             QStringLiteral("Please Select the %1 you want to rename.").arg(noun()),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Exclamation,
                             QStringLiteral("No Selected %1").arg(noun()));
        return;
    }
    // The prompt starts with the old name filled in.
    const QString name = kvn::Prompt::input(
        this, QStringLiteral("Type a NEW Name for [ ") + old + QStringLiteral(" ]"),
        QStringLiteral("Rename: ") + old, old);
    if (!NameCheck::isValid(name)) {
        refusedName();
        return;
    }
    // An empty answer changes nothing, but the selection is still cleared below.
    if (!name.isEmpty()) {
        if (changeFolder(FolderOperation::Rename, old, name)) {
            showNotice(this, textsFor(m_kind).renamed);
            // An open browser shows the tree of the language in its box: a renamed language
            // becomes the box's new text, a renamed category has the box's text set again; either
            // rebuilds its tree.
            const QString shownBefore = m_cboLanguage ? m_cboLanguage->currentText() : old;
            // In the language kind the browser's text becomes the new name. A browser showing
            // "pascal" matches a rename of Pascal to "Delphi", since case is ignored, and is set
            // to "Delphi". In the category kind the text stays the combo's text.
            const QString shownAfter = m_cboLanguage ? shownBefore : name;
            MdiMain *browser = MdiMain::openInstance();
            if (browser && browser->languageBox()->currentText().compare(shownBefore,
                                                                         Qt::CaseInsensitive) == 0)
                browser->setLanguageText(shownAfter);
            reloadFolders();
        } else {
            showFailure(this, QStringLiteral("Sorry Unable to Rename %1.").arg(noun()),
                        renameOrDeleteCauses(textsFor(m_kind)),
                        QStringLiteral("%1 Rename Error.").arg(noun()));
        }
    }
    // Every answer that passed NameCheck ends here, whatever the outcome, so the selection is back
    // at "None".
    clearSelection();
}

void FolderWizard::removeFolder()
{
    // Neither the language box nor the selection is checked: with nothing selected the folder
    // "None" is tried, which fails with the delete box unless there is one.
    if (kvn::Prompt::message(
            this, textsFor(m_kind).removeWarning + QStringLiteral("\nAre you sure?"),
            kvn::MsgButtons::YesNo, kvn::MsgIcon::Question, QStringLiteral("Confirm Delete"),
            kvn::MsgDefault::Button2) != kvn::MsgResult::Yes)
        return;
    if (changeFolder(FolderOperation::Remove, m_lblSelected->text(), QString())) {
        kvn::Prompt::message(this, QStringLiteral("%1 Deleted").arg(noun()), kvn::MsgButtons::OK,
                             kvn::MsgIcon::Information, QStringLiteral("Done"));
        // Cleared by hand because fillList leaves the list untouched when no language index is
        // chosen. Without this, the deleted entry would stay shown.
        m_list->clear();
        reloadFolders();
        clearSelection();
        return;
    }
    // A failed remove lists the same three causes as a failed rename.
    showFailure(this, QStringLiteral("Sorry Unable to DELETE %1.").arg(noun()),
                renameOrDeleteCauses(textsFor(m_kind)),
                QStringLiteral("%1 Delete Error.").arg(noun()));
}

} // namespace codelibrary
