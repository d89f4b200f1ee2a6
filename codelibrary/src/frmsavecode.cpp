/*
 * Lets the user pick a category folder of the snippet library and a file name, then copies the
 * code file given through setCodeFile there. The constructor fills the left tree once from
 * Catalogue with a root item, the languages and their categories. A click on a tree item, through
 * clickItem, lists that folder's files on the right and puts its path below the root into the
 * label, which location() returns. A click on a listed file copies its name into the name field.
 * save() checks the name and the place, builds the target with LibraryStore::pathBelowRoot and
 * copies; saveFailed tells the caller afterwards whether the copy failed.
 */
#include "frmsavecode.h"

#include "catalogue.h"
#include "librarystore.h"
#include "namecheck.h"
#include "wizardparts.h"

#include "kvnitemroles.h"
#include "kvnprompt.h"
#include "kvnutility.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace codelibrary {

FrmSaveCode::FrmSaveCode(QWidget *parent) : QDialog(parent)
{
    WizardParts::setUpDialog(this, QStringLiteral("frmSaveCode"),
                             QStringLiteral("Save Code File As..."));

    auto *saveIn = new QGroupBox(QStringLiteral("Save IN"), this);
    m_tvLibrary = new QTreeWidget(saveIn);
    m_tvLibrary->setObjectName(QStringLiteral("tvLibrary"));
    m_tvLibrary->setHeaderHidden(true);
    m_tvLibrary->setAccessibleName(QStringLiteral("Save IN"));
    (new QVBoxLayout(saveIn))->addWidget(m_tvLibrary);
    connect(m_tvLibrary, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { clickItem(item); });

    m_lvFiles = new QTreeWidget(this);
    m_lvFiles->setObjectName(QStringLiteral("lvFiles"));
    m_lvFiles->setHeaderLabels({QStringLiteral("Code Files")});
    m_lvFiles->setRootIsDecorated(false);
    m_lvFiles->setAccessibleName(QStringLiteral("Code Files"));
    connect(m_lvFiles, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { m_txtName->setText(item->text(0)); });

    m_txtName = new QLineEdit(this);
    m_txtName->setObjectName(QStringLiteral("txtName"));
    m_lblpath = new QLabel(this);
    m_lblpath->setObjectName(QStringLiteral("lblpath"));

    auto *lvSave = new QPushButton(QStringLiteral("Save"), this);
    lvSave->setObjectName(QStringLiteral("lvSave"));
    // Neither button takes the default role on focus, so tabbing to Cancel does not take Enter
    // away from Save.
    lvSave->setAutoDefault(false);
    lvSave->setDefault(true); // Enter in the name field saves
    auto *lvCancel = new QPushButton(QStringLiteral("Cancel"), this);
    lvCancel->setObjectName(QStringLiteral("lvCancel"));
    lvCancel->setAutoDefault(false);
    connect(lvSave, &QPushButton::clicked, this, &FrmSaveCode::save);
    connect(lvCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *lists = new QHBoxLayout;
    lists->addWidget(saveIn);
    lists->addWidget(m_lvFiles);
    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = new QLabel(QStringLiteral("File Name:"), this);
    nameLabel->setBuddy(m_txtName);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_txtName, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_lblpath, 1);
    buttons->addWidget(lvSave);
    buttons->addWidget(lvCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        WizardParts::header(this, QStringLiteral("Save Code File Wizard"), QString()));
    layout->addLayout(lists);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    // The dialog takes the size its contents ask for, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    kvn::setUpWindow(this, nullptr);
    // Drawing is held off while the tree fills; then the root item is opened so its languages show
    // at once.
    kvn::suspendDrawing(this, true);
    fillTree();
    kvn::suspendDrawing(this, false);
    if (m_tvLibrary->topLevelItemCount() > 0)
        m_tvLibrary->topLevelItem(0)->setExpanded(true);
}

FrmSaveCode::~FrmSaveCode() = default;

void FrmSaveCode::setCodeFile(const QString &path)
{
    m_codeFile = path;
}

QString FrmSaveCode::location() const
{
    return m_lblpath->text();
}

void FrmSaveCode::fillTree()
{
    const Catalogue::Images images = {style()->standardIcon(QStyle::SP_DirIcon),
                                      style()->standardIcon(QStyle::SP_DirHomeIcon),
                                      style()->standardIcon(QStyle::SP_DirOpenIcon)};
    m_tvLibrary->clear();
    QTreeWidgetItem *root =
        Catalogue::makeItem(QStringLiteral("root"), QStringLiteral("Console Root"), 2, {}, images);
    // clickItem later joins these items' texts into a folder path below the library root.
    for (const QString &language : Catalogue::languages()) {
        QTreeWidgetItem *languageItem = Catalogue::makeItem(language, language, 1, {}, images);
        for (const QString &category : Catalogue::categories(language))
            languageItem->addChild(
                Catalogue::makeItem(language + category, category, 3, {}, images));
        root->addChild(languageItem);
    }
    m_tvLibrary->addTopLevelItem(root);
}

