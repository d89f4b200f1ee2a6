/*
 * Tests how LanguageSet loads language definitions from a folder, maps file names to extensions,
 * and applies a definition's colours, font and tab width to a CodeEditor. Before every test
 * function, init() rebuilds a temporary folder holding the same five files, so no test sees
 * another's changes. definition() builds each file's text in the CRLF, bracketed-section, "ele="
 * layout. The tests load the folder, read entries by 1-based index, look definitions up in
 * LanguageRegistry by name, and check what SetLang leaves on an editor.
 */
#include "kvncodeeditor.h"
#include "kvnlanguageregistry.h"
#include "kvnlanguageset.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using kvn::CodeEditor;
using kvn::LanguageSet;

namespace {

// A definition file; @p colours overrides or adds [colors] keys.
QByteArray definition(const char *name, const char *extensions, const char *caseSensitive = "True",
                      const char *style = "0", const QByteArray &colours = QByteArray())
{
    // The Keywords section mixes "ele=SELECT", an empty "ele=" and a bare "FROM";
    // loadsDefinitionFiles expects these to read as "SELECT\nFROM".
    QByteArray text = "[Name]\r\nele=" + QByteArray(name) + "\r\n[extension]\r\n" + extensions +
                      "\r\n[CaseSensitive]\r\nele=" + caseSensitive +
                      "\r\n[Style]\r\nele=" + style +
                      "\r\n[Keywords]\r\nele=SELECT\r\nele=\r\nFROM\r\n[MultiLineComments1]\r\nele="
                      "/*\r\nele=*/\r\n"
                      "[colors]\r\n";
    // The overrides go in first, so the loop below can tell which keys they already set.
    text += colours;
    // Every key LanguageSet expects is written, so a file is complete unless a test overrides a
    // key with a bad value; each missing key gets a number derived from its name.
    for (const QString &key : LanguageSet::colourKeys()) {
        if (!colours.contains(key.toLatin1() + '='))
            text += key.toLatin1() + "=" + QByteArray::number(qHash(key) % 0xFFFFFF) + "\r\n";
    }
    return text;
}

} // namespace

// Test functions run in declaration order, each after a fresh init().
class tst_LanguageSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void loadsDefinitionFiles();
    void extension_data();
    void extension();
    void setLangApplies();
    void unknownExtensionChangesNothing();
    void malformedDefinitionIsSkipped_data();
    void malformedDefinitionIsSkipped();
    void oddFilesSkippedUnread();
    void badColourStopsSetLang();

private:
    void write(const QString &name, const QByteArray &content);
    // Replaced in every init(), which deletes the previous folder and the files a test wrote into
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Ends in "/", so write() can append a file name directly.
    QString m_languages;
};

