/*
 * Exposes the snippet library to the host as one QObject with invokable methods and two
 * properties. Each call is a thin step to a shared part. Catalogue reads the folders and fills
 * controls, and the two paths go to LibraryStore's static settings. The browser, the wizards and
 * the save dialog are built on the stack and run modally, so each call returns only once its
 * window is closed.
 */
#include "ccodelibrary.h"

#include "catalogue.h"
#include "codelibrarylogging.h"
#include "folderwizard.h"
#include "frmsavecode.h"
#include "librarystore.h"
#include "mdimain.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

namespace codelibrary {

cCodeLibrary::cCodeLibrary(QObject *parent) : QObject(parent) {}

cCodeLibrary::~cCodeLibrary() = default;

void cCodeLibrary::GetLanguages(QObject *cboLanguage, QObject *tvLibrary)
{
    // Every error is passed over: an unreadable root gives an empty combo.
    Catalogue::fillLanguages(qobject_cast<QComboBox *>(cboLanguage));
    // A tree that is not a QTreeWidget, or that has no items, is left alone.
    auto *tree = qobject_cast<QTreeWidget *>(tvLibrary);
    if (tree && tree->topLevelItemCount() > 0)
        tree->topLevelItem(0)->setExpanded(true);
}

void cCodeLibrary::BrowseLibrary()
{
    MdiMain window;
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
}

void cCodeLibrary::CategoryWizard()
{
    FolderWizard window(FolderWizard::Kind::Category);
    window.exec();
}

void cCodeLibrary::LanguageWizard()
{
    FolderWizard window(FolderWizard::Kind::Language);
    window.exec();
}

QString cCodeLibrary::DataPath() const
{
    return LibraryStore::dataPath();
}

void cCodeLibrary::setDataPath(const QString &folder)
{
    LibraryStore::setDataPath(folder);
}

void cCodeLibrary::GetCategories(const QString &LanguageName, QObject *tvLibrary)
{
    auto *tree = qobject_cast<QTreeWidget *>(tvLibrary);
    // Without a tree, the method returns before any categories are read. A language whose
    // categories cannot be listed still gets the root item alone.
    if (!tree)
        return;
    Catalogue::fillTree(tree, LanguageName, Catalogue::categories(LanguageName));
}

void cCodeLibrary::GetFiles(const QString &LanguageName, const QString &Category,
                            QObject *tvLibrary)
{
    // An object that is not a tree casts to null; no category item is then found, and nothing is
    // added.
    Catalogue::addSnippets(qobject_cast<QTreeWidget *>(tvLibrary), LanguageName, Category);
}

void cCodeLibrary::SaveCode(const QString &TempFile)
{
    bool failed = false;
    {
        FrmSaveCode dialog;
        dialog.setCodeFile(TempFile);
        dialog.exec();
        failed = dialog.saveFailed();
    }
    // The caller's file goes once it is stored or the user chose not to store it; a store that
    // failed keeps it, since it then holds the only copy of the code.
    if (failed) {
        qCWarning(lcCodeLibrary, "the code was not stored; the caller's file %s is kept",
                  qUtf8Printable(TempFile));
        return;
    }
    // A file that is already gone, or an empty name, is not an error. A remove that fails only
    // leaves a warning.
    if (!TempFile.isEmpty() && QFileInfo::exists(TempFile) && !QFile::remove(TempFile))
        qCWarning(lcCodeLibrary, "the caller's file %s was not removed", qUtf8Printable(TempFile));
}

QString cCodeLibrary::LanguagePath() const
{
    return LibraryStore::languagePath();
}

void cCodeLibrary::setLanguagePath(const QString &folder)
{
    LibraryStore::setLanguagePath(folder);
}

QStringList cCodeLibrary::Languages() const
{
    return Catalogue::languages();
}

QStringList cCodeLibrary::Categories(const QString &language) const
{
    return Catalogue::categories(language);
}

QStringList cCodeLibrary::Snippets(const QString &language, const QString &category) const
{
    return Catalogue::snippets(language, category);
}

} // namespace codelibrary
