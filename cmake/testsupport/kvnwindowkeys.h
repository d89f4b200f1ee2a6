#pragma once

// The keys a window's menu items and toolbar buttons answer, so that a test of typing them
// into a control learns of every shortcut a window gains later.

#include <QAction>
#include <QKeySequence>
#include <QStringList>
#include <QWidget>

namespace kvn::testing {

/** The shortcuts of @p window's actions (menus, toolbars), as portable text ("Ctrl+D"). */
inline QStringList actionShortcuts(const QWidget *window)
{
    QStringList keys;
    QList<QAction *> actions = window->findChildren<QAction *>();
    actions += window->actions();
    for (const QAction *action : std::as_const(actions)) {
        for (const QKeySequence &key : action->shortcuts()) {
            const QString text = key.toString(QKeySequence::PortableText);
            if (!keys.contains(text))
                keys << text;
        }
    }
    return keys;
}

} // namespace kvn::testing
