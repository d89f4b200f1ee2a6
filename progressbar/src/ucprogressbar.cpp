/*
 * Implements the ucProgressBar control. Property setters store into the shared
 * ucProgressBarPrivate state, and redraw paints a complete bar in the current scrolling style into
 * an offscreen RGB32 surface, which paintEvent then copies to the window. redraw skips a pass when
 * every PassInputs field matches the last pass, and repaints the window only when the new pixels
 * differ from the old. Writes of enumerated properties and of the image are checked, leaving an
 * error number, a message and a pending error the host collects with takeRaisedError. DrawLine and
 * DrawGradient draw on the surface only while the handle they are given is the current hdc, and
 * readProperties and writeProperties persist the properties through a kvn::PropertyBag.
 */
#include "ucprogressbar.h"

#include "barcanvas.h"
#include "kvnpropertybag.h"

#include <QBitmap>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace kvnpgb {

namespace {

// The progress bar control's messages.
Q_LOGGING_CATEGORY(lcProgressBar, "halvera.progressbar", QtInfoMsg)

using Scrolling = ucProgressBar::cScrolling;

constexpr ColorValue white = rgbValue(255, 255, 255);
constexpr ColorValue black = rgbValue(0, 0, 0);
constexpr ColorValue silver = rgbValue(192, 192, 192);

// These names serve both as PropertyChanged arguments and as bag keys, so readProperties and
// writeProperties must use the same constant for each property.
const QString keyFont = QStringLiteral("Font");
const QString keyBrushStyle = QStringLiteral("BrushStyle");
const QString keyColor = QStringLiteral("Color");
const QString keyImage = QStringLiteral("Image");
const QString keyMax = QStringLiteral("Max");
const QString keyMin = QStringLiteral("Min");
const QString keyOrientation = QStringLiteral("Orientation");
const QString keyScrolling = QStringLiteral("Scrolling");
const QString keyShowText = QStringLiteral("ShowText");
const QString keyValue = QStringLiteral("Value");

Qt::BrushStyle hatchPattern(ucProgressBar::BrushStyle style)
{
    switch (style) {
    case ucProgressBar::BrushStyle::HS_HORIZONTAL:
        return Qt::HorPattern;
    case ucProgressBar::BrushStyle::HS_VERTICAL:
        return Qt::VerPattern;
    case ucProgressBar::BrushStyle::HS_FDIAGONAL:
        return Qt::FDiagPattern;
    case ucProgressBar::BrushStyle::HS_BDIAGONAL:
        return Qt::BDiagPattern;
    case ucProgressBar::BrushStyle::HS_CROSS:
        return Qt::CrossPattern;
    case ucProgressBar::BrushStyle::HS_DIAGCROSS:
        return Qt::DiagCrossPattern;
    case ucProgressBar::BrushStyle::HS_SOLID:
        return Qt::SolidPattern;
    }
    // A number outside the enumeration reaches this line and falls back to the cross pattern.
    return Qt::CrossPattern;
}

QColor toQColor(ColorValue color)
{
    return QColor(toQRgb(color));
}

// A late-bound host may pass any number for an enumerated property; only published values hold.
template <typename Enum>
bool isPublished(Enum value)
{
    // valueToKey returns null for a number with no key, so any value the enum does not list is
    // refused. This needs the enum registered with the meta-object system.
    return QMetaEnum::fromType<Enum>().valueToKey(int(value)) != nullptr;
}

// The picture that @p value holds or names, as 0 or the error number of ucProgressBar.
int toPicture(const QVariant &value, QPixmap *picture)
{
    // Dispatches on the variant's stored type. On any error *picture is left untouched, so the
    // caller keeps its old picture.
    switch (value.metaType().id()) {
    // An empty variant clears the picture and counts as success.
    case QMetaType::UnknownType:
        *picture = QPixmap();
        return 0;
    case QMetaType::QPixmap:
        *picture = value.value<QPixmap>();
        return 0;
    case QMetaType::QBitmap:
        *picture = value.value<QBitmap>();
        return 0;
    case QMetaType::QImage:
        *picture = QPixmap::fromImage(value.value<QImage>());
        return 0;
    case QMetaType::QString: {
        const QString path = value.toString();
        if (path.isEmpty()) {
            *picture = QPixmap();
            return 0;
        }
        // A missing path or a directory is refused before any read is tried.
        if (!QFileInfo(path).isFile())
            return ucProgressBar::errFileNotFound;
        const QImage loaded = QImageReader(path).read();
        // A file that exists but does not decode gets its own error number, separate from a
        // missing file.
        if (loaded.isNull())
            return ucProgressBar::errInvalidPicture;
        *picture = QPixmap::fromImage(loaded);
        return 0;
    }
    // Any other type, such as a number, is refused.
    default:
        return ucProgressBar::errInvalidPropertyValue;
    }
}

QString errorText(int number)
{
    switch (number) {
    case ucProgressBar::errFileNotFound:
        return QStringLiteral("File not found");
    case ucProgressBar::errInvalidPropertyValue:
        return QStringLiteral("Invalid property value");
    case ucProgressBar::errInvalidPicture:
        return QStringLiteral("Invalid picture");
    default:
        // 0 and unknown numbers give an empty text, so refuse(0) also clears the message.
        return QString();
    }
}

// Everything a pass reads: a pass whose inputs are unchanged would draw the same pixels.
struct PassInputs
{
    int percent = 0;
    int scrolling = 0;
    int orientation = 0;
    ColorValue color = 0;
    bool showText = false;
    int brushStyle = 0;
    // The font's key and the pixmap's cache key let two passes be compared without comparing fonts
    // or picture pixels.
    QString fontKey;
    qint64 imageKey = 0;
    // Both sizes count: the client rectangle sets the geometry, and the surface size sets what the
    // copy holds.
    QSize clientSize;
    QSize surfaceSize;

