#pragma once

#include "folderwizard.h"

namespace codelibrary {

/** frmLanguage, "Language Wizard": the folder wizard over the languages of the library. */
class FrmLanguage : public FolderWizard
{
public:
    explicit FrmLanguage(QWidget *parent = nullptr) : FolderWizard(Kind::Language, parent) {}

    QListWidget *languageList() const { return folderList(); }
    void selectLanguage(const QString &name) { selectFolder(name); }
};

} // namespace codelibrary
