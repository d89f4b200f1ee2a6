#pragma once

// Checks of how a window sits on the desktop, shared by the tests of every deliverable:
// readable text in a dark colour scheme (contrast sampled from the rendered pixels), and a
// keyboard and screen-reader walk (every input named, the focus chain in reading order).
//
// Use: QApplication::setPalette(kvn::testing::darkPalette()) before the window is made, show it,
// then QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n'))) on the lists below.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kvn::testing {

/** A dark colour scheme like the desktop's dark themes: light text on dark grey. */
inline QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2a, 0x2e, 0x32), base(0x1b, 0x1e, 0x20), text(0xfc, 0xfc, 0xfc);
    const QColor button(0x31, 0x36, 0x3b), highlight(0x3d, 0xae, 0xe9);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x23, 0x26, 0x29));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3b));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xa1, 0xa9, 0xb1));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    p.setColor(QPalette::Light, QColor(0x40, 0x46, 0x4c));
    p.setColor(QPalette::Midlight, QColor(0x36, 0x3b, 0x40));
    p.setColor(QPalette::Mid, QColor(0x24, 0x28, 0x2b));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1d, 0x1f));
    p.setColor(QPalette::Shadow, QColor(0x0f, 0x10, 0x11));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(0x6e, 0x71, 0x75));
    }
    return p;
}

/** The contrast ratio of two colours as accessibility guidelines define it (1 to 21). */
inline double contrastRatio(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/**
 * The contrast of the text drawn in @p area of @p image: the background is the colour most
 * pixels have, the text the pixel that stands out from it most (the core of a glyph, which
 * antialiasing leaves at the text's own colour). @return 0 when the area holds one colour only.
 */
inline double textContrast(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    if (counts.size() < 2)
        return 0;
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(background, it.key()));
    return best;
}

/** A short name for @p w in a problem list: its object name, else its class and text. */
inline QString describe(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    if (const auto *label = qobject_cast<const QLabel *>(w))
        name += QStringLiteral(" \"%1\"").arg(label->text().left(30));
    else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        name += QStringLiteral(" \"%1\"").arg(button->text().left(30));
    return name;
}

/**
 * Every visible, enabled label and button with text in @p window whose text, as rendered,
 * stands out less than @p minimum from its background. The window must be shown; it is
 * rendered once.
 */
inline QStringList contrastProblems(QWidget *window, double minimum = 4.5)
{
    QStringList problems;
    const QImage image = window->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    QList<QWidget *> texts;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->text().trimmed().isEmpty() && label->pixmap().isNull())
            texts.append(label);
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // A tool button that shows its icon only draws no text: its text is a tool tip.
        const auto *tool = qobject_cast<QToolButton *>(button);
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        if (!button->text().trimmed().isEmpty())
            texts.append(button);
    }
    for (QWidget *w : std::as_const(texts)) {
        // Text of a disabled control is dimmed on purpose and needs no contrast.
        if (!w->isVisibleTo(window) || !w->isEnabled() || w->width() < 4 || w->height() < 4)
            continue;
        const QRect local(w->mapTo(window, QPoint(0, 0)), w->size());
        const QRect area(QPointF(local.topLeft()).toPoint() * ratio,
                         QSizeF(local.size() * ratio).toSize());
        const double contrast = textContrast(image, area);
        if (contrast > 0 && contrast < minimum) {
            problems << QStringLiteral("%1: text contrast %2 : 1")
                            .arg(describe(w))
                            .arg(contrast, 0, 'f', 2);
        }
    }
    return problems;
}

/** Whether @p w takes typed or chosen input, so must be named for a screen reader. */
inline bool isInput(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSlider *>(w) ||
           // a code view (the editor component is a scroll area of its own) and the like
           qobject_cast<const QAbstractScrollArea *>(w);
}

/** The name a screen reader announces for @p w. */
inline QString accessibleName(QWidget *w)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name).trimmed() : w->accessibleName().trimmed();
}

/**
 * Whether @p w is announced by the title of the group box around it alone: with no name and no
 * buddy label of its own, Qt names an input after its group, so two fields of one group
 * ("User" and "Password" in "Security") would both be announced as the group.
 */
inline bool namedOnlyByGroup(QWidget *w)
{
    auto *group = qobject_cast<QGroupBox *>(w->parentWidget());
    if (!group || !w->accessibleName().trimmed().isEmpty() ||
        accessibleName(w) != group->title().trimmed())
        return false;
    const QList<QLabel *> labels = group->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    if (std::any_of(labels.cbegin(), labels.cend(), [w](QLabel *l) { return l->buddy() == w; }))
        return false;
    const QList<QWidget *> inside = group->findChildren<QWidget *>();
    return std::count_if(inside.cbegin(), inside.cend(), [](QWidget *c) { return isInput(c); }) > 1;
}

/** The widgets Tab visits in @p window, in order, from its first. */
inline QList<QWidget *> focusChain(QWidget *window)
{
    QList<QWidget *> chain;
    QWidget *w = window;
    for (int guard = 0; guard < 2000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == window)
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled() &&
            w->window() == window && !w->focusProxy()) {
            if (chain.contains(w))
                break;
            chain.append(w);
        }
    }
    return chain;
}

/**
 * What a keyboard or screen-reader user of @p window (shown) would stumble on:
 * - an input (line edit, list, combo box, spin box, text area, slider) that Tab reaches with
 *   no accessible name (from its own name or a label's buddy), or named only by its group while
 *   the group holds other inputs too;
 * - a Tab step that jumps back against the reading order: to a widget above the one before
 *   that is not a new column wholly to its right;
 * - a dialog without a default button.
 * Widgets in @p exempt (object names) are passed over, each for a reason the caller states;
 * the dialog's own name there passes over its default button.
 */
inline QStringList accessibilityProblems(QWidget *window, const QStringList &exempt = {})
{
    QStringList problems;
    const QList<QWidget *> chain = focusChain(window);
    QRect before;
    QString beforeName;
    for (QWidget *w : chain) {
        if (exempt.contains(w->objectName()))
            continue;
        if (isInput(w) && accessibleName(w).isEmpty())
            problems << QStringLiteral("%1: an input with no accessible name").arg(describe(w));
        else if (isInput(w) && namedOnlyByGroup(w))
            problems << QStringLiteral("%1: an input named only by its group").arg(describe(w));
        const QRect here(w->mapTo(window, QPoint(0, 0)), w->size());
        if (before.isValid()) {
            const int tolerance = std::max(4, before.height() / 2);
            const bool above = here.top() < before.top() - tolerance;
            const bool newColumnRight = here.left() >= before.right() - 2;
            if (above && !newColumnRight) {
                problems
                    << QStringLiteral("%1 -> %2: Tab jumps back up").arg(beforeName, describe(w));
            }
        }
        before = here;
        beforeName = describe(w);
    }
    // A dialog in @p exempt has no button that Enter should press (a browser whose lists take
    // Enter themselves, or one without push buttons).
    if (qobject_cast<QDialog *>(window) && !exempt.contains(window->objectName())) {
        const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
        const bool hasDefault = std::any_of(buttons.cbegin(), buttons.cend(), [](QPushButton *b) {
            return b->isDefault() && b->isVisible();
        });
        if (!hasDefault)
            problems << QStringLiteral("%1: no default button").arg(describe(window));
    }
    return problems;
}

} // namespace kvn::testing