    // The defaulted equality compares every field, so any field added to this struct takes part in
    // the skip test.
    bool operator==(const PassInputs &other) const = default;
};

qlonglong nextSurfaceHandle()
{
    // Starts at 1, so the handle 0 left by releaseSurface never matches a live surface, and each
    // new surface gets a new number.
    static qlonglong serial = 0;
    return ++serial;
}

} // namespace

class ucProgressBarPrivate
{
public:
    explicit ucProgressBarPrivate(ucProgressBar *control) : q(control) {}

    void fitSurface();
    void releaseSurface();
    QImage *target(qlonglong handle);
    QRect clientRect() const;
    void redraw(bool force);
    void drawPass(QImage &img);
    void drawBlockStyle(BarCanvas &canvas, QRect r);
    void drawRoundedFrame(BarCanvas &canvas, const QRect &r);
    void drawText(QImage &img, const QRect &r);
    void setError(int number, const QString &message);
    void refuse(int number);
    template <typename Enum>
    bool accept(Enum value);

    ucProgressBar *q;
    ucProgressBar::BrushStyle brushStyle = ucProgressBar::BrushStyle::HS_HORIZONTAL;
    ColorValue color = 0;
    QFont font;
    qlonglong window = 0; // 0: the control's own window
    QPixmap image;
    int minimum = 0;
    int maximum = 100;
    ucProgressBar::cOrientation orientation = ucProgressBar::cOrientation::ccOrientationHorizontal;
    Scrolling scrolling = Scrolling::ccScrollingStandard;
    bool showText = false;
    int percent = 0;
    // errNumber and errMessage are what errNumber() and errMessage() report. raised is the error
    // still waiting for takeRaisedError.
    int errNumber = 0;
    QString errMessage;
    kvn::RaisedError raised;

    QImage surface;
    // Names the current surface and is 0 while there is none.
    qlonglong surfaceHandle = 0;
    // False until a pass has drawn on the current surface, which makes the next redraw draw even
    // if no input changed.
    bool drawn = false;
    PassInputs lastInputs;
    // Counts only the passes whose pixels differed from the surface before them.
    int passes = 0;
};

void ucProgressBarPrivate::fitSurface()
{
    const int width = q->width();
    const int height = q->height();
    // If the surface is already big enough in both directions it is kept, with its pixels and its
    // handle.
    if (!surface.isNull() && surface.width() >= width && surface.height() >= height)
        return;
    // With no surface yet, a control with no width and no height gets none. A control 0 by 24
    // passes this test, but the zero-width image below is null and is dropped there.
    if (surface.isNull() && width + height <= 0)
        return;
    // The surface only ever grows, so that a bar resized often does not reallocate.
    const QSize size(std::max(width, surface.width()), std::max(height, surface.height()));
    // Releasing first resets the handle, so handles given out for the old surface stop matching in
    // target.
    releaseSurface();
    QImage created(size, QImage::Format_RGB32);
    if (created.isNull())
        return; // without a surface nothing is drawn; the window shows its background
    // White matches the window background colour set in the constructor.
    created.fill(Qt::white);
    surface = created;
    surfaceHandle = nextSurfaceHandle();
    // The new surface is blank, so the next redraw must draw even if no input changed.
    drawn = false;
}

void ucProgressBarPrivate::releaseSurface()
{
    surface = QImage();
    surfaceHandle = 0;
    drawn = false;
}

QImage *ucProgressBarPrivate::target(qlonglong handle)
{
    // A handle from an older surface, or 0, gives null, and DrawLine and DrawGradient then draw
    // nothing.
    if (surface.isNull() || handle != surfaceHandle)
        return nullptr;
    return &surface;
}

QRect ucProgressBarPrivate::clientRect() const
{
    if (window == 0)
        return q->rect();
    // window holds a native window id. An id that names no widget gives an empty rectangle, and
    // the pass then works with a 0 by 0 client area.
    const QWidget *other = QWidget::find(WId(window));
    if (!other)
        return {};
    return other->rect();
}

void ucProgressBarPrivate::redraw(bool force)
{
    // Only the upper end is clamped; a negative percent passes through to the styles.
    if (percent > 100)
        percent = 100;
    // A hidden control gets no resize event, so its size is checked on every pass too.
    fitSurface();
    if (surface.isNull())
        return;
    PassInputs inputs;
    inputs.percent = percent;
    inputs.scrolling = int(scrolling);
    inputs.orientation = int(orientation);
    inputs.color = color;
    inputs.showText = showText;
    inputs.brushStyle = int(brushStyle);
    inputs.fontKey = font.key();
    inputs.imageKey = image.cacheKey();
    inputs.clientSize = clientRect().size();
    inputs.surfaceSize = surface.size();
    // A forced call always draws. Otherwise the pass is skipped when the surface has been drawn
    // and nothing it reads has changed.
    if (!force && drawn && inputs == lastInputs)
        return;
    // The pass draws on a copy so that its result can be compared with the pixels shown now.
    QImage next = surface.copy();
    drawPass(next);
    // lastInputs is updated even when the pixels come out the same, so the next unchanged call
    // skips drawing.
    lastInputs = inputs;
    drawn = true;
    // Identical pixels mean no repaint, and the pass is not counted.
    if (next == surface)
        return;
    surface = next;
    ++passes;
    // update only schedules a repaint; paintEvent copies the new surface then.
    q->update();
}

