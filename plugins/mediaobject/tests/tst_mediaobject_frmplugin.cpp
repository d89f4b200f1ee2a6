/*
 * Drives the media player dialog as a user would and checks its look, the starting state of every
 * option, the exact HTML fragment that OK writes, and the file choosers. Each test gets a fresh,
 * shown dialog over a cleared text buffer and cleared scripted prompts from init(). Steps go
 * through plugintest::applySteps, which refuses disabled controls. Fragments are compared byte for
 * byte with reference files in the GOLDEN folder. The scripted prompt backend is switched on once,
 * before any dialog exists, so the choosers take queued answers instead of opening a real file
 * dialog.
 */
#include "frmplugin.h"
#include "picturebutton.h"

#include "kvnprompt.h"
#include "kvntextbuffer.h"
#include "plugintestsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Clicks the OK picture of a dialog made for the test and gives the fragment it built.
QByteArray pressOk(mediaobject::FrmPlugin &dialog, kvn::TextBuffer &generator)
{
    // Clicking okPicture() makes the dialog write its fragment into the generator; the text is
    // turned into UTF-8 so it compares byte for byte with a reference file.
    QTest::mouseClick(dialog.okPicture(), Qt::LeftButton);
    return generator.Text().toUtf8();
}

// Collects a list's item texts in order, to compare with the entries the table gives it.
QStringList entries(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

} // namespace

class TestMediaObjectFrmPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before init() builds the first dialog, so every file prompt of every test is answered
    // from the script.
    void initTestCase() { kvn::Prompt::useScripted(); }
    void init();
    void cleanup();

    void look();
    void optionsStartOffWithDesignValues_data();
    void optionsStartOffWithDesignValues();
    void fragments_data();
    void fragments();
    void choosersFillFieldWithFileUrl_data();
    void choosersFillFieldWithFileUrl();

private:
    // Passed to each dialog as its output; it outlives the dialogs, so init() clears it.
    kvn::TextBuffer m_generator;
    // Owned per test and reset in cleanup(), so no dialog from one test lingers into the next.
    std::unique_ptr<mediaobject::FrmPlugin> m_dialog;
};

void TestMediaObjectFrmPlugin::init()
{
    // The buffer, the queued answers and the prompt history are cleared before the dialog is
    // built, so each test sees only its own prompts and output.
    m_generator.Clear();
    kvn::Prompt::scripted()->clearAnswers();
    kvn::Prompt::clearHistory();
    // Shown so that fragments() can check that OK hid it again.
    m_dialog = std::make_unique<mediaobject::FrmPlugin>(m_generator);
    m_dialog->show();
}

void TestMediaObjectFrmPlugin::cleanup()
{
    m_dialog.reset();
}

// Checks the title, the grouping of controls, the colours and both choosers.
void TestMediaObjectFrmPlugin::look()
{
    QCOMPARE(m_dialog->windowTitle(), u"Vendrel"_s);
    auto *parameters = m_dialog->findChild<QGroupBox *>(u"fraParameters"_s);
    auto *sami = m_dialog->findChild<QGroupBox *>(u"fraSami"_s);
    QVERIFY(parameters && sami);
    QCOMPARE(parameters->title(), u"Set up the parameters"_s);
    QCOMPARE(sami->title(), u"Synchronized Accessible Media Interchange"_s);
    // Everything but OK sits in the parameters group; the SAMI options and their chooser in theirs.
    QVERIFY(!parameters->isAncestorOf(m_dialog->okPicture()));
    // Check18, Check20, their field Text11 and the chooser Command2 belong to the SAMI rows, so
    // they must sit inside fraSami.
    for (const QString &name : {u"Check18"_s, u"Text11"_s, u"Command2"_s, u"Check20"_s})
        QVERIFY2(sami->isAncestorOf(m_dialog->findChild<QWidget *>(name)), qPrintable(name));
    // The width box, a plain row at each end of the table's tail and the File URL chooser must sit
    // inside the parameters group but outside fraSami.
    for (const QString &name : {u"ckSpecifyWidth"_s, u"Check15"_s, u"Command1"_s, u"Check17"_s})
        QVERIFY2(!sami->isAncestorOf(m_dialog->findChild<QWidget *>(name)) &&
                     parameters->isAncestorOf(m_dialog->findChild<QWidget *>(name)),
                 qPrintable(name));

    auto *check = m_dialog->findChild<QCheckBox *>(u"Check2"_s);
    auto *field = m_dialog->findChild<QLineEdit *>(u"Text1"_s);
    // Blue dialog window, pale yellow field base, and check-box text in the application's
    // highlighted-text colour.
    QCOMPARE(m_dialog->palette().color(QPalette::Window), QColor(0, 0, 192));
    QCOMPARE(field->palette().color(QPalette::Base), QColor(255, 255, 192));
    QCOMPARE(check->palette().color(QPalette::WindowText),
             QApplication::palette().color(QPalette::HighlightedText));
    // Both choosers start enabled although their fields are disabled, which lets a chooser fill
    // its field before the box is ticked.
    for (const QString &name : {u"Command1"_s, u"Command2"_s}) {
        auto *chooser = m_dialog->findChild<QToolButton *>(name);
        QVERIFY(chooser && chooser->isEnabled());
        QCOMPARE(chooser->toolTip(), u"Choose a file ..."_s);
    }
}