// A failed open makes QVERIFY fail the test but only returns from this helper, so the calling test
// goes on.
void tst_LanguageSet::write(const QString &name, const QByteArray &content)
{
    QFile f(m_languages + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Alpha's extensions include upper case and an empty "ele=", its CaseSensitive is "TRUE", and its
// keyword colour is the "&HFF" form that setLangApplies expects to read as 255.
void tst_LanguageSet::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_languages = m_dir->filePath(QStringLiteral("languages/"));
    QDir().mkpath(m_languages);
    write(QStringLiteral("a.def"),
          definition("Alpha", "ele=JS\r\nele=htm\r\nele=\r\ngz", "TRUE", "0",
                     "palabras_clave=&HFF\r\nfontname=DejaVu Sans Mono\r\nFontSize=12\r\n"
                     "FontBold=1\r\nTabSize=6\r\n"));
    // Beta also lists js but sorts after Alpha, and its Style "1" makes it a tag language.
    write(QStringLiteral("b.def"), definition("Beta", "ele=js\r\nele=tmp", "0", "1"));
    // The name ends in "def" with no period, yet it still counts as a definition; "false" must
    // read as case-insensitive.
    write(QStringLiteral("mydef"), definition("Mine", "ele=mine", "false"));
    // Upper-case ".DEF" must not be loaded, so Upper never reaches the registry.
    write(QStringLiteral("x.DEF"), definition("Upper", "ele=upper"));
    write(QStringLiteral("notes.txt"), "not a definition");
}

void tst_LanguageSet::loadsDefinitionFiles()
{
    LanguageSet set;
    set.setLanguagePath(m_languages);
    QVERIFY2(set.Load(), qPrintable(set.errorString()));
    // Entries follow name order: a.def is 1, b.def is 2, mydef is 3.
    QCOMPARE(set.count(), 3); // a.def, b.def, mydef; not x.DEF nor notes.txt
    QCOMPARE(set.entry(1).Name, QStringLiteral("Alpha"));
    QCOMPARE(set.entry(1).Extensions,
             (QStringList{QStringLiteral("js"), QStringLiteral("htm"), QStringLiteral("gz")}));
    QCOMPARE(set.entry(3).Name, QStringLiteral("Mine"));
    // The colour list keeps raw strings; index 8 is palabras_clave, not yet turned into a number.
    QCOMPARE(set.entry(1).Colours.size(), 47);
    QCOMPARE(set.entry(1).Colours.at(8), QStringLiteral("&HFF")); // palabras_clave, as read

    const auto alpha = kvn::LanguageRegistry::definition(QStringLiteral("Alpha"));
    QVERIFY(alpha);
    QVERIFY(alpha->CaseSensitive);
    QCOMPARE(alpha->Keywords,
             QStringLiteral("SELECT\nFROM")); // "ele=" adds nothing, "FROM" counts whole
    QCOMPARE(alpha->MultiLineComments1, QStringLiteral("/*\n*/"));
    QVERIFY(!kvn::LanguageRegistry::definition(QStringLiteral("Mine"))->CaseSensitive);
    QVERIFY(kvn::LanguageRegistry::definition(QStringLiteral("Beta"))->isTagLanguage());
    QVERIFY(!kvn::LanguageRegistry::definition(QStringLiteral("Upper")));

    // A missing folder gives an empty set.
    QVERIFY(set.Load(m_dir->filePath(QStringLiteral("nowhere"))));
    QCOMPARE(set.count(), 0);
}

void tst_LanguageSet::extension_data()
{
    QTest::addColumn<bool>("explorer");
    QTest::addColumn<QString>("fileName");
    // The default_ext value is lower-cased, so "SQL" becomes "sql".
    QTest::addColumn<QString>("settings"); // halvera.ini content; empty: no file
    QTest::addColumn<QString>("expected");

    QTest::newRow("tidy is htm") << false << "page.TIDY"
                                 << ""
                                 << "htm";
    QTest::newRow("tmp is htm") << false << "a.tmp"
                                << ""
                                << "htm";
    QTest::newRow("explorer: tidy is htm") << true << "page.tidy"
                                           << ""
                                           << "htm";
    // Only the code-library variant maps tmp to htm; the explorer variant keeps tmp, while both
    // map tidy to htm.
    QTest::newRow("explorer: tmp stays") << true << "a.tmp"
                                         << ""
                                         << "tmp";
    QTest::newRow("last period") << false << "archive.tar.gz"
                                 << ""
                                 << "gz";
    QTest::newRow("lower-cased") << false << "File.JS"
                                 << ""
                                 << "js";
    // A name without a period falls back to js when no settings file gives default_ext.
    QTest::newRow("no period, no settings") << false << "README"
                                            << ""
                                            << "js";
    QTest::newRow("no period, default_ext") << false << "README"
                                            << "[startup]\ndefault_ext=SQL\n"
                                            << "sql";
    // The period in "ana.b" is in a folder name, not the file name, so the fallback still applies.
    QTest::newRow("period only in a folder name") << false << "/home/ana.b/README"
                                                  << ""
                                                  << "js";
}

void tst_LanguageSet::extension()
{
    QFETCH(bool, explorer);
    QFETCH(QString, fileName);
    QFETCH(QString, settings);
    QFETCH(QString, expected);
    LanguageSet set(explorer ? LanguageSet::Variant::XmlExplorer
                             : LanguageSet::Variant::CodeLibrary);
    // The settings file is written after the folder is set, so the test expects it to be read when
    // extensionFor runs.
    set.setSettingsFolder(m_dir->path());
    if (!settings.isEmpty()) {
        QFile f(m_dir->filePath(QStringLiteral("halvera.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(settings.toUtf8());
    }
    QCOMPARE(set.extensionFor(fileName), expected);
}

void tst_LanguageSet::setLangApplies()
{
    LanguageSet set;
    set.setLanguagePath(m_languages);
    QVERIFY(set.Load());
    CodeEditor editor;
    // Keywords are made bold first, so the check below shows that SetLang resets the style to
    // normal.
    editor.SetFontStyle(CodeEditor::StyleKeywords, CodeEditor::FontBold);
    // Alpha lists js first; Beta lists it too but comes later.
    QVERIFY2(set.SetLang(QStringLiteral("/src/File.JS"), &editor), qPrintable(set.errorString()));
    QCOMPARE(editor.Language(), QStringLiteral("Alpha"));
    // "&HFF" from Alpha's palabras_clave comes out as 255.
    QCOMPARE(editor.GetColor(CodeEditor::ColorKeywords), 255);
    QCOMPARE(editor.GetFontStyle(CodeEditor::StyleKeywords), int(CodeEditor::FontNormal));
    // The window colour is the 30th colour value (index 29), taken as a decimal number.
    QCOMPARE(editor.GetColor(CodeEditor::ColorWindow), set.entry(1).Colours.at(29).toInt());
    QCOMPARE(editor.editorFont().family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(editor.editorFont().pointSizeF(), 12.0);
    QVERIFY(editor.editorFont().bold());
    QCOMPARE(editor.TabSize(), 6);

    // Defaults when the keys are empty: courier new, 10, normal, tab width 3.
    QVERIFY(set.SetLang(QStringLiteral("x.tmp"), &editor)); // htm: Alpha again
    // "x.tmp" maps to htm, which is Alpha's again; the .mine extension then switches the editor to
    // Mine.
    QVERIFY(set.SetLang(QStringLiteral("thing.mine"), &editor));
    QCOMPARE(editor.Language(), QStringLiteral("Mine"));
}

void tst_LanguageSet::unknownExtensionChangesNothing()
{
    LanguageSet set;
    set.setLanguagePath(m_languages);
    QVERIFY(set.Load());
    CodeEditor editor;
    editor.setLanguage(QStringLiteral("SQL"));
    editor.SetColor(CodeEditor::ColorKeywords, 12345);
    editor.setTabSize(7);
    // An extension no definition lists still counts as success, and the editor keeps its language,
    // colour and tab width.
    QVERIFY(set.SetLang(QStringLiteral("a.unknown"), &editor));
    QCOMPARE(editor.Language(), QStringLiteral("SQL"));
    QCOMPARE(editor.GetColor(CodeEditor::ColorKeywords), 12345);
    QCOMPARE(editor.TabSize(), 7);
}

void tst_LanguageSet::malformedDefinitionIsSkipped_data()
{
    QTest::addColumn<QByteArray>("caseSensitive");
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<QString>("problem");
    QTest::newRow("CaseSensitive not boolean")
        << QByteArray("maybe") << QByteArray("0")
        << "c.def, line 6: CaseSensitive \"maybe\" is neither True, False nor a number";
    QTest::newRow("CaseSensitive empty")
        << QByteArray("") << QByteArray("0")
        << "c.def, line 6: CaseSensitive \"\" is neither True, False nor a number";
    QTest::newRow("Style not a number")
        << QByteArray("1") << QByteArray("tag") << "c.def, line 8: Style \"tag\" is not a number";
}

void tst_LanguageSet::malformedDefinitionIsSkipped()
{
    QFETCH(QByteArray, caseSensitive);
    QFETCH(QByteArray, style);
    QFETCH(QString, problem);
    write(QStringLiteral("c.def"),
          definition("Gamma", "ele=gam", caseSensitive.constData(), style.constData()));
    write(QStringLiteral("d.def"), definition("Delta", "ele=del"));
    LanguageSet set;
    set.setLanguagePath(m_languages);
    // Logged once with the file's path, however often the folder is loaded.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("language definition skipped: ") +
                                                  m_languages + problem));
    QVERIFY(!set.Load());
    QCOMPARE(set.problems(), QStringList{problem});
    QCOMPARE(set.errorString(), problem);
    // From here on, any warning fails the test, which shows the second Load records the problem
    // again without logging it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QVERIFY(!set.Load());
    QCOMPARE(set.problems(), QStringList{problem});

    // The files on either side of it load: Alpha, Beta, Delta and Mine.
    QCOMPARE(set.count(), 4);
    QCOMPARE(set.entry(3).Name, QStringLiteral("Delta"));
    QVERIFY(kvn::LanguageRegistry::definition(QStringLiteral("Delta")));
    QVERIFY(!kvn::LanguageRegistry::definition(QStringLiteral("Gamma")));
    CodeEditor editor;
    QVERIFY(set.SetLang(QStringLiteral("a.del"), &editor));
    QCOMPARE(editor.Language(), QStringLiteral("Delta"));
    QVERIFY(set.SetLang(QStringLiteral("a.js"), &editor));
    QCOMPARE(editor.Language(), QStringLiteral("Alpha"));
}

void tst_LanguageSet::oddFilesSkippedUnread()
{
    // A link to an endless device, a link to a pipe with no writer, and a file far larger than
    // a definition: none is read, the definitions around them load.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_languages + QStringLiteral("zero.def")));
    // The pipe has no writer, so opening or reading it would block.
    const QString fifo = m_dir->filePath(QStringLiteral("pipe"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QFile::link(fifo, m_languages + QStringLiteral("pipe.def")));
    QByteArray big = definition("Big", "ele=big");
    // The loop stops only once the size is over 4 MB, which is the limit the warning names.
    while (big.size() <= 4 * 1024 * 1024)
        big += "; padding to make the file larger than any definition\r\n";
    write(QStringLiteral("big.def"), big);

    LanguageSet set;
    set.setLanguagePath(m_languages);
    // The expected warnings follow file name order: big, pipe, zero.
    for (const char *file : {"big.def: larger than 4 MB", "pipe.def: not a regular file",
                             "zero.def: not a regular file"})
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("language definition skipped: ") +
                                        m_languages + QLatin1String(file)));
    QVERIFY(!set.Load());
    QCOMPARE(set.problems(), QStringList({QStringLiteral("big.def: larger than 4 MB"),
                                          QStringLiteral("pipe.def: not a regular file"),
                                          QStringLiteral("zero.def: not a regular file")}));
    QCOMPARE(set.count(), 3); // a.def, b.def, mydef
    QVERIFY(!kvn::LanguageRegistry::definition(QStringLiteral("Big")));
}

void tst_LanguageSet::badColourStopsSetLang()
{
    // a.def is overwritten with an empty comentarios and a non-numeric palabras_clave; the test
    // expects the error to name comentarios.
    write(QStringLiteral("a.def"),
          definition("Alpha", "ele=js", "1", "0", "comentarios=\r\npalabras_clave=oops\r\n"));
    LanguageSet set;
    set.setLanguagePath(m_languages);
    QVERIFY(set.Load());
    CodeEditor editor;
    editor.setTabSize(7);
    QVERIFY(!set.SetLang(QStringLiteral("a.js"), &editor));
    QVERIFY2(set.errorString().contains(QLatin1String("comentarios")),
             qPrintable(set.errorString()));
    // What came before the bad colour stays applied; what comes after does not.
    QCOMPARE(editor.Language(), QStringLiteral("Alpha"));
    // The highlighted-line colour (index 2) comes before the bad colour and is applied; the tab
    // width comes after it, so it stays 7.
    QCOMPARE(editor.GetColor(CodeEditor::ColorHighlightedLine), set.entry(1).Colours.at(2).toInt());
    QCOMPARE(editor.TabSize(), 7);
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_LanguageSet)
#include "tst_languageset.moc"
