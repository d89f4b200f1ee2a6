/*
 * Qt Test suite for the EMBED dialog. Each test gets a fresh dialog on a cleared generator buffer
 * and drives it through named steps or direct clicks. It then checks the controls, or presses OK
 * and checks the accepted result, the fragment against expected files, or the first line's TYPE.
 * File prompts are scripted: the chooser reads queued answers and records each prompt in a history
 * that the last test inspects. mimeTypeOfAddress() is also checked on its own.
 */
#include "filetypes.h"
#include "frmplugin.h"
#include "picturebutton.h"

#include "kvnprompt.h"
#include "kvntextbuffer.h"
#include "plugintestsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestMediaEmbedFrmPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Switches prompts to scripted answers once for the whole run, so the chooser takes its answer
    // from the queue that the "answer" steps fill.
    void initTestCase() { kvn::Prompt::useScripted(); }
    void init();
    void cleanup();

    void look();
    void fileTypeListStartsWithNoneChosen();
    void optionsStartOff_data();
    void optionsStartOff();
    void fragments_data();
    void fragments();
    void eachFileTypeWritesItsMimeType_data();
    void eachFileTypeWritesItsMimeType();
    void typeOfAddress_data();
    void typeOfAddress();
    void chooserFillsUrlWithFileUrl_data();
    void chooserFillsUrlWithFileUrl();

private:
    QByteArray pressOk();

    kvn::TextBuffer m_generator;
    std::unique_ptr<mediaembed::FrmPlugin> m_dialog;
};

void TestMediaEmbedFrmPlugin::init()
{
    // The dialog and the test share this buffer, so it is emptied before each test to hold one
    // fragment only.
    m_generator.Clear();
    // Leftover answers or prompt history from an earlier test would change what the chooser
    // returns or how many prompts are counted.
    kvn::Prompt::scripted()->clearAnswers();
    kvn::Prompt::clearHistory();
    m_dialog = std::make_unique<mediaembed::FrmPlugin>(m_generator);
    m_dialog->show();
}

void TestMediaEmbedFrmPlugin::cleanup()
{
    // Destroys the dialog before the next init() builds another.
    m_dialog.reset();
}

QByteArray TestMediaEmbedFrmPlugin::pressOk()
{
    QTest::mouseClick(m_dialog->okPicture(), Qt::LeftButton);
    // The fragment goes into the shared buffer rather than being returned, so the buffer's text is
    // read after the click.
    return m_generator.Text().toUtf8();
}

void TestMediaEmbedFrmPlugin::look()
{
    QCOMPARE(m_dialog->windowTitle(), u"Media Player plugin"_s);
    auto *group = m_dialog->findChild<QGroupBox *>(u"fraEmbed"_s);
    QVERIFY(group);
    QCOMPARE(group->title(), u"Set up your script with the EMBED tag"_s);
    // The plug-ins page option and OK stand outside the group.
    for (const QString &name : {u"Check7"_s, u"Text1"_s, u"cmdOk"_s})
        QVERIFY2(!group->isAncestorOf(m_dialog->findChild<QWidget *>(name)), qPrintable(name));
    // Check6 stands for the switches: the last one must also sit inside the group.
    for (const QString &name : {u"Combo1"_s, u"Text2"_s, u"Command1"_s, u"Check6"_s})
        QVERIFY2(group->isAncestorOf(m_dialog->findChild<QWidget *>(name)), qPrintable(name));
    QCOMPARE(m_dialog->findChild<QLabel *>(u"lblFileType"_s)->text(), u"File type:"_s);
    QCOMPARE(m_dialog->findChild<QLabel *>(u"lblUrl"_s)->text(), u"URL:"_s);

    // Window is the dialog's background; Base is a field's fill.
    QCOMPARE(m_dialog->palette().color(QPalette::Window), QColor(0, 0, 128));
    QCOMPARE(m_dialog->findChild<QLineEdit *>(u"Text2"_s)->palette().color(QPalette::Base),
             QColor(192, 255, 255));
    auto *chooser = m_dialog->findChild<QToolButton *>(u"Command1"_s);
    QVERIFY(chooser && !chooser->icon().isNull());
    QVERIFY(!chooser->toolTip().isEmpty());
}

