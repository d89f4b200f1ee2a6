// Fills the image browser's thumbnail sheet from a folder of generated 12-megapixel JPEGs and
// compares with `vipsthumbnail --size 64` run on the same files in as many processes as there
// are cores. Prints the browser's wall time from choosing the folder to its last thumbnail,
// the time until the first 40 thumbnails are on the sheet, vipsthumbnail's time and the
// ratio, and the peak memory of the fill; then PASS or FAIL against: ratio <= 0.8, peak
// memory < 300 MB, first 40 thumbnails within 1 s.
//
// Usage: bench_imagebrowser [--count N] [--keep DIR]
// The generated files are kept in DIR (made when missing, reused when complete).
// Exit code 0 when every target is met.
#include "frmthumbs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>

namespace {

// Targets for the final verdict: the browser's fill time may take at most 0.8 of vipsthumbnail's
// time (browser 4000 ms against vips 5000 ms gives 0.80, a pass), the peak resident size during
// the fill must stay under 300 MB, and 40 thumbnails must be on the sheet within 1 s.
constexpr double kRatioTarget = 0.8;
constexpr double kMemoryTargetMB = 300.0;
constexpr double kFirstTargetMs = 1000.0;
constexpr int kFirstCount = 40;
// 4000 × 3000 is the 12,000,000 pixels of each generated photograph.
constexpr QSize kImageSize(4000, 3000);

// A photograph-like picture: gradients with some detail, different for every seed.
QImage makePicture(int seed)
{
    // The image starts uninitialised, but the gradient below fills the whole rect, so no stale
    // pixels reach the saved JPEG.
    QImage image(kImageSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kImageSize.width(), kImageSize.height());
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 180, 230));
    gradient.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 200, 60));
    painter.fillRect(image.rect(), gradient);
    // Centres wrap with the modulo, so they stay inside the picture; radii grow from 80 × 60 to
    // 353 × 255 at i = 39.
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv((seed * 13 + i * 29) % 360, 150, 200));
        painter.drawEllipse(QPoint((seed * 311 + i * 977) % kImageSize.width(),
                                   (seed * 199 + i * 613) % kImageSize.height()),
                            80 + i * 7, 60 + i * 5);
    }
    return image;
}

