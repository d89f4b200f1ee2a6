/*
 * Checks FolderWizard of both kinds, Language and Category, as a user or an accessibility tool
 * sees it: object name, caption, frame flags, tab order, named controls with their accessible
 * names, and every shown text. Named controls and texts are compared as sorted lists, so only the
 * sets count, not where the layout puts them. A second test checks that Enter in the category list
 * selects a row and that Enter there or in the language box leaves the window open. Each test
 * builds its own temporary library holding Java/Io.
 */
#include "libraryfixture.h"

#include "folderwizard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace codelibrary;
using namespace Qt::StringLiterals;

namespace {

// The object names of the controls that Tab reaches, in the order it reaches them.
QStringList tabOrder(QWidget *window)
{
    QStringList names;
    // Follows the focus chain from the window round to itself, keeping widgets Tab can reach; a
    // widget with a focus proxy is skipped so the proxy is not counted twice, and isVisibleTo
    // works before the window is shown.
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(window))
            names << w->objectName();
    }
    return names;
}

// "objectName:accessibleName" of every named control, sorted.
QStringList namedControls(QWidget *window)
{
    QStringList names;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        // Names starting with "qt_" belong to Qt's own inner widgets.
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"_s))
            names << w->objectName() + u':' + w->accessibleName();
    }
    names.sort();
    return names;
}

// Every text the window shows outside its lists: labels, frame titles and buttons, sorted.
QStringList shownTexts(QWidget *window)
{
    QStringList texts;
    for (const QLabel *label : window->findChildren<QLabel *>())
        texts << label->text();
    for (const QGroupBox *frame : window->findChildren<QGroupBox *>())
        texts << frame->title();
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        texts << button->text();
    texts.sort();
    return texts;
}

} // namespace

class TestFolderWizard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowAsSeenFromOutside_data();
    void windowAsSeenFromOutside();
    void enterSelectsCategoryAndKeepsWindowOpen();
};

void TestFolderWizard::windowAsSeenFromOutside_data()
{
    QTest::addColumn<FolderWizard::Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("tabOrder");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("texts");

    // The five buttons follow the list in tab order for both kinds.
    const QStringList buttons = {u"cmdNew"_s, u"cmdRename"_s, u"cmdRemove"_s, u"lvRefresh"_s,
                                 u"lvButtons_H4"_s};
    const QStringList buttonTexts = {u"New"_s,   u"Rename"_s,   u"Remove"_s, u"Refresh"_s,
                                     u"Close"_s, u"Selected"_s, u"Options"_s};
    // The Language kind shows "None" twice: once for the selection and once for the categories
    // found.
    QStringList texts =
        buttonTexts +
        QStringList{
            u"LANGUAGE WIZARD"_s,
            u"This wizard allows you to rename, select and remove any language items found on the "
            "list"_s,
            u"Language Name:"_s,
            u"None"_s,
            u"Categories Found:"_s,
            u"None"_s};
    texts.sort();
    // Only the two lists carry an accessible name; every other named control has an empty one.
    QTest::newRow("language") << FolderWizard::Kind::Language << u"frmLanguage"_s
                              << u"Language Wizard"_s << QStringList{u"lvLanguage"_s} + buttons
                              << QStringList{u"cmdNew:"_s,
                                             u"cmdRemove:"_s,
                                             u"cmdRename:"_s,
                                             u"lblFound:"_s,
                                             u"lblSelected:"_s,
                                             u"lvButtons_H4:"_s,
                                             u"lvLanguage:Languages"_s,
                                             u"lvRefresh:"_s}
                              << texts;

    texts =
        buttonTexts +
        QStringList{
            u"CATEGORY WIZARD"_s,
            u"This wizard allows you to rename, select and remove any category items found on the "
            "list"_s,
            u"Langauge List"_s, u"Category Name:"_s, u"None"_s};
    texts.sort();
    // The Category kind puts the language box ahead of its list in tab order and has no lblFound.
    QTest::newRow("category") << FolderWizard::Kind::Category << u"frmCategory"_s
                              << u"Category Wizard"_s
                              << QStringList{u"cboLanguage"_s, u"lvCategory"_s} + buttons
                              << QStringList{u"cboLanguage:"_s,
                                             u"cmdNew:"_s,
                                             u"cmdRemove:"_s,
                                             u"cmdRename:"_s,
                                             u"lblSelected:"_s,
                                             u"lvButtons_H4:"_s,
                                             u"lvCategory:Categories"_s,
                                             u"lvRefresh:"_s}
                              << texts;
}

void TestFolderWizard::windowAsSeenFromOutside()
{
    QFETCH(FolderWizard::Kind, kind);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QStringList, tabOrder);
    QFETCH(QStringList, controls);
    QFETCH(QStringList, texts);

    LibraryFixture library;
    library.addFolder(u"Java/Io"_s);
    FolderWizard wizard(kind);
    QCOMPARE(wizard.objectName(), name);
    QCOMPARE(wizard.windowTitle(), caption);
    // These flags are the ones WizardParts::setUpDialog sets.
    QVERIFY(wizard.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!wizard.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!wizard.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(::tabOrder(&wizard), tabOrder);
    QCOMPARE(namedControls(&wizard), controls);
    QCOMPARE(shownTexts(&wizard), texts);
    // lvButtons_H4 is the default button, so Enter would press it unless the focused control takes
    // Enter first; the next test checks that the list and the language box do.
    QVERIFY(wizard.findChild<QPushButton *>(u"lvButtons_H4"_s)->isDefault());
}

void TestFolderWizard::enterSelectsCategoryAndKeepsWindowOpen()
{
    LibraryFixture library;
    library.addFolder(u"Java/Io"_s);
    library.addFolder(u"Java/Net"_s);
    FolderWizard window(FolderWizard::Kind::Category);
    window.show();
    // Key clicks need the window active to reach their targets.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.chooseLanguage(window.languageBox()->findText(u"Java"_s));
    QListWidget *list = window.folderList();
    list->setFocus();
    // Row 1 is Net, since the list holds Io, Net.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(window.selected(), u"Net"_s);
    // The window must still be visible even though it has a default button.
    QVERIFY(window.isVisible());
    QTest::keyClick(window.languageBox(), Qt::Key_Return);
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestFolderWizard)
#include "tst_folderwizard.moc"