// One row per option with what the dialog shows on opening; the parameter rows repeat the table of
// playerParameters() by hand, so a change to the table alone fails here.
void TestMediaObjectFrmPlugin::optionsStartOffWithDesignValues_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("entries"); // a list's entries; none for a text field
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");

    const QStringList tf{u"True"_s, u"False"_s};
    const QStringList yn{u"Yes"_s, u"No"_s};
    const QString marks = u"Don't use if the media don't have marks"_s;
    // The row name is also the check box's object name.
    const auto row = [](const char *check, const QString &caption, const QString &input,
                        const QStringList &list, const QString &text, const QString &tip) {
        QTest::newRow(check) << QString::fromLatin1(check) << caption << input << list << text
                             << tip;
    };
    // Width and height are not in playerParameters(); they are the dialog's own options, both
    // starting at 400.
    row("ckSpecifyWidth", u"Width:"_s, u"txtWidth"_s, {}, u"400"_s, {});
    row("ckSpecifyHeight", u"Height:"_s, u"txtHeight"_s, {}, u"400"_s, {});
    row("Check1", u"Autostart playing"_s, u"Combo1"_s, tf, {}, {});
    row("Check2", u"Balance:"_s, u"Text1"_s, {}, u"0"_s, u"From -100 to 100, to change audio"_s);
    row("Check3", u"Base URL"_s, u"Text2"_s, {}, u"/"_s, u"The / is the current directory."_s);
    row("Check4", u"Player ID"_s, u"Text3"_s, {}, u"a_player_id"_s,
        u"A unique id for this player"_s);
    row("Check5", u"Current position"_s, u"Text4"_s, {}, u"0"_s, marks);
    row("Check6", u"Current marker"_s, u"Text5"_s, {}, u"0"_s, marks);
    row("Check7", u"Define frame"_s, u"Text6"_s, {}, u"_self"_s,
        u"Set up what frame wil lbe used for playing"_s);
    row("Check8", u"Right-click menu"_s, u"Combo2"_s, tf, {}, {});
    row("Check9", u"Enabled"_s, u"Combo3"_s, tf, {}, {});
    row("Check10", u"Fullscreen"_s, u"Combo4"_s, yn, {}, u"May not work in all cases"_s);
    row("Check11", u"Enable URLs"_s, u"Combo5"_s, yn, {},
        u"For security reasons, switch this off: urls may open from the file if there's any"_s);
    row("Check12", u"Mute"_s, u"Combo6"_s, yn, {}, {});
    row("Check13", u"Play count"_s, u"Text7"_s, {}, u"0"_s, u"How many times to play the media"_s);
    row("Check14", u"Speed rate"_s, u"Text8"_s, {}, u"1.0"_s,
        u"1.0 the normal, 0.5 slower, 1.5 faster"_s);
    row("Check15", u"File URL"_s, u"Text9"_s, {}, u"somefile.wmv"_s,
        u"The file you want to play"_s);
    row("Check16", u"Sound volume"_s, u"Text10"_s, {}, u"50"_s, u"From 1 to 100"_s);
    row("Check17", u"Windowless video"_s, u"Combo7"_s, tf, {}, {});
    row("Check18", u"SAMI file name:"_s, u"Text11"_s, {}, u"somefile.wmv"_s, {});
    row("Check19", u"SAMI language:"_s, u"Text12"_s, {}, u"English"_s, u"Specify in English"_s);
    row("Check20", u"SAMI style:"_s, u"Text13"_s, {}, {}, {});
    row("Check21", u"Scretch to fit page"_s, u"Combo8"_s, tf, {}, u"May not work in some cases"_s);
    row("Check22", u"GUI mode"_s, u"Combo9"_s, {u"invisible"_s, u"none"_s, u"mini"_s, u"full"_s},
        {}, u"How to display the player itself"_s);
}