void FrmSaveCode::clickItem(QTreeWidgetItem *item)
{
    // A click with no item is ignored.
    if (!item)
        return;
    // The marker holds the clicked item's parent text with a leading "/". A language item gives
    // "/Console Root", which save() refuses. A click on the root item, which has no parent, leaves
    // the marker as it was.
    if (item->parent())
        m_parentMarker = QLatin1Char('/') + item->parent()->text(0);
    QStringList parts;
    // Collects texts from the clicked item up to, but not including, the root item. Clicking
    // category "Sorting" under language "C++" gives parts ["C++", "Sorting"] and path
    // "/C++/Sorting"; the root item alone gives no parts and an empty path.
    for (QTreeWidgetItem *i = item; i->parent(); i = i->parent())
        parts.prepend(i->text(0));
    const QString path =
        parts.isEmpty() ? QString() : QLatin1Char('/') + parts.join(QLatin1Char('/'));

    m_lvFiles->clear();
    // The root item lists the files lying directly in the library root. Any other item lists the
    // folder its parts name, or nothing when pathBelowRoot refuses them and the folder comes back
    // empty.
    const QString folder =
        parts.isEmpty() ? LibraryStore::root() : LibraryStore::pathBelowRoot(parts);
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    QList<QTreeWidgetItem *> files;
    for (const QString &file : LibraryStore::GetFiles(folder)) {
        auto *entry = new QTreeWidgetItem({file});
        entry->setIcon(0, icon);
        entry->setData(0, kvn::ItemImageRole, 4);
        files.append(entry);
    }
    // The label is set last, so location() names the folder whose files are shown.
    m_lvFiles->addTopLevelItems(files);
    m_lblpath->setText(path);
}

void FrmSaveCode::save()
{
    const QString name = m_txtName->text();
    // Checks run in order: empty name, name NameCheck rejects, no place chosen, a language chosen
    // instead of a category, then a target pathBelowRoot refuses.
    if (name.isEmpty()) {
        kvn::Prompt::message(this, QStringLiteral("Please Type a Valid Name."), kvn::MsgButtons::OK,
                             kvn::MsgIcon::Critical, QStringLiteral("No Filename Found."));
        return;
    }
    if (!NameCheck::isValid(name)) {
        kvn::Prompt::message(this, NameCheck::rejectionText(QStringLiteral("File")),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Critical,
                             QStringLiteral("No Filename Found."));
        return;
    }
    // An empty label means no tree item below the root has been clicked yet.
    const QString place = m_lblpath->text();
    const QString unableToSave = QStringLiteral("Unable to Save");
    if (place.isEmpty()) {
        kvn::Prompt::message(
            this,
            QStringLiteral("Please select a Location wherein the new code file will be saved."),
            kvn::MsgButtons::OK, kvn::MsgIcon::Information, unableToSave);
        return;
    }
    // "/Console Root" means the last clicked item that had a parent was a language, not a
    // category.
    if (m_parentMarker == QLatin1String("/Console Root")) {
        kvn::Prompt::message(
            this,
            QStringLiteral(
                "Please select a Folder Location wherein the new code file will be saved."),
            kvn::MsgButtons::OK, kvn::MsgIcon::Information, unableToSave);
        return;
    }
    // The label's leading "/" is dropped before splitting: "/C++/Sorting" with name "quick.cpp"
    // becomes ["C++", "Sorting", "quick.cpp"]. pathBelowRoot checks these parts again and returns
    // empty for an unsafe part or a link leading out of the root.
    const QStringList parts = place.mid(1).split(QLatin1Char('/')) + QStringList{name};
    const QString target = LibraryStore::pathBelowRoot(parts);
    if (target.isEmpty()) {
        // Only a folder changed behind the dialog's back can lead here.
        kvn::Prompt::message(
            this,
            QStringLiteral(
                "Please select a Folder Location wherein the new code file will be saved."),
            kvn::MsgButtons::OK, kvn::MsgIcon::Information, unableToSave);
        return;
    }
    // With no existing target the copy goes ahead. Otherwise only a Yes to the question lets it go
    // ahead, and the second button is the default.
    bool copy = true;
    if (QFileInfo::exists(target)) {
        copy = kvn::Prompt::message(this,
                                    QStringLiteral("The File '") + name +
                                        QStringLiteral("' Already Exists in the library.\n"
                                                       "Replace Existing file?"),
                                    kvn::MsgButtons::YesNo, kvn::MsgIcon::Question,
                                    QStringLiteral("File Found"),
                                    kvn::MsgDefault::Button2) == kvn::MsgResult::Yes;
    }
    QString error;
    // Short-circuit: when the user declines the replacement, no copy is tried and the save does
    // not count as failed.
    m_saveFailed = copy && !LibraryStore::copyIntoLibrary(m_codeFile, target, &error);
    if (m_saveFailed)
        kvn::Prompt::message(
            this, QStringLiteral("Cannot save the code file as %1: %2").arg(target, error),
            kvn::MsgButtons::OK, kvn::MsgIcon::Critical, unableToSave);
    // The dialog is accepted in every case that gets this far (copied, declined or failed);
    // callers tell these apart through saveFailed.
    accept();
}

} // namespace codelibrary
