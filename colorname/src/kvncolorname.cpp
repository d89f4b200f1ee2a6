/*
 * Implements kvnColorName, a fixed list of colour rows, each made of a name label, a #RRGGBB label
 * and a filled swatch, built from colorTableEntries. The rows sit on picBk, which is taller than
 * the picScroll viewport and is moved up by the value of the vsPreview scroll bar. layOut sizes
 * the columns from the current font and computes the widget's size; it runs on construction and
 * again on every font change. A left click released on any part of a row, or Return, Enter or
 * Space on the keyboard's current row, goes through selectRow, which reads the swatch's tag into
 * the five colour properties and emits SelectColor.
 */
#include "kvncolorname.h"

#include "colortable.h"
#include "kvnutility.h"
#include "scrollrange.h"

#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace colorname {

namespace {

// The form was laid out in twips; at 15 twips per pixel these are its pixel positions. They are
// the least the layout takes: a font whose texts need more room widens the columns.
constexpr QSize designSize(237, 364);
// The header strip's least height; layOut raises it when the bold headings need more.
constexpr int designHeadHeight = 26;
constexpr QSize designViewportSize(236, 334);
constexpr QPoint nameOrigin(5, 1);
// Least left edges of the notation and swatch columns; wider texts push them right.
constexpr int designHexLeft = 85;
constexpr int designSwatchLeft = 159;
constexpr QSize designSwatchSize(58, 13);
// Space kept both above and below the headings inside the header strip.
constexpr int headTextTop = 6;

// The swatch carries its row's tag, from which a click is answered.
constexpr char tagProperty[] = "Tag";

QLabel *makeLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// The widest size hint among the labels, or 0 for an empty list.
int widestLabel(const QList<QLabel *> &labels)
{
    int widest = 0;
    for (const QLabel *label : labels)
        widest = std::max(widest, label->sizeHint().width());
    return widest;
}

} // namespace

class kvnColorNamePrivate
{
public:
    // The last selected colour's fields, filled by selectRow or by the setters and returned by the
    // getters.
    QString colorName;
    QString colorValue;
    QString redValue;
    QString greenValue;
    QString blueValue;

    QWidget *picHead = nullptr;
    QList<QLabel *> headings; // over the name, notation and swatch columns
    QFrame *headLine = nullptr;
    QWidget *picScroll = nullptr;
    // The tall sheet holding all rows; it is the child of picScroll that scrolling moves.
    QWidget *picBk = nullptr;
    QScrollBar *vsPreview = nullptr;
    // Three parallel lists with one entry per row: index i in each list is row i.
    QList<QLabel *> lblColorName;
    QList<QLabel *> lblColorHex;
    QList<QFrame *> picColor;
    // The keyboard's current row and the frame that marks it while the list has the focus.
    int current = -1;
    QFrame *cursor = nullptr;
    // Starts at the design size; layOut replaces it and sizeHint returns it.
    QSize size = designSize;

    /** The row that @p object belongs to, or -1. */
    int rowOf(QObject *object) const
    {
        // A label is looked up among the names first, then among the notations.
        if (auto *label = qobject_cast<QLabel *>(object)) {
            const qsizetype name = lblColorName.indexOf(label);
            return int(name >= 0 ? name : lblColorHex.indexOf(label));
        }
        // qobject_cast gives nullptr for anything that is not a QFrame, and indexOf then finds
        // nothing, giving -1.
        return int(picColor.indexOf(qobject_cast<QFrame *>(object)));
    }

    // Needs the headings, every row and vsPreview to exist, because it reads the first row and the
    // scroll bar's width.
    void layOut(QWidget *control);
};