void TestMediaEmbedFrmPlugin::fileTypeListStartsWithNoneChosen()
{
    auto *list = m_dialog->findChild<QComboBox *>(u"Combo1"_s);
    QVERIFY(list && list->isEnabled() && !list->isEditable());
    // -1 means no entry is chosen, so the type comes from the address.
    QCOMPARE(list->currentIndex(), -1);
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    QCOMPARE(entries, QStringList({u"aif, aiff, aifc, fairf"_s, u"asf, axx"_s, u"au, snd"_s,
                                   u"avi"_s, u"flc"_s, u"fli"_s, u"mid, midi"_s,
                                   u"mod, xm, s3m, stm, mtm, ult, uni, it"_s, u"mp2, mp3"_s,
                                   u"mpeg, mpg, mpe"_s, u"qt, mov"_s, u"ra, ram"_s, u"wav"_s,
                                   u"wax"_s, u"wm"_s, u"wma"_s, u"wmv"_s, u"wmx"_s, u"wvx"_s}));
    auto *url = m_dialog->findChild<QLineEdit *>(u"Text2"_s);
    QVERIFY(url->isEnabled());
    QCOMPARE(url->text(), u"http://"_s);
}

void TestMediaEmbedFrmPlugin::optionsStartOff_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("field"); // the field it switches, if any
    QTest::addColumn<QString>("text");

    QTest::newRow("ckSpecifyWidth")
        << u"ckSpecifyWidth"_s << u"Width:"_s << u"txtWidth"_s << QString();
    QTest::newRow("ckSpecifyHeight")
        << u"ckSpecifyHeight"_s << u"Height:"_s << u"txtHeight"_s << QString();
    QTest::newRow("Check1") << u"Check1"_s << u"Enable player controls"_s << QString() << QString();
    QTest::newRow("Check2") << u"Check2"_s << u"Autostart playing"_s << QString() << QString();
    QTest::newRow("Check3") << u"Check3"_s << u"Auto movie rewind"_s << QString() << QString();
    QTest::newRow("Check4") << u"Check4"_s << u"Auto player sizeing"_s << QString() << QString();
    QTest::newRow("Check5") << u"Check5"_s << u"Show display"_s << QString() << QString();
    QTest::newRow("Check6") << u"Check6"_s << u"Show statusbar"_s << QString() << QString();
    // Only the plug-ins page field starts with text, the default page address.
    QTest::newRow("Check7") << u"Check7"_s << u"Plugins page:"_s << u"Text1"_s
                            << mediaembed::FrmPlugin::defaultPluginsPage();
}

void TestMediaEmbedFrmPlugin::optionsStartOff()
{
    QFETCH(QString, check);
    QFETCH(QString, caption);
    QFETCH(QString, field);
    QFETCH(QString, text);

    // findChild() searches all descendants, so boxes inside or outside the group are found.
    auto *box = m_dialog->findChild<QCheckBox *>(check);
    QVERIFY(box);
    QCOMPARE(box->text(), caption);
    QVERIFY(!box->isChecked());
    // The six switches guard no field, so only their caption and unticked state are checked.
    if (field.isEmpty())
        return;
    auto *edit = m_dialog->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    QCOMPARE(edit->text(), text);
    QVERIFY(!edit->isEnabled());
    // Ticking and then unticking proves that the field follows the box both ways, not just once.
    box->click();
    QVERIFY(edit->isEnabled());
    box->click();
    QVERIFY(!edit->isEnabled());
}

