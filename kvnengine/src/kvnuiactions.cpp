/*
 * Finds the widgets, menu actions and view items of a running Qt interface by name or caption, and
 * works them as a user would: it clicks, sets text, chooses entries, ticks, sends keys, closes
 * windows, reads properties, lists items and takes pictures. Every lookup goes through
 * searchRoots, which puts the active modal widget, the active MDI child, the main window and then
 * the other top-level widgets in order, so the nearest match wins. The acting functions check
 * their target at once and report a failure through the error string. They do the work itself
 * later, in the Deferred they store, and hold the target only through guarded pointers, so a
 * target that is gone by then is skipped. get, dump and screenshot act at once and give their
 * result directly.
 */
#include "kvnuiactions_p.h"

#include "kvnitemroles.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

// Exported by QtGui: offers a key press to the shortcut map the way the window system would,
// so that menu and toolbar shortcuts (F5, Ctrl+N) fire as when typed.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString &text,
                                               bool autorep, ushort count);

namespace kvn::ui {

namespace {

// Reduces a caption to what a user reads. It drops the shortcut text after a tab, removes the
// mnemonic ampersands and keeps a doubled ampersand as one literal ampersand, then trims. For
// example, "&Save\tCtrl+S" becomes "Save", and "Fish && &Chips" becomes "Fish & Chips".
QString plainCaption(QString text)
{
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        text.truncate(tab);
    // The doubled ampersand is parked on a control character first, so that removing the single
    // ampersands cannot remove it too.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QLatin1String("&"));
    return text.trimmed();
}

// Returns the first visible main window. A hidden main window is returned only when no main window
// is visible, and then it is the first hidden one found.
QMainWindow *mainWindow()
{
    QMainWindow *hidden = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *main = qobject_cast<QMainWindow *>(w)) {
            if (main->isVisible())
                return main;
            if (!hidden)
                hidden = main;
        }
    }
    return hidden;
}

// Uses the first MDI area found under the main window and takes its active sub-window, or its
// current one when none is active. It returns the widget inside that sub-window, not the frame
// around it.
QWidget *activeMdiChild(QMainWindow *main)
{
    if (!main)
        return nullptr;
    auto *area = main->findChild<QMdiArea *>();
    if (!area)
        return nullptr;
    QMdiSubWindow *sub = area->activeSubWindow();
    if (!sub)
        sub = area->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

// The order of the roots decides which of two objects with the same name findObject returns. The
// add lambda skips null and repeated widgets, so each widget keeps its earliest place.
QList<QWidget *> searchRoots()
{
    QList<QWidget *> roots;
    const auto add = [&roots](QWidget *w) {
        if (w && !roots.contains(w))
            roots.append(w);
    };
    add(QApplication::activeModalWidget());
    QMainWindow *main = mainWindow();
    add(activeMdiChild(main));
    add(main);
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (w->isVisible())
            add(w);
    }
    // This second pass appends the hidden top-level widgets, after all the visible ones.
    for (QWidget *w : tops)
        add(w);
    return roots;
}

// Sets *error and returns false, so that a caller can write return fail(...); error must not be
// null.
bool fail(QString *error, const QString &text)
{
    *error = text;
    return false;
}

// Tells apart two failures: a name that matches nothing, and a name that matches an object that is
// not a widget, such as an action.
QWidget *findWidget(const QString &name, QString *error)
{
    QObject *o = findObject(name);
    auto *w = qobject_cast<QWidget *>(o);
    if (!w)
        *error = o ? QStringLiteral("%1 is not a control").arg(name)
                   : QStringLiteral("no control named %1").arg(name);
    return w;
}

// Only the enabled state is checked, so a hidden control passes.
bool usable(QWidget *w, const QString &name, QString *error)
{
    if (!w->isEnabled())
        return fail(error, QStringLiteral("%1 is disabled").arg(name));
    return true;
}

