#include "kvncodeeditor.h"
#include "kvnlanguageset.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using kvn::CodeEditor;
using kvn::LanguageSet;

// Each shipped language definition colours a sample of its language, and the colouring is
// compared with the one kept beside the sample: references/<definition>.<ext> and its ".styles".
// KVN_UPDATE_REFERENCES=1 writes the ".styles" files instead
// (scripts/refresh-language-references.sh).

namespace {

const QString languagesDir = QStringLiteral(KVN_LANGUAGES_DIR);
const QString referencesDir = QStringLiteral(KVN_REFERENCES_DIR);
const QString stylesSuffix = QStringLiteral(".styles");

bool updating()
{
    return qEnvironmentVariableIntValue("KVN_UPDATE_REFERENCES") == 1;
}

// The definition files the editor loads: names ending in lower-case "def".
QStringList definitionFiles()
{
    QDir dir(languagesDir);
    dir.setNameFilters({QStringLiteral("*def")});
    dir.setFilter(QDir::Files | QDir::CaseSensitive);
    return dir.entryList(QDir::NoFilter, QDir::Name);
}

QString baseName(const QString &definitionFile)
{
    return definitionFile.chopped(definitionFile.endsWith(QLatin1String(".def")) ? 4 : 3);
}

// The samples in the references folder, by the definition they are for.
QMap<QString, QStringList> samplesByDefinition()
{
    QMap<QString, QStringList> out;
    const QStringList files = QDir(referencesDir).entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        if (!file.endsWith(stylesSuffix))
            out[file.section(QLatin1Char('.'), 0, 0)].append(file);
    }
    return out;
}

// The name a definition registers, read the way the editor reads it: from a folder of its own.
QString languageName(const QString &definitionFile)
{
    QTemporaryDir dir;
    if (!QFile::copy(QDir(languagesDir).filePath(definitionFile), dir.filePath(definitionFile)))
        return QString();
    LanguageSet set;
    if (!set.Load(dir.path()) || set.count() != 1)
        return QString();
    return set.entry(1).Name;
}

// One line per run of one style within a line: "line:column style text", the style by the name
// the lexer describes it with. Line ends are left out, and so are blanks in the plain-text style:
// neither shows a colour a reader could check.
QStringList render(QsciScintilla *sci)
{
    const QsciLexer *lexer = sci->lexer();
    const int length = int(sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    QByteArray bytes(length, '\0');
    QByteArray styles(length, '\0');
    for (int pos = 0; pos < length; ++pos) {
        bytes[pos] = char(sci->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, long(pos)));
        styles[pos] = char(sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, long(pos)));
    }

    QStringList out;
    int line = 1;
    int column = 1;
    int pos = 0;
    while (pos < length) {
        if (bytes.at(pos) == '\n' || bytes.at(pos) == '\r') {
            if (bytes.at(pos) == '\n') {
                ++line;
                column = 1;
            }
            ++pos;
            continue;
        }
        int end = pos + 1;
        while (end < length && styles.at(end) == styles.at(pos) && bytes.at(end) != '\n' &&
               bytes.at(end) != '\r')
            ++end;
        const QString text = QString::fromUtf8(bytes.mid(pos, end - pos));
        const int style = static_cast<unsigned char>(styles.at(pos));
        const bool plain = style == CodeEditor::StyleText || style == CodeEditor::StyleTagText;
        // Plain text is shown without the blanks around it.
        int lead = 0;
        while (plain && lead < text.size() && text.at(lead).isSpace())
            ++lead;
        const QString shown = plain ? text.trimmed() : text;
        if (!shown.isEmpty()) {
            const QString name = lexer ? lexer->description(style) : QString();
            out.append(QStringLiteral("%1:%2 %3 %4")
                           .arg(line)
                           .arg(column + lead)
                           .arg(name.isEmpty() ? QString::number(style) : name, shown));
        }
        column += int(text.size());
        pos = end;
    }
    return out;
}

