// Feeds arbitrary bytes to the language set as a definition file, dresses an editor with the
// language it defines and colours a text with it, so that the definition lexer's set-up from the
// definition and its walk over text both run.
#include "fuzzinput.h"
#include "kvncodeeditor.h"
#include "kvnlanguageset.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t MaxInput = 4 * 1024;

// Comments, strings, tags, entities and escapes of every sample language, and lines that end
// inside them, to be coloured by whatever the fuzzed definition says they are.
const char SampleText[] = "/* block\n comment */ select x from t; -- line\n"
                          "<html a=\"v\" b='w'>&amp; <!-- c\n --> <?php echo \"s\\\"q\"; ?>\n"
                          "#define X 1 // c\n'''doc\nstring''' def f(): return 'a\\'b'\n"
                          "{ begin end } \"unclosed\n<tag attr=\"unclosed\n";

struct Harness
{
    Harness()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        editor = new kvn::CodeEditor;
        sci = editor->findChild<QsciScintilla *>(QStringLiteral("scintilla"));
        if (!sci || !folder.isValid())
            std::abort();
        set.setSettingsFolder(folder.path() + QLatin1Char('/'));
    }
    int argc = 1;
    char name[16] = "fuzz_langdef";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr; // kept to the end of the process, as Qt expects
    kvn::CodeEditor *editor = nullptr;
    QsciScintilla *sci = nullptr;
    QTemporaryDir folder;
    kvn::LanguageSet set;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness *h = new Harness;
    if (size > MaxInput)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    writeFuzzInput(h->folder.filePath(QStringLiteral("fuzz.def")), bytes);
    const bool loaded = h->set.Load(h->folder.path());
    // One file: it either loads as one language or is reported as one problem.
    if (loaded != (h->set.count() == 1) || h->set.problems().size() != 1 - h->set.count())
        std::abort();
    if (h->set.count() == 0)
        return 0;
    const kvn::LanguageSet::Entry &entry = h->set.entry(1);
    if (entry.Colours.size() != kvn::LanguageSet::colourKeys().size())
        std::abort();
    const QString extension = entry.Extensions.value(0, QStringLiteral("fuzz"));
    (void)h->set.SetLang(QStringLiteral("file.") + extension, h->editor);
    h->editor->setLanguage(entry.Name);
    h->editor->setText(QString::fromUtf8(SampleText) + QString::fromUtf8(bytes.left(256)));
    h->sci->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    return 0;
}