// Finds an item of a view by its text: column 0 first, anywhere in a tree; then any column.
QModelIndex findItem(QAbstractItemView *view, const QString &text)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return QModelIndex();
    // The search starts at the first row under the view's root, so items outside the shown subtree
    // are not found. An empty model gives an invalid start and so no hit.
    const QModelIndex start = model->index(0, 0, view->rootIndex());
    if (!start.isValid())
        return QModelIndex();
    // MatchRecursive also walks the children in a tree model, and a hit count of 1 stops at the
    // first match.
    QModelIndexList hits =
        model->match(start, Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (!hits.isEmpty())
        return hits.constFirst();
    // The other columns are tried only after column 0 found nothing, each from row 0 and left to
    // right. The first column that has a match wins.
    for (int c = 1; c < model->columnCount(view->rootIndex()); ++c) {
        hits = model->match(model->index(0, c, view->rootIndex()), Qt::DisplayRole, text, 1,
                            Qt::MatchExactly | Qt::MatchRecursive);
        if (!hits.isEmpty())
            return hits.constFirst();
    }
    return QModelIndex();
}

// The button state sent is the one the window system would report: the left button held for a
// press or double-click, and no button after a release.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos)
{
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Clicks an item as a user would: scrolled into view, pressed and released in its middle.
void clickItem(QAbstractItemView *view, const QPersistentModelIndex &index, bool twice)
{
    if (!index.isValid())
        return;
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    // A hidden view, or an item with no visible rectangle, cannot take real mouse events. The item
    // is made current and the view's click signals are emitted directly instead, so code that
    // reacts only to mouse events does not run.
    if (!view->isVisible() || rect.isEmpty()) {
        view->setCurrentIndex(index);
        Q_EMIT view->clicked(index);
        if (twice)
            Q_EMIT view->doubleClicked(index);
        return;
    }
    // The events go to the viewport, the widget of an item view that handles mouse input on its
    // items.
    QWidget *viewport = view->viewport();
    const QPoint pos = rect.center();
    sendMouse(viewport, QEvent::MouseButtonPress, pos);
    sendMouse(viewport, QEvent::MouseButtonRelease, pos);
    // A double click is sent as press, release, double-click, release, the order in which Qt
    // receives a real one.
    if (twice) {
        sendMouse(viewport, QEvent::MouseButtonDblClick, pos);
        sendMouse(viewport, QEvent::MouseButtonRelease, pos);
    }
}

// Both sides are compared with their ampersands and shortcut text stripped, so "&General" matches
// "General". The first matching tab wins, and -1 means no tab matched.
int tabIndex(QTabBar *bar, const QString &text)
{
    for (int i = 0; i < bar->count(); ++i) {
        if (plainCaption(bar->tabText(i)) == plainCaption(text))
            return i;
    }
    return -1;
}

// Lets callers treat a tab bar and a tab widget alike. It gives null for any other widget, and for
// a null one.
QTabBar *tabBarOf(QWidget *w)
{
    if (auto *bar = qobject_cast<QTabBar *>(w))
        return bar;
    if (auto *tabs = qobject_cast<QTabWidget *>(w))
        return tabs->tabBar();
    return nullptr;
}

QString roleText(const QModelIndex &index, int role)
{
    return displayValue(index.data(role));
}

// A tree view without root decoration is flat, and dump lists it as a list instead.
bool isTree(QAbstractItemView *view)
{
    auto *tree = qobject_cast<QTreeView *>(view);
    return tree && tree->rootIsDecorated();
}

// Depth-first: each row in column 0 is written before its children, and top rows have depth 1.
// Children are listed whether or not their parent is expanded. The line fields are depth, key,
// text, tag, image and expanded state.
void dumpTree(QTreeView *view, const QModelIndex &parent, int depth, QStringList *lines)
{
    QAbstractItemModel *model = view->model();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        lines->append(QStringLiteral("item %1 | %2 | %3 | %4 | %5 | %6")
                          .arg(depth)
                          .arg(roleText(index, ItemKeyRole), roleText(index, Qt::DisplayRole),
                               roleText(index, ItemTagRole), roleText(index, ItemImageRole),
                               view->isExpanded(index) ? QStringLiteral("expanded")
                                                       : QStringLiteral("collapsed")));
        dumpTree(view, index, depth + 1, lines);
    }
}

