// A snippet library of 10,000 snippets in 50 categories of one language: times building the
// category tree (the host's tree through cCodeLibrary::GetCategories, and the browser's tree,
// painted) and opening snippets in the browser's code view, dressed by their language. Prints
// the worst and the median time of each and whether the worst stays under 100 ms.
//
// Usage: bench_codelibrary [languages-folder] [--snippets N] [--categories N] [--runs N]
// Exit code 0 when every target is met.
#include "ccodelibrary.h"
#include "librarystore.h"
#include "mdimain.h"

#include "kvncodeeditor.h"
#include "kvnitemroles.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Each worst time must be strictly below this for its measure to count as met in report.
constexpr double kTargetMs = 100.0;

struct Timing
{
    double worst = 0;
    double median = 0;
};

// Times step once per run with its own timer, converting nanoseconds to milliseconds, then sorts
// the times: the worst is the last, the median the element at size / 2, the upper middle one for
// an even count (index 10 of 20 runs). The list must not be empty, and main keeps every run count
// at 1 or more.
Timing measure(int runs, const std::function<void(int)> &step)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step(i);
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    return {times.last(), times.at(times.size() / 2)};
}

// Prints one aligned line per measure and returns whether its worst time stayed under the target;
// the median is shown only for information.
bool report(const char *what, const Timing &t)
{
    const bool met = t.worst < kTargetMs;
    std::printf("%-44s worst %8.2f ms  median %8.2f ms  %s\n", what, t.worst, t.median,
                met ? "under 100 ms" : "OVER 100 ms");
    return met;
}

// Builds 61 lines: a header naming the snippet and its extension, then 60 lines whose numbers vary
// with n, so no two snippets have the same text.
QByteArray snippetText(int n, const char *extension)
{
    QByteArray text = "// snippet " + QByteArray::number(n) + "." + extension + "\n";
    for (int line = 0; line < 60; ++line)
        text += "int value" + QByteArray::number(line) + " = compute(\"text\", " +
                QByteArray::number(line * n) + "); /* note */\n";
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    // Runs without a display unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the code library's category tree and snippet opening."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("languages"),
                                 QStringLiteral("Folder of language definitions."));
    const QCommandLineOption snippetsOption(QStringLiteral("snippets"),
                                            QStringLiteral("Snippets in all (10000)."),
                                            QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption categoriesOption(QStringLiteral("categories"),
                                              QStringLiteral("Categories (50)."),
                                              QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs of each measure (20)."),
                                        QStringLiteral("n"), QStringLiteral("20"));
    parser.addOptions({snippetsOption, categoriesOption, runsOption});
    parser.process(app);
    // A value that is not a number reads as 0 and is raised to 1, as is any negative one.
    const int snippets = std::max(1, parser.value(snippetsOption).toInt());
    const int categories = std::max(1, parser.value(categoriesOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QString languages =
        parser.positionalArguments().value(0, QStringLiteral(KVN_SAMPLE_LANGUAGES));

    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    // HALVERA_HOME is pointed at a folder inside the temporary directory, which is removed when
    // dir goes out of scope.
    qputenv("HALVERA_HOME", QFile::encodeName(home));
    codelibrary::cCodeLibrary library;
    library.setDataPath(dir.path() + QLatin1Char('/'));
    library.setLanguagePath(languages + QLatin1Char('/'));

    const char *extensions[] = {"cpp", "js", "py", "sql", "htm"};
    QElapsedTimer made;
    made.start();
    const QString language = QStringLiteral("Mixed");
    // Snippet s goes to category s % categories and gets extension s % 5, so 10,000 snippets in 50
    // categories give 200 per category. Names are zero-padded, as in "Category 07" and
    // "snippet00042.cpp".
    for (int c = 0; c < categories; ++c) {
        const QString folder = library.DataPath() + language +
                               QStringLiteral("/Category %1/").arg(c, 2, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int s = c; s < snippets; s += categories) {
            const char *extension = extensions[s % 5];
            QFile file(folder + QStringLiteral("snippet%1.").arg(s, 5, 10, QLatin1Char('0')) +
                       QLatin1String(extension));
            // Exit code 2 marks a setup failure, apart from a missed target.
            if (!file.open(QIODevice::WriteOnly))
                return 2;
            file.write(snippetText(s, extension));
        }
    }
    std::printf("library: %d snippets in %d categories, made in %.0f ms\n", snippets, categories,
                double(made.elapsed()));

    // Lists every category's snippets with no tree, so that the report can show how much of the
    // host's tree time is spent reading folders.
    const Timing listing = measure(runs, [&](int) {
        for (const QString &category : library.Categories(language))
            library.Snippets(language, category);
    });
    QTreeWidget hostTree;
    const Timing host = measure(runs, [&](int) { library.GetCategories(language, &hostTree); });
    // Counts the items the last run left in the host's tree.
    int items = 0;
    for (QTreeWidgetItemIterator it(&hostTree); *it; ++it)
        ++items;
    std::printf("tree items: %d\n", items);

    codelibrary::MdiMain browser;
    browser.resize(1280, 900);
    browser.show();
    QApplication::processEvents();
    // Typing the name builds the tree once; each run then rebuilds it over the last one, as
    // choosing another language of the same size does.
    browser.languageBox()->setEditText(language);
    const Timing browserTree = measure(runs, [&](int) {
        browser.buildTree(language);
        browser.tree()->viewport()->repaint();
    });

    // Collects the items tagged "File" in the tree the last run built; only these are opened.
    QList<QTreeWidgetItem *> files;
    for (QTreeWidgetItemIterator it(browser.tree()); *it; ++it) {
        if ((*it)->data(0, kvn::ItemTagRole).toString() == QLatin1String("File"))
            files << *it;
    }
    // A fixed seed makes every run of the program open the same sequence of snippets. At least 50
    // openings are timed, even when fewer runs are asked for.
    QRandomGenerator random(20261213);
    QString lastLanguage;
    const Timing open = measure(std::max(runs, 50), [&](int) {
        QTreeWidgetItem *item = files.at(int(random.bounded(qsizetype(files.size()))));
        browser.tree()->setCurrentItem(item);
        browser.openSnippet(item);
        browser.codeView()->repaint();
        // Kept so that the printout shows which language the code view chose for the last snippet.
        lastLanguage = browser.codeView()->Language();
    });
    std::printf("last snippet dressed as: %s\n", qPrintable(lastLanguage));

    // Each report is called before it is combined with met, so every line prints even after an
    // earlier target was missed.
    bool met = report("category tree, host's tree (GetCategories)", host);
    std::printf("%-44s worst %8.2f ms  median %8.2f ms\n",
                "  of which: listing the category folders", listing.worst, listing.median);
    met = report("category tree, browser's tree, painted", browserTree) && met;
    met = report("open a snippet, coloured and painted", open) && met;
    // 0 only when all three measures are under the target, else 1.
    return met ? 0 : 1;
}