// Columns from the texts as the current font draws them, so that no name runs into its
// notation or is cut, whatever the font and its size.
void kvnColorNamePrivate::layOut(QWidget *control)
{
    // Headings are bold in the widget's font; adjustSize makes every label as large as its text
    // needs before the widths are measured.
    QFont headFont = control->font();
    headFont.setBold(true);
    for (QLabel *heading : std::as_const(headings)) {
        heading->setFont(headFont);
        heading->adjustSize();
    }
    for (QLabel *label : std::as_const(lblColorName))
        label->adjustSize();
    for (QLabel *label : std::as_const(lblColorHex))
        label->adjustSize();

    const QFontMetrics metrics(control->font());
    // The gap between columns is two average character widths.
    const int gap = 2 * metrics.averageCharWidth();
    const int nameWidth = std::max(widestLabel(lblColorName), headings.at(0)->width());
    // Example: names 90 pixels wide with a 12-pixel gap put the notation at max(85, 5 + 90 + 12) =
    // 107; narrower texts keep it at 85.
    const int hexLeft = std::max(designHexLeft, nameOrigin.x() + nameWidth + gap);
    const int hexWidth = std::max(widestLabel(lblColorHex), headings.at(1)->width());
    const int swatchLeft = std::max(designSwatchLeft, hexLeft + hexWidth + gap);
    const int textHeight = std::max(lblColorName.at(0)->height(), lblColorHex.at(0)->height());
    // The swatch is at least 58 by 13, as wide as its heading, and never more than 2 pixels
    // shorter than the text.
    const QSize swatchSize(std::max(designSwatchSize.width(), headings.at(2)->width()),
                           std::max(designSwatchSize.height(), textHeight - 2));
    // So the pitch is the text height unless the 13-pixel floor is taller; with 14-pixel text the
    // swatches are 13 high and the rows 14 apart.
    const int pitch = std::max(textHeight, swatchSize.height());

    const int barWidth = vsPreview->width();
    // The viewport holds the swatch column, a 2-pixel margin and the scroll bar, and is never
    // narrower than 236.
    const int viewportWidth =
        std::max(designViewportSize.width(), swatchLeft + swatchSize.width() + 2 + barWidth);
    const int headHeight =
        std::max(designHeadHeight, headTextTop + headings.at(0)->height() + headTextTop);
    const QSize viewportSize(viewportWidth, designViewportSize.height());
    // The widget is 1 pixel wider than the viewport and 4 taller than header plus viewport; with
    // the design header of 26 this gives exactly 237 by 364.
    size = QSize(viewportWidth + designSize.width() - designViewportSize.width(),
                 headHeight + viewportSize.height() + designSize.height() - designHeadHeight -
                     designViewportSize.height());

    picHead->setGeometry(0, 0, size.width(), headHeight);
    const int lefts[] = {nameOrigin.x(), hexLeft, swatchLeft};
    // lefts has three entries, one for each of the three headings the constructor creates.
    for (qsizetype i = 0; i < headings.size(); ++i)
        headings.at(i)->move(lefts[i], headTextTop);
    // A 1-pixel rule placed 2 pixels above the header's bottom.
    headLine->setGeometry(0, headHeight - 2, size.width(), 1);

    // One pitch for all three columns, so that a font taller than the swatch cannot pull the
    // names and notations away from their swatches row by row.
    int top = nameOrigin.y();
    for (qsizetype i = 0; i < picColor.size(); ++i) {
        lblColorName.at(i)->move(nameOrigin.x(), top);
        lblColorHex.at(i)->move(hexLeft, top);
        picColor.at(i)->setGeometry(QRect(QPoint(swatchLeft, top), swatchSize));
        top += pitch;
    }
    picScroll->setGeometry(QRect(QPoint(0, headHeight), viewportSize));
    // picBk keeps the scroll bar's current offset and is at least the viewport's height; top now
    // holds the total height of all rows.
    picBk->setGeometry(0, -vsPreview->value(), viewportSize.width(),
                       std::max(top, viewportSize.height()));
    vsPreview->setGeometry(viewportSize.width() - barWidth, 0, barWidth, viewportSize.height() - 1);
    // The range and its steps are derived from the viewport height and the content height top.
    const ScrollRange range = scrollRange(viewportSize.height(), top);
    vsPreview->setRange(0, range.maximum);
    vsPreview->setPageStep(range.largeChange);
    vsPreview->setSingleStep(range.smallChange);
}