void ucProgressBarPrivate::drawPass(QImage &img)
{
    BarCanvas canvas(&img);
    // All geometry comes from the client rectangle, which may belong to another window. Surface
    // pixels beyond it keep whatever earlier passes drew there.
    const QRect client = clientRect();
    const int rRight = client.width();
    const int rBottom = client.height();
    // r covers x 0 to width - 1 and y 0 to height - 1, e.g. 0 to 199 by 0 to 23 for 200 by 24.
    const QRect r = edges(0, 0, rRight, rBottom);
    const int w = rRight;
    const double p = percent;
    canvas.fillRect(r, scrolling == Scrolling::ccScrollingMediaPlayer ? black : white);

    switch (scrolling) {
    // The three block styles share drawBlockStyle and the same rounded frame.
    case Scrolling::ccScrollingStandard:
    case Scrolling::ccScrollingSmooth:
    case Scrolling::ccScrollingSearch:
        drawBlockStyle(canvas, r);
        drawRoundedFrame(canvas, r);
        break;
    case Scrolling::ccScrollingOfficeXP:
        canvas.frameRect(r, lighten(color, 100));
        // Example: width 200 at 50 % gives a right edge of 100, filling x 1 to 99 inside the
        // one-pixel frame.
        canvas.fillRect(edges(1, 1, roundHalfEven(w * p / 100), rBottom - 1), lighten(color, 180));
        break;
    case Scrolling::ccScrollingPastel:
        canvas.drawEdge(r, BarCanvas::Edge::Etched);
        // The gradient's count is the length of the fill. At width 200 and 50 %, round(196 * 0.5)
        // = 98, so the columns run from x 2 to 100.
        canvas.gradient(lighten(color, 140), lighten(color, 200), 2, 2,
                        roundHalfEven((w - 4) * p / 100), rBottom - 3, true);
        break;
    case Scrolling::ccScrollingJavT: {
        canvas.frameRect(r, lighten(color, 10));
        // Dividing by 101 keeps the fill end inside the frame at 100 %: width 200 gives
        // round(198.02) = 198.
        const int e = roundHalfEven(w * p / 101);
        // The track spans rows 2 to rBottom - 3, and the fill gradient covers rows 3 to rBottom -
        // 3 up to x = e - 1. A vertical line then marks x = e.
        canvas.gradient(color, lighten(color, 100), 2, 2, rRight - 2, rBottom - 5, false);
        canvas.gradient(lighten(color, 250), color, 3, 3, e, rBottom - 6, false);
        canvas.drawLine(e, 2, e, rBottom - 2, lighten(color, 25));
        break;
    }
    case Scrolling::ccScrollingMediaPlayer:
        canvas.frameRect(r, blend(color, black, 200));
        // Columns from x 2 run from black at the left toward a lightened, darkened form of color
        // at the fill end.
        canvas.gradient(black, lighten(blend(color, black, 100), 10), 2, 2,
                        roundHalfEven((w - 5) * p / 100), rBottom - 2, true);
        break;
    case Scrolling::ccScrollingCustomBrush: {
        canvas.drawEdge(r, BarCanvas::Edge::Bump);
        // The fill covers x 2 to round(w * p / 101) - 1 and rows 2 to rBottom - 3. At 0 % it is
        // empty, so neither the fill nor the hatch is painted.
        const QRect fill = edges(2, 2, roundHalfEven(w * p / 101), rBottom - 2);
        if (!fill.isEmpty()) {
            QPainter painter(&img);
            // The solid fill underneath and the opaque background mode both give the hatch's gaps
            // the lightened colour rather than white.
            painter.setBackgroundMode(Qt::OpaqueMode);
            painter.setBackground(toQColor(lighten(color, 140)));
            painter.fillRect(fill, toQColor(lighten(color, 140)));
            painter.fillRect(fill, QBrush(toQColor(color), hatchPattern(brushStyle)));
        }
        break;
    }
    case Scrolling::ccScrollingPicture: {
        canvas.drawEdge(r, BarCanvas::Edge::SunkenOuter);
        const int a = roundHalfEven(w * p / 101);
        // Nothing is filled at 0 %, nor when the bar is 4 pixels high or less.
        if (a > 0 && rBottom - 4 > 0) {
            const QRect fill(2, 2, a, rBottom - 4);
            if (image.isNull()) {
                // Without a picture the bar still shows its progress, in plain colour.
                canvas.fillRect(fill, color);
            } else {
                QPainter painter(&img);
                // A pixmap brush tiles the picture from the image origin, not from the corner of
                // the fill.
                painter.fillRect(fill, QBrush(image));
            }
        }
        break;
    }
    case Scrolling::ccScrollingMetallic: {
        // m is the middle row: height 24 gives round(10.5) = 10, with the half rounding to even.
        const int m = roundHalfEven((rBottom - 3) / 2.0);
        const int e = roundHalfEven((w - 4) * p / 100);
        // The track shades white to silver across rows 2 to 2 + m, and the lower gradient covers
        // rows m to 2m. The coloured pair repeats this up to e, and the rounded frame is drawn
        // over all of it last.
        canvas.gradient(white, silver, 2, 2, rRight - 3, m, false);
        canvas.gradient(blend(silver, black, 255), silver, 2, m, rRight - 3, m, false);
        canvas.gradient(lighten(color, 150), blend(color, black, 180), 2, 2, e, m, false);
        canvas.gradient(blend(color, black, 190), color, 2, m, e, m, false);
        drawRoundedFrame(canvas, r);
        break;
    }
    }
    // The text goes on last, over whatever the style painted, so that its colours can be chosen
    // from the finished pixels.
    if (showText)
        drawText(img, r);
}

