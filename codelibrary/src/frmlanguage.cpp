/*
 * Builds and drives the Language Wizard dialog: a list of the folders directly below the library
 * root, labels for the chosen language and its category count, and New, Rename, Remove, Refresh
 * and Close buttons. Clicking an item fills both labels; each change prompts the user through
 * kvn::Prompt, checks the name with NameCheck, passes the operation to
 * LibraryStore::languageFolder and reloads the list from disk on success. The name label is the
 * state Rename and Remove read, and "None" there means nothing is chosen. A rename also moves the
 * main window's language box to the new name when it showed the old one.
 */
#include "frmlanguage.h"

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
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace codelibrary {

namespace {

// Causes listed under both the Rename and the Delete failure messages, built once on the first
// call; New lists its own two causes.
const QStringList &renameOrDeleteCauses()
{
    static const QStringList causes = {
        QStringLiteral("(1) language Folder not Found."),
        QStringLiteral("(2) A Language having the same name is found on the library."),
        QStringLiteral(
            "(3) Unable to Create Language due to windows file and folder authorization."),
    };
    return causes;
}

} // namespace

// Builds the widgets, wires the buttons and fills the list from disk at once, since languages need
// no prior choice.
FrmLanguage::FrmLanguage(QWidget *parent) : QDialog(parent)
{
    WizardParts::setUpDialog(this, QStringLiteral("frmLanguage"),
                             QStringLiteral("Language Wizard"));

    m_lvLanguage = new QListWidget(this);
    m_lvLanguage->setObjectName(QStringLiteral("lvLanguage"));
    m_lvLanguage->setAccessibleName(QStringLiteral("Languages"));
    // Only a click selects a language; the selection label changes nowhere else but the resets
    // below.
    connect(m_lvLanguage, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { selectLanguage(item->text()); });

    auto *selectedFrame = new QGroupBox(QStringLiteral("Selected"), this);
    m_lblSelected = WizardParts::selectionLabel(selectedFrame, QStringLiteral("lblSelected"));
    m_lblFound = WizardParts::selectionLabel(selectedFrame, QStringLiteral("lblFound"));
    auto *selectedLayout = new QFormLayout(selectedFrame);
    selectedLayout->addRow(QStringLiteral("Language Name:"), m_lblSelected);
    selectedLayout->addRow(QStringLiteral("Categories Found:"), m_lblFound);

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *optionsLayout = new QHBoxLayout(options);
    QPushButton *cmdNew = WizardParts::button(options, "cmdNew", "New");
    QPushButton *cmdRename = WizardParts::button(options, "cmdRename", "Rename");
    QPushButton *cmdRemove = WizardParts::button(options, "cmdRemove", "Remove");
    QPushButton *lvRefresh = WizardParts::button(options, "lvRefresh", "Refresh");
    QPushButton *close = WizardParts::button(options, "lvButtons_H4", "Close");
    // As the default button, Close is what Enter presses when focus is not on another button.
    close->setDefault(true);
    for (QPushButton *b : {cmdNew, cmdRename, cmdRemove, lvRefresh, close})
        optionsLayout->addWidget(b);
    connect(cmdNew, &QPushButton::clicked, this, &FrmLanguage::newLanguage);
    connect(cmdRename, &QPushButton::clicked, this, &FrmLanguage::renameLanguage);
    connect(cmdRemove, &QPushButton::clicked, this, &FrmLanguage::removeLanguage);
    connect(lvRefresh, &QPushButton::clicked, this, &FrmLanguage::refresh);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(WizardParts::header(
        this, QStringLiteral("LANGUAGE WIZARD"),
        QStringLiteral("This wizard allows you to rename, select and remove any language items "
                       "found on the list")));
    layout->addWidget(m_lvLanguage);
    layout->addWidget(selectedFrame);
    layout->addWidget(options);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    kvn::setUpWindow(this, nullptr);
    fillList();
}

FrmLanguage::~FrmLanguage() = default;

QString FrmLanguage::selected() const
{
    return m_lblSelected->text();
}

void FrmLanguage::fillList()
{
    // Drawing is suspended while the list is cleared and refilled so it redraws once; the last
    // call turns drawing back on.
    kvn::suspendDrawing(this, true);
    m_lvLanguage->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    // Errors are passed over: an unreadable root lists nothing.
    for (const QString &language : LibraryStore::GetDirectories(LibraryStore::root())) {
        auto *item = new QListWidgetItem(icon, language, m_lvLanguage);
        // Each item keeps its name under the key role and image index 1 under the image role, for
        // code that reads items by these roles.
        item->setData(kvn::ItemKeyRole, language);
        item->setData(kvn::ItemImageRole, 1);
    }
    kvn::suspendDrawing(this, false);
}

void FrmLanguage::clearSelection()
{
    // Both labels return to "None", the text that Rename reads as nothing chosen.
    m_lblSelected->setText(QStringLiteral("None"));
    m_lblFound->setText(QStringLiteral("None"));
}

void FrmLanguage::selectLanguage(const QString &name)
{
    m_lblSelected->setText(name.isEmpty() ? QStringLiteral("None") : name);
    // The count is the number of subfolders in the language's folder below root, and an empty path
    // counts 0; e.g. three subfolders show "3", none shows "None".
    const QString folder = LibraryStore::pathBelowRoot({name});
    const qsizetype found = folder.isEmpty() ? 0 : LibraryStore::GetDirectories(folder).size();
    m_lblFound->setText(found > 0 ? QString::number(found) : QStringLiteral("None"));
}

void FrmLanguage::refresh()
{
    // The list is rebuilt from disk before the labels reset, so no stale name stays selected.
    fillList();
    clearSelection();
}

void FrmLanguage::newLanguage()
{
    // Only the name label is cleared here; the count label keeps its previous value until the next
    // click or reset.
    m_lblSelected->setText(QStringLiteral("None"));
    const QString name = kvn::Prompt::input(
        this,
        QStringLiteral("Type a New Language Name.\n\nMake sure that the new Language name is not "
                       "yet on the Library."),
        QStringLiteral("Create NEW Language"), QStringLiteral("User Defined"));
    if (!NameCheck::isValid(name)) {
        kvn::Prompt::message(this, NameCheck::rejectionText(QStringLiteral("Language")),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Critical,
                             QStringLiteral("No Filename Found."));
        return;
    }
    if (name.isEmpty())
        return;
    // Create takes no old name; on success only the list is refilled, the labels stay as they are.
    if (LibraryStore::languageFolder(FolderOperation::Create, QString(), name)) {
        kvn::Prompt::message(this, QStringLiteral("Folder Created"), kvn::MsgButtons::OK,
                             kvn::MsgIcon::Information);
        fillList();
        return;
    }
    kvn::Prompt::message(
        this,
        WizardParts::failure(
            QStringLiteral("Sorry Unable to Add New Language."),
            {QStringLiteral("(1) A Language having the same name is found on the library."),
             QStringLiteral("(2) Unable to Create Language due to windows file and folder "
                            "authorization.")}),
        kvn::MsgButtons::OK, kvn::MsgIcon::Critical, QStringLiteral("Language Creation Error."));
}

void FrmLanguage::renameLanguage()
{
    // The label text is the rename source; empty or "None" means no language was clicked since the
    // last reset.
    const QString old = m_lblSelected->text();
    if (old.isEmpty() || old == QLatin1String("None")) {
        kvn::Prompt::message(this, QStringLiteral("Please Select the Language you want to rename."),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Exclamation,
                             QStringLiteral("No Selected Language"));
        return;
    }
    const QString name = kvn::Prompt::input(
        this, QStringLiteral("Type a NEW Name for [ ") + old + QStringLiteral(" ]"),
        QStringLiteral("Rename: ") + old, old);
    if (!NameCheck::isValid(name)) {
        kvn::Prompt::message(this, NameCheck::rejectionText(QStringLiteral("Language")),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Critical,
                             QStringLiteral("No Filename Found."));
        return;
    }
    // An empty answer clears the selection without calling the store.
    if (name.isEmpty()) {
        clearSelection();
        return;
    }
    if (LibraryStore::languageFolder(FolderOperation::Rename, old, name)) {
        kvn::Prompt::message(this, QStringLiteral("Rename Done"), kvn::MsgButtons::OK,
                             kvn::MsgIcon::Information, QStringLiteral("Done"));
        MdiMain *browser = MdiMain::openInstance();
        // The main window's box is compared with the old name ignoring case; on a match it is set
        // to the new name so it follows the rename.
        if (browser && browser->languageBox()->currentText().compare(old, Qt::CaseInsensitive) == 0)
            browser->setLanguageText(name);
        fillList();
    } else {
        kvn::Prompt::message(
            this,
            WizardParts::failure(QStringLiteral("Sorry Unable to Rename Language."),
                                 renameOrDeleteCauses()),
            kvn::MsgButtons::OK, kvn::MsgIcon::Critical, QStringLiteral("Language Rename Error."));
    }
    // Runs after both success and failure, so the old name cannot be reused.
    clearSelection();
}

void FrmLanguage::removeLanguage()
{
    // Button2 (No) is the default, so Enter on the prompt cancels; any answer but Yes returns
    // before anything is touched.
    if (kvn::Prompt::message(this,
                             QStringLiteral("Deleting this Selected Language will destroy all its "
                                            "category and code files.\nAre you sure?"),
                             kvn::MsgButtons::YesNo, kvn::MsgIcon::Question,
                             QStringLiteral("Confirm Delete"),
                             kvn::MsgDefault::Button2) != kvn::MsgResult::Yes)
        return;
    // The label text is passed as it stands; on success refresh rebuilds the list and resets both
    // labels.
    if (LibraryStore::languageFolder(FolderOperation::Remove, m_lblSelected->text(), QString())) {
        kvn::Prompt::message(this, QStringLiteral("Language Deleted"), kvn::MsgButtons::OK,
                             kvn::MsgIcon::Information, QStringLiteral("Done"));
        refresh();
        return;
    }
    kvn::Prompt::message(this,
                         WizardParts::failure(QStringLiteral("Sorry Unable to DELETE Language."),
                                              renameOrDeleteCauses()),
                         kvn::MsgButtons::OK, kvn::MsgIcon::Critical,
                         QStringLiteral("Language Delete Error."));
}

} // namespace codelibrary
