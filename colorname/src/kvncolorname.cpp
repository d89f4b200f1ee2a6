#include "kvncolorname.h"

#include "colortable.h"
#include "kvnutility.h"
#include "scrollrange.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace colorname {

namespace {

// The form was laid out in twips; at 15 twips per pixel these are its pixel positions.
constexpr QSize designSize(237, 364);
constexpr int headHeight = 26;
constexpr QSize viewportSize(236, 334);
constexpr QPoint nameOrigin(5, 1);
constexpr QPoint hexOrigin(85, 1);
constexpr QPoint swatchOrigin(159, 1);
constexpr QSize swatchSize(58, 13);
constexpr int headTextTop = 6;

// The swatch carries its row's tag, from which a click is answered.
constexpr char tagProperty[] = "Tag";

QLabel *makeLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->adjustSize();
    return label;
}

} // namespace

class kvnColorNamePrivate
{
public:
    QString colorName;
    QString colorValue;
    QString redValue;
    QString greenValue;
    QString blueValue;

    QWidget *picHead = nullptr;
    QWidget *picScroll = nullptr;
    QWidget *picBk = nullptr;
    QScrollBar *vsPreview = nullptr;
    QList<QLabel *> lblColorName;
    QList<QLabel *> lblColorHex;
    QList<QWidget *> picColor;

    /** The row that @p object belongs to, or -1. */
    int rowOf(QObject *object) const
    {
        if (auto *label = qobject_cast<QLabel *>(object)) {
            const qsizetype name = lblColorName.indexOf(label);
            return int(name >= 0 ? name : lblColorHex.indexOf(label));
        }
        return int(picColor.indexOf(qobject_cast<QWidget *>(object)));
    }
};

kvnColorName::kvnColorName(QWidget *parent) : QWidget(parent), d(new kvnColorNamePrivate)
{
    setObjectName(u"kvnColorName"_s);
    resize(designSize);
    // The columns were laid out for this font; a wider one would run the names into the
    // notations.
    QFont designFont(u"Sans Serif"_s);
    designFont.setPointSizeF(8.25);
    setFont(designFont);

    d->picHead = new QWidget(this);
    d->picHead->setObjectName(u"picHead"_s);
    d->picHead->setGeometry(0, 0, designSize.width(), headHeight);
    d->picHead->setBackgroundRole(QPalette::Window);
    d->picHead->setAutoFillBackground(true);
    QFont headFont = font();
    headFont.setBold(true);
    const struct
    {
        QString text;
        int left;
    } headings[] = {{u"Color Name"_s, nameOrigin.x()},
                    {u"Color HEX"_s, hexOrigin.x()},
                    {u"Web Color"_s, swatchOrigin.x()}};
    for (const auto &heading : headings) {
        auto *label = new QLabel(heading.text, d->picHead);
        label->setFont(headFont);
        label->adjustSize();
        label->move(heading.left, headTextTop);
    }
    auto *line = new QFrame(d->picHead);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setGeometry(0, headHeight - 2, designSize.width(), 1);

    d->picScroll = new QWidget(this);
    d->picScroll->setObjectName(u"picScroll"_s);
    d->picScroll->setGeometry(QRect(QPoint(0, headHeight), viewportSize));

    d->picBk = new QWidget(d->picScroll);
    d->picBk->setObjectName(u"picBk"_s);

    // One pitch for all three columns, so that a font taller than the swatch cannot pull the
    // names and notations away from their swatches row by row.
    const QStringList entries = colorTableEntries();
    int top = nameOrigin.y();
    for (int i = 0; i < entries.size(); ++i) {
        const WebColor color = parseColorEntry(entries.at(i));
        const QString tag = rowTag(color);
        const QString index = QString::number(i);
        QLabel *name = makeLabel(color.name, u"lblColorName_"_s + index, d->picBk);
        QLabel *hex =
            makeLabel(webNotation(color.red.toInt(), color.green.toInt(), color.blue.toInt()),
                      u"lblColorHex_"_s + index, d->picBk);
        auto *swatch = new QWidget(d->picBk);
        swatch->setObjectName(u"picColor_"_s + index);
        swatch->resize(swatchSize);
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window,
                         QColor(color.red.toInt(), color.green.toInt(), color.blue.toInt()));
        swatch->setPalette(palette);
        swatch->setAutoFillBackground(true);
        swatch->setProperty(tagProperty, tag);

        name->move(nameOrigin.x(), top);
        hex->move(hexOrigin.x(), top);
        swatch->move(swatchOrigin.x(), top);
        for (QWidget *part : {static_cast<QWidget *>(name), static_cast<QWidget *>(hex), swatch})
            part->installEventFilter(this);
        d->lblColorName.append(name);
        d->lblColorHex.append(hex);
        d->picColor.append(swatch);
        top += std::max({name->height(), hex->height(), swatch->height()});
    }
    d->picBk->setGeometry(0, 0, viewportSize.width(), std::max(top, viewportSize.height()));

    d->vsPreview = new QScrollBar(Qt::Vertical, d->picScroll);
    d->vsPreview->setObjectName(u"vsPreview"_s);
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    d->vsPreview->setGeometry(viewportSize.width() - barWidth, 0, barWidth,
                              viewportSize.height() - 1);
    const ScrollRange range = scrollRange(viewportSize.height(), top);
    d->vsPreview->setRange(0, range.maximum);
    d->vsPreview->setPageStep(range.largeChange);
    d->vsPreview->setSingleStep(range.smallChange);
    connect(d->vsPreview, &QScrollBar::valueChanged, this,
            [this](int value) { d->picBk->move(d->picBk->x(), -value); });
}