kvnColorName::kvnColorName(QWidget *parent) : QWidget(parent), d(new kvnColorNamePrivate)
{
    setObjectName(u"kvnColorName"_s);
    // The font is set before any child exists, so the children inherit it and layOut measures in
    // it.
    QFont designFont(u"Sans Serif"_s);
    designFont.setPointSizeF(8.25);
    setFont(designFont);

    d->picHead = new QWidget(this);
    d->picHead->setObjectName(u"picHead"_s);
    d->picHead->setBackgroundRole(QPalette::Window);
    d->picHead->setAutoFillBackground(true);
    // The order is fixed: layOut places headings 0, 1 and 2 over the name, notation and swatch
    // columns.
    for (const QString &text : {u"Color Name"_s, u"Color HEX"_s, u"Web Color"_s})
        d->headings.append(new QLabel(text, d->picHead));
    d->headLine = new QFrame(d->picHead);
    d->headLine->setFrameShape(QFrame::HLine);
    d->headLine->setFrameShadow(QFrame::Plain);

    d->picScroll = new QWidget(this);
    d->picScroll->setObjectName(u"picScroll"_s);

    d->picBk = new QWidget(d->picScroll);
    d->picBk->setObjectName(u"picBk"_s);

    // Row i's widgets get object names ending in i and sit at index i in all three lists.
    const QStringList entries = colorTableEntries();
    for (int i = 0; i < entries.size(); ++i) {
        const WebColor color = parseColorEntry(entries.at(i));
        const QString index = QString::number(i);
        QLabel *name = makeLabel(color.name, u"lblColorName_"_s + index, d->picBk);
        QLabel *hex =
            makeLabel(webNotation(color.red.toInt(), color.green.toInt(), color.blue.toInt()),
                      u"lblColorHex_"_s + index, d->picBk);
        // Every swatch has a thin outline in the text colour, so that White and the palest
        // colours still show as swatches on a white background.
        auto *swatch = new QFrame(d->picBk);
        swatch->setObjectName(u"picColor_"_s + index);
        swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
        swatch->setLineWidth(1);
        QPalette palette = swatch->palette();
        // A channel text that is not a number gives 0 here, so that channel adds nothing to the
        // swatch's colour.
        palette.setColor(QPalette::Window,
                         QColor(color.red.toInt(), color.green.toInt(), color.blue.toInt()));
        swatch->setPalette(palette);
        swatch->setAutoFillBackground(true);
        // The tag is what selectRow reads; the name and notation labels reach it through rowOf.
        swatch->setProperty(tagProperty, rowTag(color));
        // The filter on all three parts lets a click anywhere on a row select it.
        for (QWidget *part : {static_cast<QWidget *>(name), static_cast<QWidget *>(hex),
                              static_cast<QWidget *>(swatch)})
            part->installEventFilter(this);
        d->lblColorName.append(name);
        d->lblColorHex.append(hex);
        d->picColor.append(swatch);
    }

    d->vsPreview = new QScrollBar(Qt::Vertical, d->picScroll);
    d->vsPreview->setObjectName(u"vsPreview"_s);
    // The width comes from the style's scroll bar extent; layOut sets the height.
    d->vsPreview->resize(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this),
                         d->vsPreview->height());
    connect(d->vsPreview, &QScrollBar::valueChanged, this,
            [this](int value) { d->picBk->move(d->picBk->x(), -value); });
    d->cursor = new QFrame(d->picBk);
    d->cursor->setObjectName(u"rowCursor"_s);
    d->cursor->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Clicks pass through the cursor frame to the row parts beneath it.
    d->cursor->setAttribute(Qt::WA_TransparentForMouseEvents);
    d->cursor->hide();

    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(u"Web colours"_s);
    // layOut runs only after every row and vsPreview exist; the widget then takes the computed
    // size.
    d->layOut(this);
    resize(d->size);
}

kvnColorName::~kvnColorName() = default;

QString kvnColorName::colorName() const
{
    return d->colorName;
}

// The setters only store the value; they neither emit SelectColor nor move the cursor.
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
    return d->size;
}