// For each option: an unticked box with its caption; a disabled input with its tool tip; then
// either a field's initial text, or a non-editable list with the fixed entries and nothing chosen.
void TestMediaObjectFrmPlugin::optionsStartOffWithDesignValues()
{
    QFETCH(QString, check);
    QFETCH(QString, caption);
    QFETCH(QString, input);
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);

    auto *box = m_dialog->findChild<QCheckBox *>(check);
    QVERIFY(box);
    QCOMPARE(box->text(), caption);
    QVERIFY(!box->isChecked());
    auto *control = m_dialog->findChild<QWidget *>(input);
    QVERIFY(control);
    QVERIFY(!control->isEnabled());
    QCOMPARE(control->toolTip(), toolTip);
    if (entries.isEmpty()) {
        auto *field = qobject_cast<QLineEdit *>(control);
        QVERIFY(field);
        QCOMPARE(field->text(), text);
    } else {
        auto *list = qobject_cast<QComboBox *>(control);
        QVERIFY(list);
        QVERIFY(!list->isEditable());
        QCOMPARE(::entries(list), entries);
        // Index -1 is why a list ticked without a choice writes no PARAM: options() then gives an
        // empty value, which is not among the entries.
        QCOMPARE(list->currentIndex(), -1);
    }

    // Each click toggles the box; ticking enables the input and unticking disables it again.
    box->click();
    QVERIFY(control->isEnabled());
    box->click();
    QVERIFY(!control->isEnabled());
}

// Each row pairs a list of applySteps steps with the reference file that the fragment written by
// OK must match.
void TestMediaObjectFrmPlugin::fragments_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("golden");

    // Ticks Check1 to Check22, then picks an entry in each of the nine lists, so every parameter
    // gets a PARAM line; the text fields keep their initial texts.
    QStringList all;
    for (int i = 1; i <= 22; ++i)
        all << u"tick Check"_s + QString::number(i);
    all << u"choose Combo1 True"_s << u"choose Combo2 False"_s << u"choose Combo3 True"_s
        << u"choose Combo4 Yes"_s << u"choose Combo5 No"_s << u"choose Combo6 Yes"_s
        << u"choose Combo7 True"_s << u"choose Combo8 False"_s << u"choose Combo9 full"_s;

    QTest::newRow("nothing ticked") << QStringList() << u"nothing_ticked.html"_s;
    QTest::newRow("width and height, initial texts")
        << QStringList{u"tick ckSpecifyWidth"_s, u"tick ckSpecifyHeight"_s}
        << u"width_and_height.html"_s;
    // The height attribute has no line end, so the '>' closes the start tag on the HEIGHT line.
    QTest::newRow("height only closes the start tag on its line")
        << QStringList{u"tick ckSpecifyHeight"_s} << u"height_only.html"_s;
    QTest::newRow("Fullscreen No")
        << QStringList{u"tick Check10"_s, u"choose Combo4 No"_s} << u"fullscreen_no.html"_s;
    QTest::newRow("Define frame, initial text")
        << QStringList{u"tick Check7"_s} << u"define_frame_initial_text.html"_s;
    QTest::newRow("Current marker ticked, Define frame not")
        << QStringList{u"tick Check6"_s} << u"current_marker_without_define_frame.html"_s;
    QTest::newRow("all 22 parameters in table order") << all << u"all_parameters.html"_s;
    // Lists ticked with nothing chosen give the same output as nothing ticked, because their empty
    // value is not among the entries.
    QTest::newRow("ticked lists with no entry chosen write no line")
        << QStringList{u"tick Check1"_s, u"tick Check22"_s} << u"nothing_ticked.html"_s;
    // Unticking drops an option even after an entry was chosen for it.
    QTest::newRow("ticked then unticked writes nothing")
        << QStringList{u"tick Check10"_s, u"choose Combo4 Yes"_s, u"untick Check10"_s,
                       u"tick ckSpecifyWidth"_s, u"untick ckSpecifyWidth"_s}
        << u"nothing_ticked.html"_s;
    // Values are not checked, but a quote or angle bracket cannot end the attribute or the tag;
    // an ampersand stays for the author's own entities.
    QTest::newRow("values unchecked, quote and brackets as entities")
        << QStringList{u"tick ckSpecifyWidth"_s,  u"set txtWidth 50%"_s,
                       u"tick Check2"_s,          u"set Text1 -5\" onload=\"x"_s,
                       u"tick Check20"_s,         u"set Text13 <b>"_s,
                       u"tick Check15"_s,         u"set Text9 clip.wmv?a=1&amp;b=\"2\""_s,
                       u"tick ckSpecifyHeight"_s, u"set txtHeight 3\"00"_s}
        << u"quote_and_brackets_as_entities.html"_s;
    // The choosers fill their fields while the boxes are still unticked.
    QTest::newRow("file URLs from the choosers")
        << QStringList{u"answer /media/captions/clip.smi"_s,
                       u"click Command2"_s,
                       u"answer /media/my clip #1.wmv"_s,
                       u"click Command1"_s,
                       u"tick Check18"_s,
                       u"tick Check15"_s}
        << u"file_urls_from_choosers.html"_s;
}

