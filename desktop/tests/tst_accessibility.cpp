#include "kvndesktopchecks.h"

// tavolo
#include "dsneditor.h"
#include "frmconexiones.h"
#include "frmexportoptions.h"
#include "frmimprimir.h"
#include "frminfo.h"
#include "frmmain.h"
#include "frmparameters.h"
#include "frmpreview.h"
#include "frmstop.h"
#include "frmvisor.h"
#include "tavolosettings.h"
// code library
#include "frmcategory.h"
#include "frmlanguage.h"
#include "frmsavecode.h"
#include "librarystore.h"
#include "mdimain.h"
// XML explorer
#include "frmviewtree.h"
#include "kvnlanguageset.h"
// The two plug-ins name their dialog's header alike, so each is reached by its own folder.
#include "../../plugins/mediaembed/src/frmplugin.h"
#include "../../plugins/mediaobject/src/frmplugin.h"
// image browser and the two controls
#include "frmthumbs.h"
#include "kvncolorname.h"
#include "ucprogressbar.h"

#include "kvnprompt.h"
#include "kvntextbuffer.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Makes one window; what it returns is shown, walked and then deleted by the test (all but
// tavolo's main window, which the test keeps as the owner of tavolo's dialogs).
using Factory = std::function<QWidget *()>;

} // namespace

Q_DECLARE_METATYPE(Factory)

class tst_Accessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void checksSeeAFault();
    void everyWindow_data();
    void everyWindow();
    void colourListByKeyboard();

private:
    tavolo::FrmMain *main();

    QTemporaryDir m_home;
    std::unique_ptr<tavolo::FrmMain> m_main;
    kvn::TextBuffer m_generator;
    QPointer<QWidget> m_window;
};

void tst_Accessibility::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Every deliverable keeps its files in the test's own folder.
    qputenv("TAVOLO_HOME", QFile::encodeName(m_home.path()));
    qputenv("HALVERA_HOME", QFile::encodeName(m_home.path()));
    qputenv("ODBCINI", QFile::encodeName(m_home.filePath(u"odbc.ini"_s)));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(u"cache"_s)));
    kvn::Prompt::useScripted();
    codelibrary::LibraryStore::setDataPath(m_home.path() + u'/');
    codelibrary::LibraryStore::setLanguagePath(QStringLiteral(KVN_SAMPLE_LANGUAGES "/"));
    QVERIFY(QDir().mkpath(m_home.filePath(u"DATA/Java/Io"_s)));
    QFile snippet(m_home.filePath(u"code.txt"_s));
    QVERIFY(snippet.open(QIODevice::WriteOnly));
    snippet.write("int x;\n");
}

void tst_Accessibility::cleanup()
{
    delete m_window;
    tavolo::FrmStop::release();
    tavolo::FrmInfo::release();
}

void tst_Accessibility::cleanupTestCase()
{
    if (m_main)
        m_main->setQuitting(); // closing the fixture is no exit
    m_main.reset();
}

tavolo::FrmMain *tst_Accessibility::main()
{
    if (!m_main) {
        tavolo::readStartupSettings(tavolo::settings());
        m_main = std::make_unique<tavolo::FrmMain>();
        m_main->show();
        m_main->load(); // opens sheet 1
    }
    return m_main.get();
}

// The walk finds what it is for, on small windows made to fail it (the contrast check is checked
// in the dark colour scheme test).
void tst_Accessibility::checksSeeAFault()
{
    QDialog dialog;
    auto *box = new QVBoxLayout(&dialog);
    box->addWidget(new QLabel(QStringLiteral("Unnamed"), &dialog));
    box->addWidget(new QLineEdit(&dialog));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList problems = kvn::testing::accessibilityProblems(&dialog);
    QVERIFY2(problems.size() == 2, qPrintable(problems.join(u'\n'))); // unnamed input, no default

    // Two fields of one group whose captions are not their buddies: Qt names both after the
    // group, which tells them apart no more than no name at all.
    QWidget form;
    auto *group = new QGroupBox(u"Security"_s, &form);
    auto *grid = new QGridLayout(group);
    auto *user = new QLineEdit(group);
    auto *password = new QLineEdit(group);
    auto *userLabel = new QLabel(u"User"_s, group);
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(user, 0, 1);
    grid->addWidget(new QLabel(u"Password"_s, group), 1, 0);
    grid->addWidget(password, 1, 1);
    (new QVBoxLayout(&form))->addWidget(group);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(kvn::testing::accessibilityProblems(&form).size(), 2);
    userLabel->setBuddy(user);
    password->setAccessibleName(u"Password"_s);
    QCOMPARE(kvn::testing::accessibilityProblems(&form), QStringList());
}

