// kvnimagebrowser-emfrender MAXSIDE INPUT OUTPUT
//
// Draws the enhanced metafile INPUT into the PNG file OUTPUT: libemf2svg turns its records into
// SVG, which Qt draws at the metafile's own size, made smaller to fit MAXSIDE pixels a side.
// Exit code 0 when OUTPUT was written. The image browser runs it in a child process with time
// and memory limits, since damaged metafiles are libemf2svg's weak spot.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Far above any metafile a thumbnail is made of; a larger file is not read into memory.
constexpr qint64 MaxInputBytes = qint64(256) * 1024 * 1024;

int fail(const char *message)
{
    std::fprintf(stderr, "kvnimagebrowser-emfrender: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Fonts for the metafile's text need a GUI application, but nothing is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return fail("usage: kvnimagebrowser-emfrender MAXSIDE INPUT OUTPUT");
    bool ok = false;
    const int maxSide = arguments.at(1).toInt(&ok);
    if (!ok || maxSide < 1)
        return fail("MAXSIDE must be a positive number");

    QFile input(arguments.at(2));
    if (!input.open(QIODevice::ReadOnly))
        return fail("cannot open the metafile");
    if (input.size() > MaxInputBytes)
        return fail("the metafile is too large");
    QByteArray contents = input.readAll();

    generatorOptions options{};
    options.nameSpace = nullptr;
    options.svgDelimiter = true;
    char *svg = nullptr;
    size_t svgLength = 0;
    const int converted =
        emf2svg(contents.data(), size_t(contents.size()), &svg, &svgLength, &options);
    // A damaged file still gives the SVG of the records before the damage; it is not shown.
    const QByteArray document = svg ? QByteArray(svg, qsizetype(svgLength)) : QByteArray();
    std::free(svg);
    if (!converted || document.isEmpty())
        return fail("the metafile is damaged");

    QSvgRenderer renderer(document);
    const QSize natural = renderer.defaultSize();
    if (!renderer.isValid() || natural.isEmpty())
        return fail("the metafile draws nothing");
    const QSize size = natural.width() > maxSide || natural.height() > maxSide
                           ? natural.scaled(maxSide, maxSide, Qt::KeepAspectRatio)
                           : natural;
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.end();
    if (!image.save(arguments.at(3), "png"))
        return fail("cannot write the picture");
    return 0;
}
