// Extracts two archives through kvnUnzip.cUnzip (Unzip of everything, messages off, existing
// files overwritten) and beside it with `unzip -o -q` and `bsdtar -xf`, each
// into a fresh folder; then lists a 100,000-entry archive with Directory beside `unzip -l`.
// The archives are made once by python3 and `zip` and reused:
//   mixed.zip  about 300 MB of text, random and repetitive binary files (76 entries);
//   small.zip  10,000 text files of 200 B to 8 KB in 20 folders;
//   many.zip   100,000 tiny entries in 100 folders.
// Each time is the best of three runs. After each extraction the tree is checked against the
// one unzip made (file count and bytes).
// Targets: on each archive at least 2 x faster than unzip and no slower than bsdtar; the
// 100,000-entry listing under 1 s. Exit code 0 when every target is met.
//
// Usage: bench_unzip [--keep DIR]   (default: <temp>/kvn-bench-unzip)
#include "cunzip.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr double kUnzipFactor = 2.0;
constexpr double kListTargetS = 1.0;

const char kGenerator[] = R"(
import os, random, sys, zipfile
random.seed(7)
root = sys.argv[1]
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 10)))
         for _ in range(5000)]
def text(n):
    out, size = [], 0
    while size < n:
        line = ' '.join(random.choice(words) for _ in range(random.randint(4, 14))) + '\n'
        out.append(line); size += len(line)
    return ''.join(out)[:n].encode()
mixed = os.path.join(root, 'mixed'); os.makedirs(mixed, exist_ok=True)
total, i = 0, 0
while total < 300 * 1024 * 1024:
    kind = i % 4
    n = random.choice([4096, 65536, 1 << 20, 5 << 20, 12 << 20])
    if kind < 2: data = text(n)
    elif kind == 2: data = os.urandom(n)
    else: data = bytes(random.getrandbits(8) & 0x0f for _ in range(min(n, 1 << 20))) * max(1, n >> 20)
    name = 'f%04d.%s' % (i, 'txt' if kind < 2 else 'bin')
    open(os.path.join(mixed, name), 'wb').write(data)
    total += len(data); i += 1