// Writes one line for each row under root: the key and text of the shown column, then the display
// text of each later column. Columns before modelColumn are left out, so modelColumn 1 of a
// three-column model gives "item key | col1 | col2".
void dumpList(QAbstractItemModel *model, const QModelIndex &root, int modelColumn,
              QStringList *lines)
{
    const int columns = model->columnCount(root);
    for (int r = 0; r < model->rowCount(root); ++r) {
        const QModelIndex first = model->index(r, modelColumn, root);
        QStringList fields{roleText(first, ItemKeyRole), roleText(first, Qt::DisplayRole)};
        for (int c = modelColumn + 1; c < columns; ++c)
            fields.append(roleText(model->index(r, c, root), Qt::DisplayRole));
        lines->append(QStringLiteral("item ") + fields.join(QLatin1String(" | ")));
    }
}

// The first line is the header, "row 0 | ...", and the data rows follow, numbered from 1. Only the
// model's top-level rows are listed.
void dumpGrid(QTableView *view, QStringList *lines)
{
    QAbstractItemModel *model = view->model();
    QStringList header{QStringLiteral("row 0")};
    for (int c = 0; c < model->columnCount(); ++c)
        header.append(displayValue(model->headerData(c, Qt::Horizontal, Qt::DisplayRole)));
    lines->append(header.join(QLatin1String(" | ")));
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row{QStringLiteral("row %1").arg(r + 1)};
        for (int c = 0; c < model->columnCount(); ++c)
            row.append(displayValue(model->index(r, c).data(Qt::DisplayRole)));
        lines->append(row.join(QLatin1String(" | ")));
    }
}

// The order is the active modal dialog, then the active window, then the main window, then the
// first visible top-level widget. It returns null when none of these exists.
QWidget *windowToShoot()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (QMainWindow *main = mainWindow())
        return main;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

} // namespace

// Turns a value into one line of text. Bools become True or False, lists are joined with ", "
// (nested lists recursively), and anything else goes through QVariant::toString. An invalid value
// gives an empty string.
QString displayValue(const QVariant &value)
{
    QString text;
    if (!value.isValid())
        return text;
    switch (value.typeId()) {
    case QMetaType::Bool:
        text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case QMetaType::QStringList:
        text = value.toStringList().join(QLatin1String(", "));
        break;
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &v : value.toList())
            parts.append(displayValue(v));
        text = parts.join(QLatin1String(", "));
        break;
    }
    default:
        text = value.toString();
        break;
    }
    // Line breaks of every form become a backslash and an n, so one value never splits a line of
    // output. \r\n is replaced first, so it gives one marker rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return text;
}

// Returns the first hit in searchRoots order: a root whose own name matches, or else the first
// match of findChild's recursive search under that root. An empty name gives null rather than
// matching an unnamed object.
QObject *findObject(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (QWidget *root : searchRoots()) {
        if (root->objectName() == name)
            return root;
        if (QObject *hit = root->findChild<QObject *>(name))
            return hit;
    }
    return nullptr;
}

// The path "Menu/Item" is split at its first slash, so an item caption may contain slashes but a
// menu title may not. A path with no slash, or one that starts with a slash, gives null. Each menu
// is matched by its own title, so a submenu is reached through its own title rather than through
// its parent's.
QObject *findMenuAction(const QString &path)
{
    const int slash = path.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return nullptr;
    const QString menuTitle = plainCaption(path.left(slash));
    const QString caption = plainCaption(path.mid(slash + 1));
    for (QWidget *root : searchRoots()) {
        // A root that is itself a menu, such as a top-level popup, is checked before its child
        // menus.
        QList<QMenu *> menus = root->findChildren<QMenu *>();
        if (auto *menu = qobject_cast<QMenu *>(root))
            menus.prepend(menu);
        for (QMenu *menu : std::as_const(menus)) {
            if (plainCaption(menu->title()) != menuTitle)
                continue;
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator() && plainCaption(action->text()) == caption)
                    return action;
            }
        }
    }
    return nullptr;
}