void kvnColorName::changeEvent(QEvent *event)
{
    // vsPreview is null until the constructor has built everything, so a font change arriving
    // earlier, such as from the constructor's own setFont, is not laid out.
    if (event->type() == QEvent::FontChange && d->vsPreview) {
        d->layOut(this);
        // updateGeometry tells layouts that the size hint changed, and resize then applies it
        // directly.
        updateGeometry();
        resize(d->size);
    }
    QWidget::changeEvent(event);
}

bool kvnColorName::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *widget = qobject_cast<QWidget *>(watched);
        // -1 for anything that is not part of a row.
        const int row = d->rowOf(watched);
        if (row >= 0 && widget && mouse->button() == Qt::LeftButton &&
            widget->rect().contains(mouse->position().toPoint())) {
            setCurrentRow(row);
            selectRow(row);
            // The release is consumed once it has been handled.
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

void kvnColorName::keyPressEvent(QKeyEvent *event)
{
    const int rows = int(d->picColor.size());
    // Rows per page are the viewport height over the swatch height, never below 1; for example 334
    // / 13 = 25.
    const int page = std::max(1, d->picScroll->height() / std::max(1, d->picColor.at(0)->height()));
    // From -1, before any row is current, both Down and Up land on row 0 after clamping.
    int row = d->current;
    switch (event->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_PageUp:
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = rows - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no current row the key is still accepted but selects nothing.
        if (d->current >= 0)
            selectRow(d->current);
        event->accept();
        return;
    default:
        // Other keys go to QWidget, which leaves them for the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    // Clamping keeps PageUp, PageDown and the arrows inside 0 to rows - 1.
    setCurrentRow(std::clamp(row, 0, rows - 1));
    event->accept();
}

void kvnColorName::focusInEvent(QFocusEvent *event)
{
    // The first focus makes row 0 current; later the focus returns to the last current row.
    setCurrentRow(std::max(d->current, 0));
    QWidget::focusInEvent(event);
}

void kvnColorName::focusOutEvent(QFocusEvent *event)
{
    // current is kept, so when the focus comes back the same row shows.
    d->cursor->hide();
    QWidget::focusOutEvent(event);
}

void kvnColorName::setCurrentRow(int row)
{
    d->current = row;
    // row must be a valid index; the cursor spans the row's three parts plus 2 pixels left and
    // right and 1 above and below, in picBk's coordinates.
    const QRect rect = d->lblColorName.at(row)
                           ->geometry()
                           .united(d->lblColorHex.at(row)->geometry())
                           .united(d->picColor.at(row)->geometry())
                           .adjusted(-2, -1, 2, 1);
    d->cursor->setGeometry(rect);
    d->cursor->raise();
    // Shown only while the widget has the focus.
    d->cursor->setVisible(hasFocus());
    // Scrolled so that the whole row shows.
    const int top = d->vsPreview->value();
    const int height = d->picScroll->height();
    // Scroll values are picBk pixels: a row above the top scrolls to its top, and one below
    // scrolls until its bottom meets the viewport's bottom. Example: a 334-high viewport at value
    // 0 and a row ending at 350 set the value to 16.
    if (rect.top() < top)
        d->vsPreview->setValue(rect.top());
    else if (rect.bottom() > top + height)
        d->vsPreview->setValue(rect.bottom() - height);
    // A screen reader reads the current row.
    setAccessibleDescription(d->lblColorName.at(row)->text() + u' ' +
                             d->lblColorHex.at(row)->text());
}

void kvnColorName::selectRow(int row)
{
    // The tag is name|#RRGGBB|red|green|blue as rowTag built it, and fields 1 to 5 are read in
    // that order.
    const QString tag = d->picColor.at(row)->property(tagProperty).toString();
    const QString delimiter = u"|"_s;
    d->colorName = kvn::field(tag, 1, delimiter);
    d->colorValue = kvn::field(tag, 2, delimiter);
    d->redValue = kvn::field(tag, 3, delimiter);
    d->greenValue = kvn::field(tag, 4, delimiter);
    d->blueValue = kvn::field(tag, 5, delimiter);
    // The fields are stored before the signal, so a slot reading the getters sees the new colour.
    Q_EMIT SelectColor(d->colorName, d->colorValue, d->redValue, d->greenValue, d->blueValue);
}

} // namespace colorname