void ucProgressBarPrivate::drawBlockStyle(BarCanvas &canvas, QRect r)
{
    const bool standard = scrolling == Scrolling::ccScrollingStandard;
    const bool search = scrolling == Scrolling::ccScrollingSearch;
    // The block pitch is 8 in Standard, matching the white gaps cut every 8 pixels below, and 2
    // otherwise.
    const int step = standard ? 6 + 2 : 0 + 2;
    const int rRight = r.right() + 1;
    const int rBottom = r.bottom() + 1;
    const int rLeft = r.left() + 3; // the fill starts inside the rounded frame
    const int rTop = r.top();
    int fLeft = rLeft;
    int fRight = rRight;
    int fTop = rTop;
    const int fBottom = rBottom;
    // f reaches 1 at 98 %, so the fill meets the end before 100 %. Negative percents are held at
    // 0.
    const double f = std::max(0.0, percent / 98.0);
    const bool horizontal = orientation == ucProgressBar::cOrientation::ccOrientationHorizontal;
    if (horizontal) {
        // Example: width 200 at 49 % gives round(3 + 197 * 0.5) = 102, since 101.5 rounds to even.
        // Then 102 - (99 % 8) = 99, a fill 96 pixels long, or 12 whole blocks.
        fRight = roundHalfEven(rLeft + (rRight - rLeft) * f);
        fRight -= (fRight - fLeft) % step;
        if (fRight < rLeft)
            fRight = rLeft;
    } else {
        // Example: height 24 at 49 % gives fTop 12. (12 - 24) % 8 is -4, so fTop becomes 16 and
        // the fill is 8 rows high.
        fTop = roundHalfEven(rTop + (rBottom - rTop) * (1 - f));
        fTop -= (fTop - fBottom) % step; // the remainder keeps the sign of the dividend
        if (fTop > rBottom)
            fTop = rBottom;
    }

    if (horizontal) {
        // A horizontal fill never ends before x 12, so even 0 % shows a short stub.
        if (fRight <= 14)
            fRight = 12;
        // Within 4 pixels of the right edge the bars are pulled back by 4 so they stay inside the
        // frame.
        const int bRight = rRight < fRight + 4 ? fRight - 4 : fRight;
        const int bBottom = rBottom - 8;
        if (search) {
            for (int i = 0; i < 3; ++i) {
                // There are three 10-pixel columns, each 12 pixels right of the last. At 100 % the
                // first starts at fRight, and each percent below that moves them 0.45 pixel left.
                const int left = roundHalfEven(fRight + i * 12 - (100 - percent) / 100.0 * 45);
                canvas.gradient(lighten(color, 220 - 40 * i), lighten(color, 200 - 40 * i), left, 3,
                                9, rBottom - 2, true);
            }
        } else {
            // The top band shades rows 3 to 9 and the solid middle fills rows 8 to bBottom - 1.
            // The bottom band covers the 7 rows from bBottom - 2 and is drawn last over the
            // overlap.
            canvas.gradient(lighten(color, 150), color, 4, 3, bRight, 6, false);
            canvas.fillRect(edges(4, 8, bRight, bBottom), color);
            canvas.gradient(color, lighten(color, 150), 4, bBottom - 2, bRight, 6, false);
        }
    } else {
        if (search) {
            for (int i = 0; i < 3; ++i) {
                const int top = fTop + i * 12;
                // Three 10-row bands start at fTop, 12 rows apart, each drawn right to left across
                // the bar.
                canvas.gradient(lighten(color, 220 - 40 * i), lighten(color, 200 - 40 * i),
                                rRight - 2, top, 2, 9, false);
            }
        } else {
            // A 5-column band at x 4, the solid middle from x 9 to rRight - 9, and a 5-column band
            // from rRight - 8 each run from fTop down.
            canvas.gradient(lighten(color, 150), color, 4, fTop, 4, rBottom, true);
            canvas.fillRect(edges(9, fTop, rRight - 8, rBottom), color);
            canvas.gradient(color, lighten(color, 150), rRight - 8, fTop, 4, rBottom, true);
        }
    }

    if (standard) {
        if (horizontal) {
            // The white gaps are two pixels wide at x + 1 and x + 2, every 8 pixels from fLeft +
            // 6, the same pitch that trimmed fRight.
            for (int x = fLeft + 6; x <= fRight; x += 8)
                canvas.fillRect(edges(x + 1, rTop, x + 3, rBottom), white);
        } else {
            // Vertically the gaps are the two rows above y, counted up from the bottom.
            for (int y = fBottom; y >= fTop + 6; y -= 8)
                canvas.fillRect(edges(rLeft, y - 2, rRight, y), white);
        }
    }
}

