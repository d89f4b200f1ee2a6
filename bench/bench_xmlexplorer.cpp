// Opens generated XML documents of about 100 MB in the explorer's tree and compares with
// `xmllint --noout` on the same file. Three shapes: "wide" (one element with a million
// children), "deep" (chains of 200 nested elements) and "records" (many small nested records).
// For each it prints the time until the tree is browsable (parsed, laid out and painted),
// xmllint's time and the ratio, the peak memory the open added, and the longest time the event
// loop was held while the tree was shown, scrolled to its end and to its middle; then PASS or
// FAIL against: ratio <= 3, memory <= 4 x the file's size, longest hold <= 100 ms.
// Expanding the million-child element, which the tree leaves closed, is timed and shown
// separately, and so is filling the source view with the "wide" file when its tab is shown.
//
// Usage: bench_xmlexplorer [--size MB] [--keep DIR]
// Exit code 0 when every target is met.
#include "kvncodeeditor.h"
#include "kvnitemroles.h"
#include "xmlsourcefile.h"
#include "xmltree.h"
#include "xmltreemodel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <functional>

namespace {

constexpr double kRatioTarget = 3.0;
constexpr double kMemoryTarget = 4.0;
constexpr double kHoldTargetMs = 100.0;

// Writes @p path from chunks made by @p next until it holds @p bytes.
void generate(const QString &path, qint64 bytes, const QByteArray &head, const QByteArray &tail,
              const std::function<QByteArray(qint64)> &next)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray buffer = head;
    qint64 written = 0;
    for (qint64 n = 0; written + buffer.size() < bytes - tail.size(); ++n) {
        buffer += next(n);
        if (buffer.size() > (1 << 20)) {
            written += file.write(buffer);
            buffer.clear();
        }
    }
    buffer += tail;
    file.write(buffer);
}

QByteArray filler(qint64 n, int length)
{
    QByteArray text = "text " + QByteArray::number(n) + " ";
    while (text.size() < length)
        text += "lorem ipsum dolor sit amet ";
    text.truncate(length);
    return text;
}

void makeWide(const QString &path, qint64 bytes)
{
    // A million children of one element share the size.
    const qint64 children = 1000000;
    const int text = int(qMax<qint64>(8, bytes / children - 40));
    generate(path, bytes, "<?xml version=\"1.0\"?>\n<list>\n", "</list>\n", [&](qint64 n) {
        return "  <item id=\"" + QByteArray::number(n) + "\" kind=\"k\">" + filler(n, text) +
               "</item>\n";
    });
}

void makeDeep(const QString &path, qint64 bytes)
{
    generate(path, bytes, "<?xml version=\"1.0\"?>\n<deep>\n", "</deep>\n", [](qint64 n) {
        QByteArray chain;
        constexpr int Depth = 200; // below libxml2's nesting limit of 256
        for (int level = 0; level < Depth; ++level)
            chain += "<d l=\"" + QByteArray::number(level) + "\">" + filler(n, 24);
        for (int level = 0; level < Depth; ++level)
            chain += "</d>";
        return chain + '\n';
    });
}

void makeRecords(const QString &path, qint64 bytes)
{
    generate(path, bytes, "<?xml version=\"1.0\"?>\n<records>\n", "</records>\n", [](qint64 n) {
        return "  <record id=\"" + QByteArray::number(n) + "\">\n    <name>" + filler(n, 30) +
               "</name>\n    <value unit=\"kg\">" + QByteArray::number(n * 7 % 1000) +
               "</value>\n    <tags><tag>a</tag><tag>b</tag></tags>\n    <!-- " + filler(n, 20) +
               " -->\n  </record>\n";
    });
}

double peakMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

double currentMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs @p step and then the event loop until it is idle; gives the time held.
double held(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return ms(timer);
}

// The measuring child: opens one file and prints "open MS hold MS memory MB expand MS".
int measureOne(const QString &path)
{
    QTreeView view;
    view.setHeaderHidden(true);
    view.setUniformRowHeights(true);
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();
    const double baseline = currentMemoryMB();

    QElapsedTimer timer;
    timer.start();
    xmlexplorer::XMLTree tree;
    tree.SetTreeView(&view);
    if (!tree.OpenXMLFile(path)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(tree.errorString()));
        return 1;
    }
    const double parse = ms(timer);
    // Browsable: the first rows are laid out and painted.
    const double firstShow = held([&] { view.repaint(); });
    const double open = ms(timer);

    double hold = firstShow;
    QScrollBar *bar = view.verticalScrollBar();
    hold = qMax(hold, held([&] { bar->setValue(bar->maximum()); }));
    hold = qMax(hold, held([&] { bar->setValue(bar->maximum() / 2); }));
    hold = qMax(hold, held([&] {
                    const QModelIndex last = view.indexAt(QPoint(5, view.viewport()->height() - 5));
                    view.setCurrentIndex(last);
                    (void)last.data(kvn::ItemKeyRole);
                }));
    const double memory = peakMemoryMB() - baseline;

    // The biggest folder the tree left closed, opened by the user.
    double expand = 0;
    auto *model = qobject_cast<xmlexplorer::XmlTreeModel *>(view.model());
    const QModelIndex root = model->index(0, 0);
    if (!view.isExpanded(root))
        expand = held([&] { view.expand(root); });

    std::printf("parse %.1f open %.1f hold %.1f memory %.1f expand %.1f items %lld\n", parse, open,
                hold, memory, expand, static_cast<long long>(model->itemCount()));
    return 0;
}