void TestMediaEmbedFrmPlugin::fragments_data()
{
    // Each step names an action, an object name and, for some actions, a value;
    // plugintest::applySteps() applies them in order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("golden");

    const QString wmv = u"choose Combo1 wmv"_s;
    QTest::newRow("wmv, address and switches left as they open")
        << QStringList{wmv} << u"wmv_defaults.html"_s;
    QTest::newRow("two switches ticked")
        << QStringList{wmv, u"tick Check1"_s, u"tick Check2"_s} << u"wmv_two_switches.html"_s;
    QTest::newRow("all switches ticked") << QStringList{wmv,
                                                        u"tick Check1"_s,
                                                        u"tick Check2"_s,
                                                        u"tick Check3"_s,
                                                        u"tick Check4"_s,
                                                        u"tick Check5"_s,
                                                        u"tick Check6"_s}
                                         << u"all_switches.html"_s;
    // writeEmbedTag() puts a space after the closing quote of Width=, and the expected file keeps
    // it.
    QTest::newRow("width 320 with its trailing space")
        << QStringList{wmv, u"tick ckSpecifyWidth"_s, u"set txtWidth 320"_s}
        << u"width_320_trailing_space.html"_s;
    QTest::newRow("width and height")
        << QStringList{wmv, u"tick ckSpecifyWidth"_s, u"set txtWidth 320"_s,
                       u"tick ckSpecifyHeight"_s, u"set txtHeight 240"_s}
        << u"width_and_height.html"_s;
    // PLUGINSPAGE carries the ">" that ends the start tag, instead of putting it on a line of its
    // own.
    QTest::newRow("plugins page closes the start tag")
        << QStringList{wmv, u"tick Check7"_s, u"set Text1 http://example.com/get-player"_s}
        << u"plugins_page_closes_tag.html"_s;
    // The upper-case "MP3" and the query still give audio/x-mpeg.
    QTest::newRow("no type chosen: taken from the address")
        << QStringList{u"set Text2 http://example.com/music/Song.MP3?play=1"_s}
        << u"type_from_address.html"_s;
    // The chosen avi type wins over the address's mp3.
    QTest::newRow("chosen type wins over the address")
        << QStringList{u"choose Combo1 avi"_s, u"set Text2 http://example.com/music/song.mp3"_s}
        << u"chosen_type_wins_over_address.html"_s;
    // A quote or angle bracket cannot end the attribute or the tag; "&" stays as typed.
    QTest::newRow("quote and brackets as entities")
        << QStringList{wmv,
                       u"set Text2 http://example.com/a.wmv?t=\"x\"&amp;y=<1>"_s,
                       u"tick ckSpecifyWidth"_s,
                       u"set txtWidth 320\" onload=\"x"_s,
                       u"tick ckSpecifyHeight"_s,
                       u"set txtHeight <240>"_s,
                       u"tick Check7"_s,
                       u"set Text1 http://example.com/\">get"_s}
        << u"quote_and_brackets_as_entities.html"_s;
    QTest::newRow("no type chosen or known: no TYPE") << QStringList() << u"no_type_known.html"_s;
    // The answer holds a space and a non-ASCII letter; the chooser turns it into a percent-encoded
    // file URL, as chooserFillsUrlWithFileUrl checks.
    QTest::newRow("address from the chooser")
        << QStringList{u"choose Combo1 avi"_s, u"answer /clips/a bé.avi"_s, u"click Command1"_s}
        << u"file_url_from_chooser.html"_s;
}

void TestMediaEmbedFrmPlugin::fragments()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, golden);

    // applySteps() returns an error text, which is empty when every step applied.
    const QString error = plugintest::applySteps(m_dialog.get(), steps);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray fragment = pressOk();
    // The expected text comes from the row's file under GOLDEN and is compared byte for byte, CRLF
    // line ends included.
    QCOMPARE(fragment, plugintest::golden(QStringLiteral(GOLDEN), golden, fragment));
    // Pressing OK must also accept the dialog.
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
}

void TestMediaEmbedFrmPlugin::eachFileTypeWritesItsMimeType_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("type");

    // The expected values keep the quotes that writeEmbedTag() puts around the type.
    const QList<std::pair<QString, QString>> types{
        {u"aif, aiff, aifc, fairf"_s, u"\"audio/x-aiff\""_s},
        {u"asf, axx"_s, u"\"video/x-ms-asf\""_s},
        {u"au, snd"_s, u"\"audio/basic\""_s},
        {u"avi"_s, u"\"video/x-msvideo\""_s},
        {u"flc"_s, u"\"video/x-flc\""_s},
        {u"fli"_s, u"\"video/x-fli\""_s},
        {u"mid, midi"_s, u"\"audio/midi\""_s},
        {u"mod, xm, s3m, stm, mtm, ult, uni, it"_s, u"\"audio/x-mod\""_s},
        {u"mp2, mp3"_s, u"\"audio/x-mpeg\""_s},
        {u"mpeg, mpg, mpe"_s, u"\"video/mpeg\""_s},
        {u"qt, mov"_s, u"\"video/quicktime\""_s},
        {u"ra, ram"_s, u"\"audio/x-pn-realaudio\""_s},
        {u"wav"_s, u"\"audio/x-wav\""_s},
        {u"wax"_s, u"\"audio/x-ms-wax\""_s},
        {u"wm"_s, u"\"video/x-ms-wm\""_s},
        {u"wma"_s, u"\"audio/x-ms-wma\""_s},
        {u"wmv"_s, u"\"video/x-ms-wmv\""_s},
        {u"wmx"_s, u"\"video/x-ms-wmx\""_s},
        {u"wvx"_s, u"\"video/x-ms-wvx\""_s},
    };
    // Each row is named after its entry text.
    for (const auto &[entry, type] : types)
        QTest::newRow(qPrintable(entry)) << entry << type;
}