// Resolves the target in three steps: first as an object name; then as "view/item" or "tabs/tab",
// when the part before the first slash names an item view or a tab control; and last as a menu
// path. It then acts by kind. Actions are triggered, tabs made current and view items clicked in
// place; buttons are clicked, and any other widget gets a press and release in its middle.
bool click(const QString &target, bool twice, Deferred *deferred, QString *error)
{
    QObject *object = findObject(target);
    QString itemText;
    if (!object) {
        const int slash = target.indexOf(QLatin1Char('/'));
        if (slash > 0) {
            object = findObject(target.left(slash));
            itemText = target.mid(slash + 1);
            // When the first part names something else, or nothing, the whole target is tried as a
            // menu path and the item text is dropped.
            if (!qobject_cast<QAbstractItemView *>(object) &&
                !tabBarOf(qobject_cast<QWidget *>(object))) {
                object = findMenuAction(target);
                itemText.clear();
            }
        }
    }
    if (!object)
        return fail(error, QStringLiteral("no control, menu item or item named %1").arg(target));

    if (auto *action = qobject_cast<QAction *>(object)) {
        if (!action->isEnabled())
            return fail(error, QStringLiteral("%1 is disabled").arg(target));
        // The action may be deleted before the deferred call runs; the guard then turns into null
        // and the call does nothing.
        QPointer<QAction> guard(action);
        *deferred = [guard] {
            if (guard)
                guard->trigger();
        };
        return true;
    }
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return fail(error, QStringLiteral("%1 cannot be clicked").arg(target));
    if (!usable(widget, target, error))
        return false;
    QPointer<QWidget> guard(widget);

    // itemText is non-null only when the target was resolved as view/item or tabs/tab.
    if (!itemText.isNull()) {
        if (QTabBar *bar = tabBarOf(widget)) {
            const int index = tabIndex(bar, itemText);
            if (index < 0)
                return fail(error,
                            QStringLiteral("%1 has no tab %2")
                                .arg(target.left(target.indexOf(QLatin1Char('/'))), itemText));
            QPointer<QTabBar> barGuard(bar);
            *deferred = [barGuard, index] {
                if (barGuard)
                    barGuard->setCurrentIndex(index);
            };
            return true;
        }
        // This cast yields a view: itemText is kept only for item views and tab controls, and tab
        // controls returned above.
        auto *view = qobject_cast<QAbstractItemView *>(widget);
        // A persistent index follows its row if the model changes before the deferred click runs,
        // and turns invalid if the row is removed.
        const QPersistentModelIndex index = findItem(view, itemText);
        if (!index.isValid())
            return fail(error,
                        QStringLiteral("%1 has no item %2").arg(view->objectName(), itemText));
        QPointer<QAbstractItemView> viewGuard(view);
        *deferred = [viewGuard, index, twice] {
            if (viewGuard)
                clickItem(viewGuard, index, twice);
        };
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        QPointer<QAbstractButton> buttonGuard(button);
        *deferred = [buttonGuard] {
            if (buttonGuard)
                buttonGuard->click();
        };
        return true;
    }
    // Any other control: a press and release in its middle.
    *deferred = [guard, twice] {
        if (!guard)
            return;
        const QPoint pos = guard->rect().center();
        sendMouse(guard, QEvent::MouseButtonPress, pos);
        sendMouse(guard, QEvent::MouseButtonRelease, pos);
        // The guard is checked again because the press or the release may have deleted the widget.
        if (twice && guard) {
            sendMouse(guard, QEvent::MouseButtonDblClick, pos);
            sendMouse(guard, QEvent::MouseButtonRelease, pos);
        }
    };
    return true;
}

