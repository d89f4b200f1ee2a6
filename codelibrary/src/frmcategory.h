#pragma once

#include "folderwizard.h"

namespace codelibrary {

/** frmCategory, "Category Wizard": the folder wizard over the categories of one language. */
class FrmCategory : public FolderWizard
{
public:
    explicit FrmCategory(QWidget *parent = nullptr) : FolderWizard(Kind::Category, parent) {}

    QListWidget *categoryList() const { return folderList(); }
    void selectCategory(const QString &name) { selectFolder(name); }
};

} // namespace codelibrary