// The source view's child: reads one file into the editor, shows it and moves to its end.
int measureSource(const QString &path)
{
    kvn::CodeEditor editor;
    editor.resize(800, 600);
    editor.show();
    QCoreApplication::processEvents();
    const double baseline = currentMemoryMB();
    QElapsedTimer timer;
    timer.start();
    xmlexplorer::XmlSourceFile source;
    if (!source.load(path))
        return 1;
    const QString text = source.takeText();
    const auto length = int(text.size());
    editor.setText(text);
    held([&] { editor.repaint(); });
    const double shown = ms(timer);
    const double end = held([&] { editor.setSelStart(length); });
    std::printf("fill %.1f end %.1f memory %.1f\n", shown, end, peakMemoryMB() - baseline);
    return 0;
}

double xmllintMs(const QString &path)
{
    QProcess lint;
    QElapsedTimer timer;
    timer.start();
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    if (!lint.waitForFinished(600000) || lint.exitCode() != 0)
        return -1;
    return ms(timer);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--measure") == 0) {
        QApplication app(argc, argv);
        return measureOne(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && qstrcmp(argv[1], "--measure-source") == 0) {
        QApplication app(argc, argv);
        return measureSource(QString::fromLocal8Bit(argv[2]));
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("size"), QStringLiteral("Document size in MB."),
                      QStringLiteral("MB"), QStringLiteral("100")});
    parser.addOption({QStringLiteral("keep"),
                      QStringLiteral("Folder for the generated files (kept)."),
                      QStringLiteral("DIR")});
    parser.process(app);
    const qint64 bytes = parser.value(QStringLiteral("size")).toLongLong() * 1000 * 1000;

    QTemporaryDir temporary;
    const QString folder = parser.isSet(QStringLiteral("keep"))
                               ? parser.value(QStringLiteral("keep"))
                               : temporary.path();
    QDir().mkpath(folder);

    struct Shape
    {
        const char *name;
        void (*make)(const QString &, qint64);
    };
    const Shape shapes[] = {{"wide", makeWide}, {"deep", makeDeep}, {"records", makeRecords}};

    bool allMet = true;
    std::printf("%-8s %8s %9s %9s %6s %9s %7s %9s %9s  %s\n", "shape", "size MB", "open ms",
                "xmllint", "ratio", "memory MB", "x size", "hold ms", "expand ms", "result");
    for (const Shape &shape : shapes) {
        const QString path =
            folder + QLatin1Char('/') + QLatin1String(shape.name) + QLatin1String(".xml");
        if (!QFile::exists(path))
            shape.make(path, bytes);
        const double size = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
        const double lint = xmllintMs(path);
        (void)xmllintMs(path); // a second run, from the page cache like the first measurement
        const double lintWarm = xmllintMs(path);

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), path});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::printf("%-8s could not be measured\n", shape.name);
            allMet = false;
            continue;
        }
        const QList<QByteArray> f = child.readAllStandardOutput().simplified().split(' ');
        const double open = f.value(3).toDouble();
        const double hold = f.value(5).toDouble();
        const double memory = f.value(7).toDouble();
        const double expand = f.value(9).toDouble();
        const double reference = lintWarm > 0 ? lintWarm : lint;
        const double ratio = reference > 0 ? open / reference : 0;
        const bool met = reference > 0 && ratio <= kRatioTarget && memory <= kMemoryTarget * size &&
                         hold <= kHoldTargetMs;
        allMet = allMet && met;
        std::printf("%-8s %8.1f %9.0f %9.0f %6.2f %9.0f %7.2f %9.1f %9.0f  %s (items %s)\n",
                    shape.name, size, open, reference, ratio, memory, memory / size, hold, expand,
                    met ? "PASS" : "FAIL", f.value(11).constData());
    }
    {
        const QString wide = folder + QLatin1String("/wide.xml");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure-source"), wide});
        if (child.waitForFinished(600000) && child.exitCode() == 0) {
            const QList<QByteArray> f = child.readAllStandardOutput().simplified().split(' ');
            std::printf("source view, wide: filled and shown in %s ms, caret to the end %s ms, "
                        "memory %s MB (not a target)\n",
                        f.value(1).constData(), f.value(3).constData(), f.value(5).constData());
        }
    }
    std::printf("targets: ratio <= %.0f, memory <= %.0f x size, hold <= %.0f ms; "
                "expand: opening the closed million-child element (not a target)\n",
                kRatioTarget, kMemoryTarget, kHoldTargetMs);
    return allMet ? 0 : 1;
}