// The first lines where the two differ, with their line numbers in the .styles file.
QString firstDifference(const QStringList &expected, const QStringList &actual)
{
    qsizetype first = 0;
    while (first < expected.size() && first < actual.size() &&
           expected.at(first) == actual.at(first))
        ++first;
    QString out = QStringLiteral("differs from line %1 of the .styles file:\n").arg(first + 1);
    const qsizetype last = std::min(std::max(expected.size(), actual.size()), first + 6);
    for (qsizetype i = first; i < last; ++i) {
        if (i < expected.size() && i < actual.size() && expected.at(i) == actual.at(i)) {
            out += QStringLiteral("   %1: %2\n").arg(i + 1).arg(actual.at(i));
            continue;
        }
        if (i < expected.size())
            out += QStringLiteral("  -%1: %2\n").arg(i + 1).arg(expected.at(i));
        if (i < actual.size())
            out += QStringLiteral("  +%1: %2\n").arg(i + 1).arg(actual.at(i));
    }
    out += QStringLiteral("(- expected, + coloured now; KVN_UPDATE_REFERENCES=1 rewrites it)");
    return out;
}

} // namespace

class tst_LanguageReferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyDefinitionHasAReference();
    void colouring_data();
    void colouring();
};

void tst_LanguageReferences::everyDefinitionHasAReference()
{
    const QStringList definitions = definitionFiles();
    QVERIFY2(!definitions.isEmpty(), qPrintable(languagesDir));
    QMap<QString, QStringList> samples = samplesByDefinition();
    QStringList faults;
    for (const QString &definition : definitions) {
        const QStringList sample = samples.take(baseName(definition));
        if (sample.size() != 1) {
            faults.append(QStringLiteral("%1: %2 samples in %3 (one is needed)")
                              .arg(definition)
                              .arg(sample.size())
                              .arg(referencesDir));
        } else if (!updating() &&
                   !QFile::exists(QDir(referencesDir).filePath(sample.first() + stylesSuffix))) {
            faults.append(
                QStringLiteral("%1: no %2%3").arg(definition, sample.first(), stylesSuffix));
        }
    }
    for (auto it = samples.cbegin(); it != samples.cend(); ++it)
        faults.append(QStringLiteral("%1: a sample for no shipped definition").arg(it->join(u' ')));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

void tst_LanguageReferences::colouring_data()
{
    QTest::addColumn<QString>("language"); // the name the definition registers
    QTest::addColumn<QString>("sample");

    const QMap<QString, QStringList> samples = samplesByDefinition();
    for (const QString &definition : definitionFiles()) {
        const QStringList sample = samples.value(baseName(definition));
        // A definition without a sample is reported by everyDefinitionHasAReference().
        if (sample.size() == 1)
            QTest::newRow(qPrintable(definition)) << languageName(definition) << sample.first();
    }
}

void tst_LanguageReferences::colouring()
{
    QFETCH(QString, language);
    QFETCH(QString, sample);
    QVERIFY2(!language.isEmpty(), "the definition does not load on its own");

    // As the editor does: every shipped definition loaded, the language chosen by extension.
    LanguageSet set;
    QVERIFY2(set.Load(languagesDir), qPrintable(set.problems().join(u'\n')));
    CodeEditor editor;
    const QString samplePath = QDir(referencesDir).filePath(sample);
    QVERIFY2(editor.OpenFile(samplePath), qPrintable(editor.errorString()));
    QVERIFY2(set.SetLang(samplePath, &editor), qPrintable(set.errorString()));
    QCOMPARE(editor.Language(), language);

    auto *sci = editor.findChild<QsciScintilla *>(QStringLiteral("scintilla"));
    QVERIFY(sci);
    sci->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    const QStringList actual = render(sci);

    QFile styles(samplePath + stylesSuffix);
    if (updating()) {
        QVERIFY2(styles.open(QIODevice::WriteOnly | QIODevice::Truncate),
                 qPrintable(styles.errorString()));
        styles.write((actual.join(u'\n') + u'\n').toUtf8());
        qInfo("wrote %s", qPrintable(styles.fileName()));
        return;
    }
    QVERIFY2(styles.open(QIODevice::ReadOnly), qPrintable(styles.fileName()));
    QStringList expected = QString::fromUtf8(styles.readAll()).split(u'\n');
    if (!expected.isEmpty() && expected.constLast().isEmpty())
        expected.removeLast();
    if (expected != actual)
        QFAIL(qPrintable(sample + u' ' + firstDifference(expected, actual)));
}

QTEST_MAIN(tst_LanguageReferences)
#include "tst_languagereferences.moc"
