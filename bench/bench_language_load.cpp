// Loads a folder of 100 syntax language definitions with kvn::LanguageSet::Load() and prints the
// best time over several runs and whether it stays under 50 ms. The folder is made in a temporary
// place from copies of the sample definitions, each copy under its own file and language name,
// so that the registry really holds 100 languages.
//
// Usage: bench_language_load [samples-folder] [--files N] [--runs N]
// Exit code 0 when the target is met.
#include "kvnlanguageset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr double kTargetMs = 50.0;

// The definition's text with its [Name] value made unique by @p suffix.
QByteArray renamed(QByteArray text, int suffix)
{
    const int section = int(text.toLower().indexOf("[name]"));
    if (section < 0)
        return text;
    const int ele = int(text.toLower().indexOf("ele=", section));
    if (ele < 0)
        return text;
    int lineEnd = int(text.indexOf('\n', ele));
    if (lineEnd < 0)
        lineEnd = int(text.size());
    if (lineEnd > ele && text.at(lineEnd - 1) == '\r')
        --lineEnd;
    text.insert(lineEnd, ' ' + QByteArray::number(suffix));
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times loading a folder of syntax language definitions."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("samples"),
        QStringLiteral("Folder of sample definitions (the source tree's samples/languages)."));
    const QCommandLineOption filesOption(QStringLiteral("files"),
                                         QStringLiteral("Definitions in the folder (100)."),
                                         QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Loads; the best counts (10)."),
                                        QStringLiteral("n"), QStringLiteral("10"));
    parser.addOption(filesOption);
    parser.addOption(runsOption);
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QDir samples(args.isEmpty() ? QStringLiteral(KVN_SAMPLE_LANGUAGES) : args.at(0));
    const int files = parser.value(filesOption).toInt();
    const int runs = std::max(1, parser.value(runsOption).toInt());
    if (files <= 0)
        parser.showHelp(2);

    QList<QByteArray> sources;
    for (const QString &name : samples.entryList({QStringLiteral("*.def")}, QDir::Files)) {
        QFile file(samples.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            sources.append(file.readAll());
    }
    if (sources.isEmpty()) {
        std::fprintf(stderr, "no definitions in %s\n", qPrintable(samples.absolutePath()));
        return 2;
    }

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(folder.errorString()));
        return 2;
    }
    for (int i = 0; i < files; ++i) {
        QFile copy(folder.filePath(QStringLiteral("lang%1.def").arg(i, 3, 10, QLatin1Char('0'))));
        if (!copy.open(QIODevice::WriteOnly) ||
            copy.write(renamed(sources.at(i % sources.size()), i)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(copy.fileName()));
            return 2;
        }
    }

    kvn::LanguageSet set;
    set.setLanguagePath(folder.path() + QLatin1Char('/'));
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const bool ok = set.Load();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!ok || set.count() != files) {
            std::printf("FAIL: Load() gave %d of %d languages: %s\n", set.count(), files,
                        qPrintable(set.errorString()));
            return 1;
        }
        std::printf("  run %d: %.2f ms\n", run + 1, ms);
        best = std::min(best, ms);
    }
    const bool pass = best < kTargetMs;
    std::printf("%d definitions loaded in %.2f ms (best of %d)  %s (target under %.0f ms)\n", files,
                best, runs, pass ? "PASS" : "FAIL", kTargetMs);
    return pass ? 0 : 1;
}