void tst_Accessibility::everyWindow_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QStringList>("exempt");
    QTest::addColumn<bool>("escapeCancels");
    const auto addWindow = [](const char *name, const std::function<QWidget *()> &make,
                              const QStringList &exempt = {}, bool escapeCancels = true) {
        QTest::newRow(name) << make << exempt << escapeCancels;
    };

    // tavolo
    // Windows that are no dialogs stay when Escape is pressed, but for the data-source editor.
    addWindow(
        "tavolo main window with a sheet", [this] { return main(); }, {}, false);
    addWindow("tavolo connect dialog", [this] { return new tavolo::FrmConexiones(main()); });
    addWindow("tavolo data-source editor", [] { return new tavolo::DsnEditor; });
    addWindow("tavolo print dialog", [this] { return new tavolo::FrmImprimir(main()); });
    addWindow("tavolo print preview", [this] { return new tavolo::FrmPreview(main()); });
    addWindow("tavolo quick info",
              [this] { return new tavolo::FrmVisor(u"a value\nof two lines"_s, main()); });
    addWindow("tavolo export options",
              [this] { return new tavolo::FrmExportOptions(tavolo::ExportOptions(), main()); });
    addWindow("tavolo parameters", [this] {
        return new tavolo::FrmParameters({u"id"_s, u"name"_s}, {}, main());
    });
    addWindow("tavolo stop window", [this] { return tavolo::FrmStop::instance(main()); });
    addWindow(
        "tavolo please-wait banner", [this] { return tavolo::FrmInfo::instance(main()); }, {},
        false);

    // code library
    // The browser has no push button for Enter to press: a combo box, a tree and a code view.
    addWindow("code library browser", [] { return new codelibrary::MdiMain; }, {u"mdiMain"_s});
    addWindow("code library languages", [] { return new codelibrary::FrmLanguage; });
    addWindow("code library categories", [] { return new codelibrary::FrmCategory; });
    addWindow("code library save code", [this] {
        auto *dialog = new codelibrary::FrmSaveCode;
        dialog->setCodeFile(m_home.filePath(u"code.txt"_s));
        return dialog;
    });

    // XML explorer: its one button is Exit, which Enter in the tree must not press; it closes
    // only by Exit, which asks first whether to save an edited source, so Escape leaves it open.
    const auto explorer = [] {
        static kvn::LanguageSet languages(kvn::LanguageSet::Variant::XmlExplorer);
        static const bool loaded = languages.Load(QStringLiteral(KVN_SAMPLE_LANGUAGES "/"));
        Q_UNUSED(loaded);
        return new xmlexplorer::FrmViewTree(&languages);
    };
    addWindow("XML explorer", explorer, {u"frmViewTree"_s}, false);

    // the two plug-ins
    addWindow("player OBJECT plug-in", [this] { return new mediaobject::FrmPlugin(m_generator); });
    addWindow("media EMBED plug-in", [this] { return new mediaembed::FrmPlugin(m_generator); });

    // image browser
    // Its thumbnails are the buttons: no push button for Enter to press.
    addWindow("image browser", [] { return new imagebrowser::FrmThumbs; }, {u"frmThumbs"_s});

    // the two controls, as a host places them on a form of its own
    addWindow(
        "progress bar and colour list on a form",
        [] {
            auto *form = new QWidget;
            auto *layout = new QFormLayout(form);
            layout->addRow(u"&Name:"_s, new QLineEdit(form));
            layout->addRow(u"Progress:"_s, new kvnpgb::ucProgressBar(form));
            layout->addRow(u"Colour:"_s, new colorname::kvnColorName(form));
            return form;
        },
        {}, false);
}

void tst_Accessibility::everyWindow()
{
    QFETCH(Factory, make);
    QFETCH(QStringList, exempt);
    QFETCH(bool, escapeCancels);

    QWidget *window = make();
    if (window != m_main.get())
        m_window = window; // the main window lives for the whole test

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const QStringList problems = kvn::testing::accessibilityProblems(window, exempt);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

    if (!escapeCancels)
        return;
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        QSignalSpy rejected(dialog, &QDialog::rejected);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(rejected.count(), 1);
    } else {
        QTest::keyClick(window, Qt::Key_Escape);
    }
    QVERIFY(!window->isVisible());
}

// The colour list is no item view, so the walk cannot tell whether keys work in it: Tab reaches
// it, Down moves the current row and Enter chooses that row as a click does.
void tst_Accessibility::colourListByKeyboard()
{
    QWidget form;
    auto *layout = new QFormLayout(&form);
    auto *name = new QLineEdit(&form);
    layout->addRow(u"&Name:"_s, name);
    auto *colours = new colorname::kvnColorName(&form);
    layout->addRow(u"Colour:"_s, colours);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(kvn::testing::focusChain(&form), (QList<QWidget *>{name, colours}));
    QVERIFY(!kvn::testing::accessibleName(colours).isEmpty());

    name->setFocus();
    QTest::keyClick(name, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), colours);
    QSignalSpy chosen(colours, &colorname::kvnColorName::SelectColor);
    QTest::keyClick(colours, Qt::Key_Down);
    QTest::keyClick(colours, Qt::Key_Down);
    QTest::keyClick(colours, Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    const QString third = colours->findChild<QLabel *>(u"lblColorName_2"_s)->text();
    QCOMPARE(chosen.first().first().toString(), third);
    QCOMPARE(colours->colorName(), third);

    // The last row comes into view when End makes it current.
    auto *last = colours->findChild<QLabel *>(u"lblColorName_89"_s);
    QVERIFY(last->visibleRegion().isEmpty());
    QTest::keyClick(colours, Qt::Key_End);
    QVERIFY(!last->visibleRegion().isEmpty());
    QTest::keyClick(colours, Qt::Key_Space);
    QCOMPARE(colours->colorName(), last->text());
}

int main(int argc, char **argv)
{
    // As a host that shows web pages must: the XML explorer holds a browser view.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_Accessibility test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