void ucProgressBarPrivate::drawRoundedFrame(BarCanvas &canvas, const QRect &rect)
{
    // r and b are the exclusive right and bottom edges, e.g. 200 and 24 at the default size.
    const int r = rect.right() + 1;
    const int b = rect.bottom() + 1;
    const ColorValue grey190 = rgbValue(190, 190, 190);
    const ColorValue grey239 = rgbValue(239, 239, 239);
    // The inner bevel goes first. Because lines exclude their end point, each one stops one pixel
    // short of r - 2 or b - 2.
    canvas.drawLine(2, 1, r - 2, 1, grey190);
    canvas.drawLine(2, b - 2, r - 2, b - 2, grey239);
    canvas.drawLine(1, 2, 1, b - 2, grey190);
    canvas.drawLine(2, 2, 2, b - 2, grey239);
    canvas.drawLine(2, 2, r - 2, 2, grey239);
    canvas.drawLine(r - 2, 2, r - 2, b - 2, grey239);
    // The outer frame is drawn after the bevel and before the corner pixels, which then overwrite
    // it to round the corners.
    canvas.frameRect(rect, rgbValue(104, 104, 104));

    struct Corner
    {
        int x;
        int y;
        ColorValue color;
    };
    const ColorValue c255 = rgbValue(255, 255, 255);
    const ColorValue c172a = rgbValue(172, 171, 166);
    const ColorValue c172b = rgbValue(172, 171, 167);
    const ColorValue c127 = rgbValue(127, 126, 125);
    const ColorValue c119 = rgbValue(119, 119, 119);
    const ColorValue c190 = rgbValue(190, 190, 190);
    const ColorValue c104 = rgbValue(104, 104, 104);
    const Corner corners[] = {
        {0, 0, c255},     {0, b - 1, c255},     {r - 1, 0, c255},     {r - 1, b - 1, c255},
        {0, 1, c172a},    {1, b - 1, c172a},    {1, 0, c172b},        {0, b - 2, c172b},
        {0, 2, c127},     {2, 0, c127},         {2, b - 1, c127},     {0, b - 3, c127},
        {r - 1, 2, c127}, {r - 1, b - 3, c127}, {r - 3, b - 1, c127}, {1, 1, c119},
        {1, b - 2, c119}, {r - 2, b - 2, c119}, {2, 2, c190},         {r - 1, 1, c190},
        {r - 2, 2, c190}, {r - 1, b - 2, c190}, {r - 2, b - 1, c190}, {r - 2, 1, c104},
    };
    // Pixels are set in list order, so where two entries land on the same pixel the later one
    // wins. setPixel drops any that fall outside the image.
    for (const Corner &corner : corners)
        canvas.setPixel(corner.x, corner.y, corner.color);
}

namespace {

// Relative luminance as accessibility guidelines define it (0 black to 1 white).
double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // Green weighs most: pure green alone gives 0.7152.
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(double a, double b)
{
    // The ratio runs from 1 for equal luminances up to 21 for black against white, which is (1 +
    // 0.05) / (0 + 0.05).
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The colour for text over @p area of @p img: @p wanted where it stands out 4.5 : 1 from what
// is painted there, else black or white, whichever stands out more. A host's Color can make a
// fill as dark or as light as the text colour the style draws on it.
ColorValue readableOn(const QImage &img, const QRect &area, ColorValue wanted)
{
    // Only the part inside the image is averaged; an area wholly outside keeps the wanted colour.
    const QRect part = area.intersected(img.rect());
    if (part.isEmpty())
        return wanted;
    double sum = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x)
            sum += luminance(img.pixel(x, y));
    }
    // The average luminance of every pixel under the area, reading one pixel at a time.
    const double under = sum / (double(part.width()) * part.height());
    if (contrast(luminance(toQRgb(wanted)), under) >= 4.5)
        return wanted;
    // Example: an average of 0.2 gives a ratio of 5 against black and 4.2 against white, so black
    // is chosen.
    return contrast(0.0, under) >= contrast(1.0, under) ? black : white;
}

} // namespace

