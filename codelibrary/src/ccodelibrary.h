#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace codelibrary {

/**
 * KvnCodeLibrary.cCodeLibrary: the code snippet library as the host drives it. The host names
 * the library folder (DataPath) and the languages folder (LanguagePath), opens the browser, the
 * language and category managers and the save dialog, and can have the catalogue placed into a
 * QComboBox and a QTreeWidget of its own, or read it as lists.
 *
 * The two paths are library-wide: the last value given to any instance is the one every window
 * uses.
 */
class cCodeLibrary : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString DataPath READ DataPath WRITE setDataPath)
    Q_PROPERTY(QString LanguagePath READ LanguagePath WRITE setLanguagePath)

public:
    explicit cCodeLibrary(QObject *parent = nullptr);
    ~cCodeLibrary() override;

    /** Clears the items of @p cboLanguage (a QComboBox) and adds one per language; then expands
     *  the first item of @p tvLibrary (a QTreeWidget). Anything else is passed over. */
    Q_INVOKABLE void GetLanguages(QObject *cboLanguage, QObject *tvLibrary);
    /** Shows the library browser modally. */
    Q_INVOKABLE void BrowseLibrary();
    /** Shows the category manager modally. */
    Q_INVOKABLE void CategoryWizard();
    /** Shows the language manager modally. */
    Q_INVOKABLE void LanguageWizard();
    /** The library root: the folder given, then "DATA/". */
    QString DataPath() const;
    void setDataPath(const QString &folder);
    /** Fills @p tvLibrary (a QTreeWidget) with the root item, the categories of
     *  @p LanguageName and their snippets, and expands the first item. A language without a
     *  folder gives the root item alone. */
    Q_INVOKABLE void GetCategories(const QString &LanguageName, QObject *tvLibrary);
    /** Adds the snippets of a category below its item in @p tvLibrary. */
    Q_INVOKABLE void GetFiles(const QString &LanguageName, const QString &Category,
                              QObject *tvLibrary);
    /** Offers the save dialog for @p TempFile, then deletes @p TempFile whether it was saved or
     *  not, unless storing it failed: then it is kept, holding the only copy of the code. */
    Q_INVOKABLE void SaveCode(const QString &TempFile);
    /** The languages folder, as stored. */
    QString LanguagePath() const;
    void setLanguagePath(const QString &folder);

    /** The catalogue for hosts without controls of their own: the languages, in listing
     *  order. */
    Q_INVOKABLE QStringList Languages() const;
    /** The categories of @p language; empty when it has none or no folder. */
    Q_INVOKABLE QStringList Categories(const QString &language) const;
    /** The snippet file names of a category. */
    Q_INVOKABLE QStringList Snippets(const QString &language, const QString &category) const;
};

} // namespace codelibrary
