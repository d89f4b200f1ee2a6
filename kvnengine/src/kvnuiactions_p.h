#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

namespace kvn::ui {

/** The object named @p name: looked up in the active modal window, then the active MDI child,
 *  then the main window, then every top-level window (visible ones first). */
QObject *findObject(const QString &name);
/** A menu item given as "Menu/Caption" (captions compared without "&" and shortcut text). */
QObject *findMenuAction(const QString &path);

/**
 * Each action checks what it can at once and returns false with @p error when the step cannot
 * be done. What may block (a click that opens a modal window) is returned in @p deferred, to be
 * run from the event loop after the script has scheduled its next step.
 */
using Deferred = std::function<void()>;

bool click(const QString &target, bool twice, Deferred *deferred, QString *error);
bool setText(const QString &name, const QString &text, Deferred *deferred, QString *error);
bool choose(const QString &name, const QString &entry, Deferred *deferred, QString *error);
bool tick(const QString &name, bool on, Deferred *deferred, QString *error);
bool key(const QString &name, const QString &keys, Deferred *deferred, QString *error);
bool close(const QString &name, Deferred *deferred, QString *error);
bool get(const QString &name, const QString &property, QString *value, QString *error);
bool dump(const QString &name, QStringList *lines, QString *error);
bool screenshot(const QString &fileName, QString *error);

/** A value as scripts print it: True/False for booleans, lists joined by ", ", line breaks as \n.
 */
QString displayValue(const QVariant &value);

} // namespace kvn::ui