small = os.path.join(root, 'small')
for j in range(10000):
    d = os.path.join(small, 'd%02d' % (j // 500)); os.makedirs(d, exist_ok=True)
    open(os.path.join(d, 's%05d.txt' % j), 'wb').write(text(random.randint(200, 8000)))
with zipfile.ZipFile(os.path.join(root, 'many.zip.part'), 'w', zipfile.ZIP_DEFLATED) as z:
    for j in range(100000):
        z.writestr('dir%03d/entry%06d.txt' % (j // 1000, j), b'x' * (j % 50))
os.rename(os.path.join(root, 'many.zip.part'), os.path.join(root, 'many.zip'))
)";

bool run(const QString &program, const QStringList &arguments, const QString &folder = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool ensureArchives(const QString &root)
{
    const QDir dir(root);
    if (dir.exists(u"mixed.zip"_s) && dir.exists(u"small.zip"_s) && dir.exists(u"many.zip"_s))
        return true;
    std::printf("making the archives in %s ...\n", qPrintable(root));
    std::fflush(stdout);
    QDir().mkpath(root);
    QDir(dir.filePath(u"mixed"_s)).removeRecursively();
    QDir(dir.filePath(u"small"_s)).removeRecursively();
    QFile::remove(dir.filePath(u"mixed.zip"_s));
    QFile::remove(dir.filePath(u"small.zip"_s));
    bool ok = run(u"python3"_s, {u"-c"_s, QString::fromUtf8(kGenerator), root}) &&
              run(u"zip"_s, {u"-q"_s, u"-r"_s, dir.filePath(u"mixed.zip"_s), u"."_s},
                  dir.filePath(u"mixed"_s)) &&
              run(u"zip"_s, {u"-q"_s, u"-r"_s, dir.filePath(u"small.zip"_s), u"."_s},
                  dir.filePath(u"small"_s));
    QDir(dir.filePath(u"mixed"_s)).removeRecursively();
    QDir(dir.filePath(u"small"_s)).removeRecursively();
    return ok;
}

struct Tree
{
    qint64 files = 0;
    qint64 bytes = 0;
    bool operator==(const Tree &) const = default;
};

Tree measure(const QString &folder)
{
    Tree tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++tree.files;
        tree.bytes += it.fileInfo().size();
    }
    return tree;
}

// Best of three, each into a fresh, empty folder.
double bestOf(const QString &target, const std::function<bool()> &extract)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        QElapsedTimer timer;
        timer.start();
        if (!extract())
            return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

bool extractWithComponent(const QString &archive, const QString &target)
{
    kvnunzip::cUnzip unzip;
    unzip.setZipFile(archive);
    unzip.setUnzipFolder(target);
    unzip.setUseFolderNames(true);
    unzip.setOverwriteExisting(true);
    unzip.setMessageLevel(kvnunzip::cUnzip::euzNoMessages);
    // With no list read, everything is extracted, as `unzip` would.
    return unzip.Unzip();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"keep"_s, u"Folder for the archives (made when missing)."_s, u"DIR"_s,
                      QDir::tempPath() + u"/kvn-bench-unzip"_s});
    parser.process(app);
    const QString root = QDir(parser.value(u"keep"_s)).absolutePath();
    if (!ensureArchives(root)) {
        std::fprintf(stderr, "cannot make the archives in %s\n", qPrintable(root));
        return 2;
    }
    const QDir dir(root);
    bool pass = true;

    for (const QString &name : {u"mixed.zip"_s, u"small.zip"_s}) {
        const QString archive = dir.filePath(name);
        const QString ours = dir.filePath(u"out-ours"_s);
        const QString theirs = dir.filePath(u"out-unzip"_s);
        const QString tar = dir.filePath(u"out-bsdtar"_s);
        const double unzipS = bestOf(theirs, [&] {
            return run(u"unzip"_s, {u"-o"_s, u"-q"_s, archive, u"-d"_s, theirs});
        });
        const double bsdtarS = bestOf(tar, [&] {
            return run(u"bsdtar"_s, {u"-xf"_s, archive, u"-C"_s, tar});
        });
        const double oursS = bestOf(ours, [&] { return extractWithComponent(archive, ours); });
        const Tree expected = measure(theirs);
        const bool same = oursS > 0 && measure(ours) == expected;
        const bool ok =
            same && unzipS > 0 && bsdtarS > 0 && oursS * kUnzipFactor <= unzipS && oursS <= bsdtarS;
        pass = pass && ok;
        std::printf("%-9s %lld files, %.0f MB: kvnUnzip %.3f s, unzip %.3f s (x%.2f), "
                    "bsdtar %.3f s (x%.2f)%s  %s\n",
                    qPrintable(name), expected.files, expected.bytes / 1e6, oursS, unzipS,
                    unzipS / oursS, bsdtarS, bsdtarS / oursS, same ? "" : "  TREE DIFFERS",
                    ok ? "PASS" : "FAIL");
        for (const QString &folder : {ours, theirs, tar})
            QDir(folder).removeRecursively();
    }

    const QString many = dir.filePath(u"many.zip"_s);
    const double unzipListS = bestOf(dir.filePath(u"out-list"_s), [&] {
        return run(u"unzip"_s, {u"-l"_s, many});
    });
    int count = 0;
    const double oursListS = bestOf(dir.filePath(u"out-list"_s), [&] {
        kvnunzip::cUnzip unzip;
        unzip.setZipFile(many);
        unzip.Directory();
        count = unzip.FileCount();
        return count == 100000;
    });
    QDir(dir.filePath(u"out-list"_s)).removeRecursively();
    const bool listOk = oursListS > 0 && oursListS < kListTargetS;
    pass = pass && listOk;
    std::printf("listing   %d entries: kvnUnzip %.3f s (target < %.1f s), unzip -l %.3f s  %s\n",
                count, oursListS, kListTargetS, unzipListS, listOk ? "PASS" : "FAIL");
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