// Picks the way of setting text by the control's kind. Line edits get setText plus textEdited, so
// handlers for user edits run; an editable combo box gets its edit text, text editors their plain
// text, and a spin box the text of its inner line edit, followed by interpretText so its value
// follows. Read-only line edits and combo boxes that cannot be edited are refused.
bool setText(const QString &name, const QString &text, Deferred *deferred, QString *error)
{
    QWidget *w = findWidget(name, error);
    if (!w || !usable(w, name, error))
        return false;
    QPointer<QWidget> guard(w);
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        if (edit->isReadOnly())
            return fail(error, QStringLiteral("%1 is read-only").arg(name));
        *deferred = [guard, text] {
            // The deferred call casts again from the guard, so a widget deleted in the meantime
            // gives null and nothing is done.
            if (auto *e = qobject_cast<QLineEdit *>(guard.data())) {
                e->setText(text);
                Q_EMIT e->textEdited(text);
            }
        };
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (!combo->isEditable())
            return fail(error, QStringLiteral("%1 is not editable; use choose").arg(name));
        *deferred = [guard, text] {
            if (auto *c = qobject_cast<QComboBox *>(guard.data()))
                c->setEditText(text);
        };
        return true;
    }
    if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) {
        *deferred = [guard, text] {
            if (auto *p = qobject_cast<QPlainTextEdit *>(guard.data()))
                p->setPlainText(text);
            else if (auto *t = qobject_cast<QTextEdit *>(guard.data()))
                t->setPlainText(text);
        };
        return true;
    }
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
        Q_UNUSED(spin);
        *deferred = [guard, text] {
            if (auto *s = qobject_cast<QAbstractSpinBox *>(guard.data())) {
                if (QLineEdit *line = s->findChild<QLineEdit *>())
                    line->setText(text);
                s->interpretText();
            }
        };
        return true;
    }
    // Our own controls and editors: a Text property, or a setText slot.
    const QMetaObject *meta = w->metaObject();
    // This order decides which property is set when a control has more than one of them; only a
    // writable property counts.
    for (const char *property : {"Text", "text", "plainText"}) {
        const int index = meta->indexOfProperty(property);
        if (index >= 0 && meta->property(index).isWritable()) {
            const QByteArray propertyName(property);
            *deferred = [guard, text, propertyName] {
                if (guard)
                    guard->setProperty(propertyName.constData(), text);
            };
            return true;
        }
    }
    // indexOfMethod needs the normalized signature, and it finds slots and invokable methods
    // alike.
    if (meta->indexOfMethod("setText(QString)") >= 0) {
        *deferred = [guard, text] {
            if (guard)
                QMetaObject::invokeMethod(guard, "setText", Q_ARG(QString, text));
        };
        return true;
    }
    return fail(error, QStringLiteral("%1 takes no text").arg(name));
}

// Picks an entry by its text in a combo box, a tab control or an item view. In a combo box, exact
// text is tried first and then a case-insensitive match; when neither matches, the error lists
// every entry. Setting the index and then emitting activated and textActivated runs the handlers a
// user's pick would run, which setCurrentIndex alone does not.
bool choose(const QString &name, const QString &entry, Deferred *deferred, QString *error)
{
    QWidget *w = findWidget(name, error);
    if (!w || !usable(w, name, error))
        return false;
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        int index = combo->findText(entry, Qt::MatchExactly);
        if (index < 0)
            index = combo->findText(entry, Qt::MatchFixedString);
        if (index < 0) {
            QStringList entries;
            for (int i = 0; i < combo->count(); ++i)
                entries.append(combo->itemText(i));
            return fail(error, QStringLiteral("%1 has no entry %2 (entries: %3)")
                                   .arg(name, entry, entries.join(QLatin1String(", "))));
        }
        QPointer<QComboBox> guard(combo);
        *deferred = [guard, index] {
            if (!guard)
                return;
            guard->setCurrentIndex(index);
            Q_EMIT guard->activated(index);
            Q_EMIT guard->textActivated(guard->itemText(index));
        };
        return true;
    }
    if (QTabBar *bar = tabBarOf(w)) {
        const int index = tabIndex(bar, entry);
        if (index < 0)
            return fail(error, QStringLiteral("%1 has no tab %2").arg(name, entry));
        QPointer<QTabBar> guard(bar);
        *deferred = [guard, index] {
            if (guard)
                guard->setCurrentIndex(index);
        };
        return true;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        const QPersistentModelIndex index = findItem(view, entry);
        if (!index.isValid())
            return fail(error, QStringLiteral("%1 has no item %2").arg(name, entry));
        QPointer<QAbstractItemView> guard(view);
        *deferred = [guard, index] {
            // The persistent index turns invalid if its row was removed before this call runs.
            if (!guard || !index.isValid())
                return;
            guard->scrollTo(index);
            guard->setCurrentIndex(index);
        };
        return true;
    }
    return fail(error, QStringLiteral("%1 has no entries to choose from").arg(name));
}