void ucProgressBarPrivate::drawText(QImage &img, const QRect &r)
{
    const bool search = scrolling == Scrolling::ccScrollingSearch;
    const bool mediaPlayer = scrolling == Scrolling::ccScrollingMediaPlayer;
    const bool metallic = scrolling == Scrolling::ccScrollingMetallic;
    const QString text =
        search ? QStringLiteral("Searching..") : QString::number(percent) + QStringLiteral(" %");
    QPainter painter(&img);
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    const int rRight = r.right() + 1;
    const int rBottom = r.bottom() + 1;
    // The text is centred on the client rectangle, with halves rounding to even: text 40 wide on a
    // bar 200 wide starts at x 80.
    const QRect t(roundHalfEven(rRight / 2.0 - width / 2.0),
                  roundHalfEven(rBottom / 2.0 - height / 2.0), width, height);
    auto draw = [&](const QRect &clip, ColorValue textColor) {
        painter.save();
        painter.setClipRect(clip);
        painter.setPen(toQColor(textColor));
        painter.drawText(t, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter.restore();
    };
    // The text over the fill and beside it, each in its style's colour where that reads there.
    const double fillEdge = rRight * double(percent) / 100.0;
    const bool horizontal = orientation == ucProgressBar::cOrientation::ccOrientationHorizontal;
    // The split point is the percent's share of the full width, clamped into the text box. A
    // vertical bar puts it at the text's left edge, so all of its text counts as beside the fill.
    const int edge =
        horizontal ? std::clamp(roundHalfEven(fillEdge), t.left(), t.right() + 1) : t.left();
    // overFill ends one pixel left of the split and is empty when the split is at the text's left
    // edge.
    const QRect overFill(t.topLeft(), QPoint(edge - 1, t.bottom()));
    const QRect beside(QPoint(edge, t.top()), t.bottomRight());
    if (!mediaPlayer && !metallic) {
        // Both colours are sampled before any text is drawn, so the second sample does not read
        // the first's glyphs.
        const ColorValue overColour = readableOn(img, overFill, black);
        const ColorValue besideColour = readableOn(img, beside, black);
        if (!overFill.isEmpty())
            draw(overFill, overColour);
        if (!beside.isEmpty())
            draw(beside, besideColour);
        return;
    }
    // Media player and metallic start from their own colours: silver or black beside the fill, and
    // a lightened color or white over it. Each is kept only if it passes the contrast test.
    const ColorValue besideColour = readableOn(img, beside, mediaPlayer ? silver : black);
    const ColorValue overColour =
        readableOn(img, QRect(t.topLeft(), QPoint(roundHalfEven(fillEdge) - 1, t.bottom())),
                   mediaPlayer ? lighten(color, 80) : white);
    // Text reaching right of the fill edge is first drawn whole in the beside colour; the part
    // left of the edge is then drawn again on top in the over colour.
    if (t.right() + 1 >= fillEdge)
        draw(t, besideColour);
    if (fillEdge >= t.left()) {
        const int right = roundHalfEven(fillEdge);
        draw(QRect(QPoint(t.left(), t.top()), QPoint(right - 1, t.bottom())), overColour);
    }
}

void ucProgressBarPrivate::setError(int number, const QString &message)
{
    // Sets only the reported number and message and raises nothing, unlike refuse.
    errNumber = number;
    errMessage = message;
}

// Leaves @p number in ErrNumber and raises it to the caller of the write; 0 clears both.
void ucProgressBarPrivate::refuse(int number)
{
    setError(number, errorText(number));
    // Cleared first, so a successful write also drops any error an earlier write left pending.
    raised = {};
    if (number != 0)
        raised = {number, errMessage, QStringLiteral("kvnprgbar.ucProgressBar")};
}

// Whether a write of an enumerated property may go ahead; a refused one raises 380.
template <typename Enum>
bool ucProgressBarPrivate::accept(Enum value)
{
    const bool published = isPublished(value);
    refuse(published ? 0 : ucProgressBar::errInvalidPropertyValue);
    return published;
}

ucProgressBar::ucProgressBar(QWidget *parent)
    : QWidget(parent), d(std::make_unique<ucProgressBarPrivate>(this))
{
    setObjectName(QStringLiteral("ucProgressBar"));
    // paintEvent itself covers every exposed pixel, either from the surface or with white.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The control is sized before fitSurface, so the first surface is 200 by 24 rather than the
    // default widget size.
    resize(sizeHint());
    d->fitSurface();
    // Stored resolved, so the bar keeps this RGB value even if the palette's highlight changes
    // later.
    d->color = resolveColor(systemHighlight);
    d->redraw(true);
}

ucProgressBar::~ucProgressBar()
{
    d->releaseSurface();
}

void ucProgressBar::DrawProgressBar()
{
    // Forced, so the bar is drawn even if no input changed.
    d->redraw(true);
}

void ucProgressBar::DrawLine(int X, int Y, int Width, int Height, qlonglong cHdc, uint Color)
{
    // Draws only while cHdc is the current hdc(). Width and Height are used as the line's end
    // point, which is itself not drawn.
    if (QImage *image = d->target(cHdc))
        BarCanvas(image).drawLine(X, Y, Width, Height, Color);
}

void ucProgressBar::DrawGradient(uint &lEndColor, uint &lStartcolor, int X, int Y, int X2, int Y2,
                                 qlonglong hdc, bool bH)
{
    // The colours are resolved and written back to the caller's variables even when the handle
    // does not match.
    lEndColor = resolveColor(lEndColor);
    lStartcolor = resolveColor(lStartcolor);
    // bH selects vertical lines. BarCanvas::gradient uses one of X2 and Y2 as the step count and
    // the other as the line end.
    if (QImage *image = d->target(hdc))
        BarCanvas(image).gradient(lEndColor, lStartcolor, X, Y, X2, Y2, bH);
}

void ucProgressBar::pDraw(qlonglong hdc, int xSrc, int ySrc, int WidthSrc, int HeightSrc, int xDst,
                          int yDst)
{
    // The window is the only place the image is shown; copying asks it to repaint that area.
    Q_UNUSED(hdc)
    Q_UNUSED(xSrc)
    Q_UNUSED(ySrc)
    const int width = WidthSrc > 0 ? WidthSrc : d->surface.width();
    // A width or height of 0 or less stands for the whole surface.
    const int height = HeightSrc > 0 ? HeightSrc : d->surface.height();
    // Only the destination rectangle is repainted, from the current surface, so the source offsets
    // change nothing.
    update(QRect(xDst, yDst, width, height));
}

ucProgressBar::BrushStyle ucProgressBar::brushStyle() const
{
    return d->brushStyle;
}

void ucProgressBar::setBrushStyle(BrushStyle style)
{
    // accept raises an error for an unpublished value and clears any pending error otherwise; a
    // refused value leaves the old style in place.
    if (!d->accept(style))
        return;
    d->brushStyle = style;
    Q_EMIT PropertyChanged(keyBrushStyle);
}

uint ucProgressBar::color() const
{
    return d->color;
}

void ucProgressBar::setColor(uint color)
{
    // System colours are resolved here, so color() returns plain RGB, never a flagged value.
    d->color = resolveColor(color);
    d->redraw(false);
}

QFont ucProgressBar::textFont() const
{
    return d->font;
}

void ucProgressBar::setTextFont(const QFont &font)
{
    d->font = font;
}

qlonglong ucProgressBar::hwnd() const
{
    // With no other window set, the control's own id is returned. winId creates a native window if
    // there is none yet, hence the const_cast.
    if (d->window == 0)
        return qlonglong(const_cast<ucProgressBar *>(this)->winId());
    return d->window;
}

void ucProgressBar::setHwnd(qlonglong window)
{
    // Writing 0 or the control's own native id stores 0, the marker for its own window. Any other
    // id makes clientRect use that window's size.
    d->window = (window == qlonglong(internalWinId()) && window != 0) ? 0 : window;
}

qlonglong ucProgressBar::hdc() const
{
    // The handle that DrawLine and DrawGradient must be given; it changes whenever the surface is
    // recreated.
    return d->surfaceHandle;
}

void ucProgressBar::setHdc(qlonglong handle)
{
    Q_UNUSED(handle) // the surface is the control's own; writing only re-fits it
    d->fitSurface();
}

QPixmap ucProgressBar::image() const
{
    return d->image;
}

void ucProgressBar::setImage(const QPixmap &image)
{
    d->image = image;
    Q_EMIT PropertyChanged(keyImage);
    d->redraw(false);
}

QVariant ucProgressBar::imageValue() const
{
    // A null picture reads back as an empty variant, which setImageValue accepts as clearing the
    // picture.
    return d->image.isNull() ? QVariant() : QVariant(d->image);
}

void ucProgressBar::setImageValue(const QVariant &image)
{
    QPixmap picture;
    const int error = toPicture(image, &picture);
    // Refusing with 0 clears a pending error, so only a failed write leaves one behind, and a
    // failed write keeps the old picture.
    d->refuse(error);
    if (error == 0)
        setImage(picture);
}

int ucProgressBar::minimum() const
{
    return d->minimum;
}

void ucProgressBar::setMinimum(int minimum)
{
    // Min and Max change only the mapping between value and percent; the stored percent and the
    // drawn bar stay as they are.
    d->minimum = minimum;
    Q_EMIT PropertyChanged(keyMin);
}

int ucProgressBar::maximum() const
{
    return d->maximum;
}

void ucProgressBar::setMaximum(int maximum)
{
    d->maximum = maximum;
    Q_EMIT PropertyChanged(keyMax);
}

ucProgressBar::cOrientation ucProgressBar::orientation() const
{
    return d->orientation;
}

void ucProgressBar::setOrientation(cOrientation orientation)
{
    if (!d->accept(orientation))
        return;
    d->orientation = orientation;
    Q_EMIT PropertyChanged(keyOrientation);
    d->redraw(false);
}

ucProgressBar::cScrolling ucProgressBar::scrolling() const
{
    return d->scrolling;
}

void ucProgressBar::setScrolling(cScrolling scrolling)
{
    if (!d->accept(scrolling))
        return;
    d->scrolling = scrolling;
    Q_EMIT PropertyChanged(keyScrolling);
    d->redraw(false);
}

bool ucProgressBar::showText() const
{
    return d->showText;
}

void ucProgressBar::setShowText(bool show)
{
    d->showText = show;
    Q_EMIT PropertyChanged(keyShowText);
    d->redraw(false);
}

int ucProgressBar::value() const
{
    // The range is taken in 64 bits so that Max - Min cannot overflow. Example: Min 10 and Max 20
    // at 33 % give round(3.3) + 10 = 13.
    const qint64 range = qint64(d->maximum) - d->minimum;
    return int(roundHalfEven(double(d->percent) * double(range) / 100.0) + d->minimum);
}

void ucProgressBar::setValue(int value)
{
    // Min is honoured as a plain range: Min maps to 0 % and Max to 100 %.
    const qint64 range = qint64(d->maximum) - d->minimum;
    // Example: Min 0, Max 200 and value 50 give 5000 / 200 = 25 %.
    const qint64 product = (qint64(value) - d->minimum) * 100;
    // Overflow is tested before the zero range, so a huge value with Min equal to Max reports
    // overflow. Neither error changes the percent or raises anything.
    if (product > std::numeric_limits<qint32>::max() ||
        product < std::numeric_limits<qint32>::min()) {
        d->setError(errOverflow, QStringLiteral("Overflow"));
        return;
    }
    if (range == 0) {
        d->setError(errDivisionByZero, QStringLiteral("Division by zero"));
        return;
    }
    // A computable value clears any number an earlier setValue left.
    d->setError(0, QString());
    // With Max below Min the range is negative and the mapping runs backwards: Min 100, Max 0 and
    // value 25 give 75 %.
    const double percent = double(product) / double(range);
    if (percent > std::numeric_limits<qint32>::max() ||
        percent < std::numeric_limits<qint32>::min()) {
        d->setError(errOverflow, QStringLiteral("Overflow"));
        return;
    }
    // Values outside Min to Max give percents outside 0 to 100, and redraw clamps only those above
    // 100.
    d->percent = roundHalfEven(percent);
    d->redraw(false);
}

int ucProgressBar::errNumber() const
{
    return d->errNumber;
}

QString ucProgressBar::errMessage() const
{
    return d->errMessage;
}

kvn::RaisedError ucProgressBar::takeRaisedError()
{
    // Hands over the pending error once; a second call returns an empty error until another write
    // fails.
    return std::exchange(d->raised, {});
}

int ucProgressBar::percentage() const
{
    return d->percent;
}

QImage ucProgressBar::surface() const
{
    return d->surface;
}

int ucProgressBar::passCount() const
{
    return d->passes;
}

QSize ucProgressBar::sizeHint() const
{
    return QSize(200, 24);
}

void ucProgressBar::readProperties(const kvn::PropertyBag &bag)
{
    // Font has no default: a bag without it leaves the control's current font.
    const QVariant font = bag.readProperty(keyFont, QVariant());
    // A stored value that is not a font is ignored.
    if (font.canConvert<QFont>() && font.isValid())
        d->font = font.value<QFont>();
    const auto brush = BrushStyle(bag.readProperty(keyBrushStyle, 4).toInt());
    // An unpublished brush style is dropped without raising anything, and the current style is
    // kept.
    if (isPublished(brush))
        d->brushStyle = brush;
    // The default is the flagged system highlight, which setColor resolves to plain RGB.
    setColor(bag.readProperty(keyColor, qlonglong(systemHighlight)).toUInt());
    // A saved picture that no longer loads leaves the control without one.
    if (toPicture(bag.readProperty(keyImage, QVariant()), &d->image) != 0) {
        qCWarning(lcProgressBar, "saved Image no longer loads; the control has none");
        d->image = QPixmap();
    }
    // Max and Min are set before Value, so setValue maps the saved number through the loaded
    // range.
    setMaximum(bag.readProperty(keyMax, 100).toInt());
    setMinimum(bag.readProperty(keyMin, 0).toInt());
    // These go through the checked setters, so a bad saved value is refused as a host write would
    // be.
    setOrientation(cOrientation(bag.readProperty(keyOrientation, 0).toInt()));
    setScrolling(cScrolling(bag.readProperty(keyScrolling, 0).toInt()));
    setShowText(bag.readProperty(keyShowText, false).toBool());
    setValue(bag.readProperty(keyValue, 0).toInt());
    // A saved value that no longer holds is not raised to whoever calls the control next.
    if (d->raised.number != 0)
        qCWarning(lcProgressBar, "saved value refused: %s", qUtf8Printable(d->raised.description));
    // Cleared whatever happened, so loading never leaves an error for takeRaisedError.
    d->raised = {};
}

void ucProgressBar::writeProperties(kvn::PropertyBag &bag) const
{
    // Each write passes the same default that the matching read uses.
    bag.writeProperty(keyFont, d->font, QVariant());
    bag.writeProperty(keyBrushStyle, int(d->brushStyle), 4);
    bag.writeProperty(keyColor, qlonglong(d->color), qlonglong(systemHighlight));
    bag.writeProperty(keyImage, d->image.isNull() ? QVariant() : QVariant(d->image), QVariant());
    bag.writeProperty(keyMax, d->maximum, 100);
    bag.writeProperty(keyMin, d->minimum, 0);
    bag.writeProperty(keyOrientation, int(d->orientation), 0);
    bag.writeProperty(keyScrolling, int(d->scrolling), 0);
    bag.writeProperty(keyShowText, d->showText, false);
    // Value is written from the stored percent, not from value().
    bag.writeProperty(keyValue, d->percent, 0);
}

void ucProgressBar::paintEvent(QPaintEvent *event)
{
    // A pass runs first, so size or input changes not yet drawn appear in this paint; the pass is
    // skipped when nothing changed.
    d->redraw(false);
    QPainter painter(this);
    if (d->surface.isNull()) {
        // With no surface, the exposed area is painted plain white.
        painter.fillRect(event->rect(), Qt::white);
        return;
    }
    // One copy of the whole image; the paint event's clip limits it to what is exposed.
    painter.drawImage(0, 0, d->surface);
}

void ucProgressBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // This only grows the surface; the new size is drawn at the next paint, when redraw sees a
    // different client size.
    d->fitSurface();
}

} // namespace kvnpgb