// Returns the paths photo0000.jpg, photo0001.jpg and so on in index order, and renders only those
// not already on disk, so a kept folder is reused as it is.
QStringList ensurePictures(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(
            QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
    QStringList missing;
    for (const QString &path : std::as_const(paths)) {
        if (!QFile::exists(path))
            missing.append(path);
    }
    if (!missing.isEmpty()) {
        std::printf("generating %lld pictures of %dx%d in %s ...\n",
                    static_cast<long long>(missing.size()), kImageSize.width(), kImageSize.height(),
                    qPrintable(folder));
        std::fflush(stdout);
        // Runs the missing renders in parallel on the global thread pool and returns only when
        // every file has been written.
        QtConcurrent::blockingMap(missing, [](const QString &path) {
            // The seed is read back from the name: "photo0007.jpg" gives "0007.jpg", then "0007",
            // then 7, so a picture regenerated later comes out the same.
            const int seed = path.section(QLatin1String("photo"), 1).left(4).toInt();
            makePicture(seed).save(path, "jpg", 90);
        });
    }
    return paths;
}

// Peak resident memory since the last reset, in MB.
double peakMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

void resetPeakMemory()
{
    // Writing "5" makes the kernel set the peak back to the current resident size; when the file
    // cannot be opened, the old peak stays.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Splits the files round-robin over one process per core; with 4 processes, process 0 gets files
// 0, 4, 8 and so on. The time runs from the first start to the last finish, or is -1 without the
// tool.
double runVips(const QStringList &paths)
{
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty())
        return -1;
    QTemporaryDir out;
    const int processes = std::max(1, QThread::idealThreadCount());
    QList<QProcess *> running;
    QElapsedTimer clock;
    clock.start();
    for (int p = 0; p < processes; ++p) {
        QStringList arguments = {QStringLiteral("--size"), QStringLiteral("64"),
                                 QStringLiteral("-o"), out.path() + QStringLiteral("/%s.jpg")};
        for (qsizetype i = p; i < paths.size(); i += processes)
            arguments.append(paths.at(i));
        auto *process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(vips, arguments);
        running.append(process);
    }
    // Waiting in start order still ends after the slowest process, because the clock is read only
    // after all have been awaited.
    for (QProcess *process : std::as_const(running)) {
        process->waitForFinished(-1);
        delete process;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("pictures"),
                                         QStringLiteral("N"), QStringLiteral("500"));
    const QCommandLineOption keepOption(
        QStringLiteral("keep"), QStringLiteral("folder of the generated pictures"),
        QStringLiteral("DIR"), QDir::temp().filePath(QStringLiteral("kvn-bench-imagebrowser")));
    parser.addOption(countOption);
    parser.addOption(keepOption);
    parser.process(app);
    // At least 40 pictures, so the first-40 time can be reached at all.
    const int count = std::max(kFirstCount, parser.value(countOption).toInt());
    const QString folder = parser.value(keepOption);
    const QStringList paths = ensurePictures(folder, count);
    // The variable is set and its folder made before the window is constructed.
    qputenv("HALVERA_HOME",
            QFile::encodeName(QDir::temp().filePath(QStringLiteral("kvn-bench-home"))));
    QDir().mkpath(QString::fromLocal8Bit(qgetenv("HALVERA_HOME")));

    imagebrowser::FrmThumbs window;
    window.show();
    QCoreApplication::processEvents();
    // Warm the file cache for both sides alike.
    for (const QString &path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            while (!file.read(1 << 20).isEmpty()) {
            }
    }
    // The reset comes after the window is shown and the cache is warmed, so the peak covers the
    // fill; baseMB is then simply the resident size at the start.
    resetPeakMemory();
    const double baseMB = peakMemoryMB();
    // The spy exists before browse() is called, so a fillFinished emitted during it is not missed.
    QSignalSpy finished(&window, &imagebrowser::FrmThumbs::fillFinished);
    double firstMs = -1;
    QElapsedTimer clock;
    clock.start();
    window.browse(folder);
    // The thumbnail count is checked only between event batches of at most 5 ms, so the first-40
    // time can lag by about one batch.
    while (finished.isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (firstMs < 0 && window.thumbnailCount() >= kFirstCount)
            firstMs = double(clock.nsecsElapsed()) / 1e6;
    }
    const double browserMs = double(clock.nsecsElapsed()) / 1e6;
    const double peakMB = peakMemoryMB();
    const int made = window.thumbnailCount();

    // vipsthumbnail runs only after the fill, so the two never compete for cores.
    const double vipsMs = runVips(paths);
    const double ratio = vipsMs > 0 ? browserMs / vipsMs : -1;
    const bool ratioOk = vipsMs > 0 && ratio <= kRatioTarget;
    const bool memoryOk = peakMB < kMemoryTargetMB;
    // firstMs stays -1 when 40 thumbnails were never seen, which fails this target.
    const bool firstOk = firstMs >= 0 && firstMs <= kFirstTargetMs;

    std::printf("pictures: %d of %dx%d, threads: %d\n", count, kImageSize.width(),
                kImageSize.height(), QThread::idealThreadCount());
    std::printf("browser fill: %.0f ms (%d thumbnails), first %d: %.0f ms\n", browserMs, made,
                kFirstCount, firstMs);
    if (vipsMs > 0)
        std::printf("vipsthumbnail --size 64, %d processes: %.0f ms, ratio %.2f (target <= %.1f)\n",
                    QThread::idealThreadCount(), vipsMs, ratio, kRatioTarget);
    else
        std::printf("vipsthumbnail not found (package libvips-tools)\n");
    std::printf("peak memory: %.0f MB (%.0f MB before the fill; target < %.0f MB)\n", peakMB,
                baseMB, kMemoryTargetMB);
    std::printf("%s ratio, %s memory, %s first %d\n", ratioOk ? "PASS" : "FAIL",
                memoryOk ? "PASS" : "FAIL", firstOk ? "PASS" : "FAIL", kFirstCount);
    return ratioOk && memoryOk && firstOk ? 0 : 1;
}