// Sets a checkable action or button to the wanted state, and does nothing when it is already
// there. A name that matches no object is tried as a menu path. Actions are triggered, so their
// toggled and triggered handlers run; buttons are clicked, except that a radio button being turned
// off is unchecked directly.
bool tick(const QString &name, bool on, Deferred *deferred, QString *error)
{
    QObject *object = findObject(name);
    if (!object)
        object = findMenuAction(name);
    if (auto *action = qobject_cast<QAction *>(object)) {
        if (!action->isCheckable())
            return fail(error, QStringLiteral("%1 cannot be ticked").arg(name));
        if (!action->isEnabled())
            return fail(error, QStringLiteral("%1 is disabled").arg(name));
        QPointer<QAction> guard(action);
        *deferred = [guard, on] {
            if (guard && guard->isChecked() != on)
                guard->trigger();
        };
        return true;
    }
    auto *button = qobject_cast<QAbstractButton *>(object);
    // The error tells apart a name that matches nothing from one that matches an object that
    // cannot be ticked.
    if (!button || !button->isCheckable())
        return fail(error, object ? QStringLiteral("%1 cannot be ticked").arg(name)
                                  : QStringLiteral("no control named %1").arg(name));
    if (!usable(button, name, error))
        return false;
    QPointer<QAbstractButton> guard(button);
    *deferred = [guard, on] {
        if (!guard || guard->isChecked() == on)
            return;
        // A user cannot untick an option button by clicking it.
        if (!on && qobject_cast<QRadioButton *>(guard.data()))
            guard->setChecked(false);
        else
            guard->click();
    };
    return true;
}

bool key(const QString &name, const QString &keys, Deferred *deferred, QString *error)
{
    QWidget *w = findWidget(name, error);
    if (!w || !usable(w, name, error))
        return false;
    // Keys go where typing would go: a composite control passes its focus on.
    while (w->focusProxy())
        w = w->focusProxy();
    const QKeySequence sequence(keys, QKeySequence::PortableText);
    // An empty sequence, or an unknown first key, means the text did not parse as keys.
    if (sequence.isEmpty() || sequence[0] == QKeyCombination(Qt::Key_unknown))
        return fail(error, QStringLiteral("%1 are not keys").arg(keys));
    QPointer<QWidget> guard(w);
    *deferred = [guard, sequence] {
        // Each combination of a sequence such as "Ctrl+K, Ctrl+C" is sent in turn, and the loop
        // stops once the widget is gone.
        for (int i = 0; i < sequence.count() && guard; ++i) {
            const QKeyCombination combo = sequence[i];
            const int code = combo.key();
            const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
            QString text;
            // Text is given only for keys without Ctrl, Alt or Meta, as typing would give. A
            // printable ASCII code gives its character, lowered unless Shift is held: Key_A gives
            // "a", and Shift+A gives "A". Return, Enter and Tab give their control characters.
            if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                if (code >= 0x20 && code < 0x7f)
                    text = QString(QChar(code));
                if (!(mods & Qt::ShiftModifier))
                    text = text.toLower();
                if (code == Qt::Key_Return || code == Qt::Key_Enter)
                    text = QStringLiteral("\r");
                else if (code == Qt::Key_Tab)
                    text = QStringLiteral("\t");
            }
            // Typing goes to the active window: make it so at once, so that the focus and the
            // shortcuts of the window are in place for this key.
            guard->window()->activateWindow();
            QApplication::setActiveWindow(guard->window());
            guard->setFocus(Qt::OtherFocusReason);
            // Each key is first offered to the shortcut map. A shortcut that fires uses up the
            // key, so no press is sent to the widget.
            if (qt_sendShortcutOverrideEvent(guard, 0, code, mods, text, false, 1))
                continue;
            // The shortcut or the key press may close and delete the widget, so each later step
            // checks the guard first.
            if (!guard)
                return;
            QKeyEvent press(QEvent::KeyPress, code, mods, text);
            QApplication::sendEvent(guard, &press);
            if (!guard)
                return;
            QKeyEvent release(QEvent::KeyRelease, code, mods, text);
            QApplication::sendEvent(guard, &release);
        }
    };
    return true;
}

// A widget inside an MDI sub-window closes its sub-window; any other widget must be a top-level
// window. close sends a close event, which the window may refuse.
bool close(const QString &name, Deferred *deferred, QString *error)
{
    QWidget *w = findWidget(name, error);
    if (!w)
        return false;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        w = sub;
    else if (!w->isWindow())
        return fail(error, QStringLiteral("%1 is not a window").arg(name));
    QPointer<QWidget> guard(w);
    *deferred = [guard] {
        if (guard)
            guard->close();
    };
    return true;
}