kvnColorName::~kvnColorName() = default;

QString kvnColorName::colorName() const
{
    return d->colorName;
}

void kvnColorName::setColorName(const QString &value)
{
    d->colorName = value;
}

QString kvnColorName::colorValue() const
{
    return d->colorValue;
}

void kvnColorName::setColorValue(const QString &value)
{
    d->colorValue = value;
}

QString kvnColorName::redValue() const
{
    return d->redValue;
}

void kvnColorName::setRedValue(const QString &value)
{
    d->redValue = value;
}

QString kvnColorName::greenValue() const
{
    return d->greenValue;
}

void kvnColorName::setGreenValue(const QString &value)
{
    d->greenValue = value;
}

QString kvnColorName::blueValue() const
{
    return d->blueValue;
}

void kvnColorName::setBlueValue(const QString &value)
{
    d->blueValue = value;
}

QSize kvnColorName::sizeHint() const
{
    return designSize;
}

bool kvnColorName::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *widget = qobject_cast<QWidget *>(watched);
        const int row = d->rowOf(watched);
        if (row >= 0 && widget && mouse->button() == Qt::LeftButton &&
            widget->rect().contains(mouse->position().toPoint())) {
            selectRow(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void kvnColorName::resizeEvent(QResizeEvent *event)
{
    // The list keeps its design size; only the scroll bar follows the viewport's height.
    d->vsPreview->resize(d->vsPreview->width(), d->picScroll->height() - 1);
    QWidget::resizeEvent(event);
}

void kvnColorName::selectRow(int row)
{
    const QString tag = d->picColor.at(row)->property(tagProperty).toString();
    const QString delimiter = u"|"_s;
    d->colorName = kvn::field(tag, 1, delimiter);
    d->colorValue = kvn::field(tag, 2, delimiter);
    d->redValue = kvn::field(tag, 3, delimiter);
    d->greenValue = kvn::field(tag, 4, delimiter);
    d->blueValue = kvn::field(tag, 5, delimiter);
    Q_EMIT SelectColor(d->colorName, d->colorValue, d->redValue, d->greenValue, d->blueValue);
}

} // namespace colorname