void TestMediaEmbedFrmPlugin::eachFileTypeWritesItsMimeType()
{
    QFETCH(QString, entry);
    QFETCH(QString, type);

    const QString error = plugintest::applySteps(m_dialog.get(), {u"choose Combo1 "_s + entry});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString fragment = QString::fromUtf8(pressOk());
    // section() with index 0 takes the text before the first CRLF, the start tag with its TYPE,
    // for example <EMBED TYPE="video/x-ms-wmv".
    QCOMPARE(fragment.section(u"\r\n"_s, 0, 0), u"<EMBED TYPE="_s + type);
}

void TestMediaEmbedFrmPlugin::typeOfAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("type");

    // "MID" is lower-cased before the table lookup.
    QTest::newRow("upper-case extension") << u"http://example.com/a/Theme.MID"_s << u"audio/midi"_s;
    // "it" is the last extension of its entry, so the whole split list is searched.
    QTest::newRow("later extension of a group") << u"file:///clips/tune.it"_s << u"audio/x-mod"_s;
    QTest::newRow("query and fragment ignored")
        << u"http://example.com/a.mpe?x=1#t=10"_s << u"video/mpeg"_s;
    // QUrl decodes %20, and the name "a b.wav" still ends in wav.
    QTest::newRow("percent-encoded name") << u"file:///a%20b.wav"_s << u"audio/x-wav"_s;
    // There is no scheme, so the text is read as a path.
    QTest::newRow("relative path") << u"media/clip.mov"_s << u"video/quicktime"_s;
    // The path is empty: there is no file name, so there is no type.
    QTest::newRow("no path yet") << u"http://"_s << QString();
    QTest::newRow("unknown extension") << u"http://example.com/readme.txt"_s << QString();
    QTest::newRow("no extension") << u"http://example.com/stream"_s << QString();
    // Only the last path segment counts, and "stream" has no dot.
    QTest::newRow("dot in a folder only") << u"http://example.com/v.avi/stream"_s << QString();
    // "mp" is not a whole extension of "mp2, mp3".
    QTest::newRow("part of an extension") << u"http://example.com/a.mp"_s << QString();
}

void TestMediaEmbedFrmPlugin::typeOfAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, type);

    QCOMPARE(mediaembed::mimeTypeOfAddress(address), type);
}

void TestMediaEmbedFrmPlugin::chooserFillsUrlWithFileUrl_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain path") << u"/clips/a.avi"_s << u"file:///clips/a.avi"_s;
    // "#" becomes %23, the space %20, and "é" its UTF-8 bytes %C3%A9.
    QTest::newRow("space, hash and non-ASCII encoded")
        << u"/clips/#1 café.mp3"_s << u"file:///clips/%231%20caf%C3%A9.mp3"_s;
    // The answer "Cancel" makes the chooser return empty, so the field keeps its text.
    QTest::newRow("cancelled leaves the address") << u"Cancel"_s << u"http://"_s;
}

void TestMediaEmbedFrmPlugin::chooserFillsUrlWithFileUrl()
{
    QFETCH(QString, answer);
    QFETCH(QString, text);

    const QString error =
        plugintest::applySteps(m_dialog.get(), {u"answer "_s + answer, u"click Command1"_s});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(m_dialog->findChild<QLineEdit *>(u"Text2"_s)->text(), text);
    // Exactly one prompt: the chooser asks once, with its caption and the dialog's filter string.
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.first().caption, u"Choose a file ..."_s);
    QCOMPARE(
        prompts.first().text,
        u"Media files|*.aif;*.aiff;*.aifc;*.fairf;*.asf;*.axx;*.au;*.snd;*.avi;*.flc;*.fli;"
        "*.mid;*.midi;*.mod;*.xm;*.s3m;*.stm;*.mtm;*.ult;*.uni;*.it;*.mp2;*.mp3;*.mpeg;*.mpg;"
        "*.mpe;*.qt;*.mov;*.ra;*.ram;*.wav;*.wax;*.wm;*.wma;*.wmv;*.wmx;*.wvx|All files|*.*"_s);
}

// Expands to main(), which builds the application object and runs every private slot of the class
// as a test.
QTEST_MAIN(TestMediaEmbedFrmPlugin)
#include "tst_mediaembed_frmplugin.moc"