// Reads a property by its name as given, then with its first letter lowered ("Value", then
// "value"). "Caption" also tries windowTitle, title and text. When no property matches, a method
// of that name is called instead if it takes no parameters, returns a value and is not a signal.
// Each result passes through displayValue.
bool get(const QString &name, const QString &property, QString *value, QString *error)
{
    QObject *object = findObject(name);
    if (!object)
        object = findMenuAction(name);
    if (!object)
        return fail(error, QStringLiteral("no control named %1").arg(name));
    const QMetaObject *meta = object->metaObject();
    QStringList candidates{property};
    QString lower = property;
    if (!lower.isEmpty())
        lower[0] = lower.at(0).toLower();
    candidates.append(lower);
    if (property == QLatin1String("Caption"))
        candidates << QStringLiteral("windowTitle") << QStringLiteral("title")
                   << QStringLiteral("text");
    auto *widget = qobject_cast<QWidget *>(object);
    for (const QString &candidate : std::as_const(candidates)) {
        // A form's caption is its title; a control's caption is its text.
        if (property == QLatin1String("Caption") && candidate == QLatin1String("windowTitle") &&
            widget && !widget->isWindow() && !qobject_cast<QMdiSubWindow *>(widget->parentWidget()))
            continue;
        // The meta object keys its property names as Latin-1 text.
        const int index = meta->indexOfProperty(candidate.toLatin1().constData());
        if (index >= 0) {
            *value = displayValue(meta->property(index).read(object));
            return true;
        }
    }
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() == property.toLatin1() && method.parameterCount() == 0 &&
            method.returnType() != QMetaType::Void && method.methodType() != QMetaMethod::Signal) {
            // A default value of the method's return type gives invoke the storage it writes the
            // result into.
            QVariant result(method.returnMetaType(), nullptr);
            method.invoke(object, Qt::DirectConnection,
                          QGenericReturnArgument(method.typeName(), result.data()));
            *value = displayValue(result);
            return true;
        }
    }
    return fail(error, QStringLiteral("%1 has no property %2").arg(name, property));
}

// Appends the items of a table, tree, list, combo box or tab control to lines, in the format each
// helper writes. A view without a model adds nothing and still succeeds.
bool dump(const QString &name, QStringList *lines, QString *error)
{
    QWidget *w = findWidget(name, error);
    if (!w)
        return false;
    if (auto *table = qobject_cast<QTableView *>(w)) {
        if (table->model())
            dumpGrid(table, lines);
        return true;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        if (!view->model())
            return true;
        // The static_cast is sound, because isTree is true only for a QTreeView.
        if (isTree(view))
            dumpTree(static_cast<QTreeView *>(view), view->rootIndex(), 1, lines);
        else if (auto *list = qobject_cast<QListView *>(view))
            dumpList(view->model(), view->rootIndex(), list->modelColumn(), lines);
        else
            dumpList(view->model(), view->rootIndex(), 0, lines);
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        dumpList(combo->model(), combo->rootModelIndex(), combo->modelColumn(), lines);
        return true;
    }
    if (QTabBar *bar = tabBarOf(w)) {
        // Tab lines are "item data | caption", with the caption as written, its ampersands kept.
        for (int i = 0; i < bar->count(); ++i)
            lines->append(
                QStringLiteral("item %1 | %2").arg(displayValue(bar->tabData(i)), bar->tabText(i)));
        return true;
    }
    return fail(error, QStringLiteral("%1 has no items").arg(name));
}

// Saves a picture of the window chosen by windowToShoot as a PNG. The file's folder is made first;
// the result of mkpath is not checked, so a folder that cannot be made shows up as a failed save.
bool screenshot(const QString &fileName, QString *error)
{
    QWidget *window = windowToShoot();
    if (!window)
        return fail(error, QStringLiteral("no window to take a picture of"));
    const QFileInfo info(fileName);
    QDir().mkpath(info.absolutePath());
    const QPixmap picture = window->grab();
    if (picture.isNull() || !picture.save(info.absoluteFilePath(), "PNG"))
        return fail(error, QStringLiteral("cannot write %1").arg(fileName));
    return true;
}

} // namespace kvn::ui