void TestMediaObjectFrmPlugin::fragments()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, golden);

    // Stops at the first refused step, so a wrong name, a disabled control or a missing entry
    // fails the row with that step's message.
    const QString error = plugintest::applySteps(m_dialog.get(), steps);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray fragment = pressOk(*m_dialog, m_generator);
    // The fragment is passed along so that, with KVN_UPDATE_GOLDEN=1, golden() rewrites the
    // reference first; a missing reference reads as empty, so the comparison fails.
    QCOMPARE(fragment, plugintest::golden(QStringLiteral(GOLDEN), golden, fragment));
    // Besides writing the fragment, OK accepts the dialog and hides it.
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(!m_dialog->isVisible());
}

// Each row gives the chooser, the queued answer, the field it fills, the text expected there and
// the filter the prompt must show.
void TestMediaObjectFrmPlugin::choosersFillFieldWithFileUrl_data()
{
    QTest::addColumn<QString>("chooser");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("filter");

    const QString all = u"All files|*.*"_s;
    const QString smi = u"All files|*.smi;*.smic"_s;
    QTest::newRow("File URL") << u"Command1"_s << u"/media/clip.wmv"_s << u"Text9"_s
                              << u"file:///media/clip.wmv"_s << all;
    // The chosen path is written as an encoded file URL: each non-ASCII letter becomes its UTF-8
    // bytes in percent escapes, as É becomes %C3%89, and a space becomes %20.
    QTest::newRow("spaces and non-ASCII encoded")
        << u"Command1"_s << u"/media/Été 2024/clip.wmv"_s << u"Text9"_s
        << u"file:///media/%C3%89t%C3%A9%202024/clip.wmv"_s << all;
    // With the answer Cancel, the field keeps its initial text somefile.wmv.
    QTest::newRow("cancelled leaves the field")
        << u"Command1"_s << u"Cancel"_s << u"Text9"_s << u"somefile.wmv"_s << all;
    QTest::newRow("SAMI file name") << u"Command2"_s << u"/media/clip.smi"_s << u"Text11"_s
                                    << u"file:///media/clip.smi"_s << smi;
}

void TestMediaObjectFrmPlugin::choosersFillFieldWithFileUrl()
{
    QFETCH(QString, chooser);
    QFETCH(QString, answer);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, filter);

    // Queues the answer, then clicks the chooser while its box is still unticked.
    const QString error =
        plugintest::applySteps(m_dialog.get(), {u"answer "_s + answer, u"click "_s + chooser});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    auto *edit = m_dialog->findChild<QLineEdit *>(field);
    QCOMPARE(edit->text(), text);
    QVERIFY(!edit->isEnabled()); // filled, but still switched off
    // Exactly one prompt must have been shown: an open-file prompt with the fixed caption and the
    // row's filter as its text.
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.first().icon, u"open"_s);
    QCOMPARE(prompts.first().caption, u"Choose a file ..."_s);
    QCOMPARE(prompts.first().text, filter);
}

// QTEST_MAIN creates the QApplication that the dialog's widgets need.
QTEST_MAIN(TestMediaObjectFrmPlugin)
#include "tst_mediaobject_frmplugin.moc"
