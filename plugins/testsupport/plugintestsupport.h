#pragma once

#include "kvnhostrun.h"
#include "kvnprompt.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStringList>

/** What the tests of both plug-ins share. */
namespace plugintest {

/**
 * The reference fragment @p name of @p folder, as exact bytes. With KVN_UPDATE_GOLDEN=1 in the
 * environment, @p actual is written in its place first, to refresh the references after a
 * deliberate change.
 */
inline QByteArray golden(const QString &folder, const QString &name, const QByteArray &actual = {})
{
    QFile file(QDir(folder).filePath(name));
    if (qEnvironmentVariableIntValue("KVN_UPDATE_GOLDEN") == 1 && !actual.isNull() &&
        file.open(QIODevice::WriteOnly)) {
        file.write(actual);
        file.close();
    }
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

/**
 * Acts on the controls of @p dialog as a user would, one step each: "tick NAME",
 * "untick NAME", "choose NAME ENTRY", "set NAME TEXT", "click NAME", and "answer PATH" for the
 * next file dialog (the scripted prompt backend must be in use). A disabled control refuses, as
 * it refuses the user. @return an empty text, or what went wrong.
 */
inline QString applySteps(QWidget *dialog, const QStringList &steps)
{
    for (const QString &step : steps) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString name = step.section(QLatin1Char(' '), 1, 1);
        const QString rest = step.section(QLatin1Char(' '), 2);
        if (verb == QLatin1String("answer")) {
            kvn::Prompt::scripted()->queueAnswer(step.section(QLatin1Char(' '), 1));
            continue;
        }
        auto *control = dialog->findChild<QWidget *>(name);
        if (!control)
            return QStringLiteral("%1: no control %2").arg(step, name);
        if (!control->isEnabled())
            return QStringLiteral("%1: %2 is disabled").arg(step, name);
        auto *button = qobject_cast<QAbstractButton *>(control);
        auto *list = qobject_cast<QComboBox *>(control);
        auto *field = qobject_cast<QLineEdit *>(control);
        if ((verb == QLatin1String("tick") || verb == QLatin1String("untick")) && button) {
            if (button->isChecked() != (verb == QLatin1String("tick")))
                button->click();
        } else if (verb == QLatin1String("click") && button) {
            button->click();
        } else if (verb == QLatin1String("choose") && list) {
            const int index = list->findText(rest, Qt::MatchExactly);
            if (index < 0)
                return QStringLiteral("%1: no entry %2").arg(step, rest);
            list->setCurrentIndex(index);
        } else if (verb == QLatin1String("set") && field) {
            field->setText(rest);
        } else {
            return QStringLiteral("%1: cannot be done").arg(step);
        }
    }
    return QString();
}

using kvn::testing::HostRun;

/** Runs halvera-host @p host with @p arguments, finding components in @p componentFolder. */
inline HostRun runHost(const QString &host, const QString &componentFolder,
                       const QStringList &arguments)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HALVERA_COMPONENT_PATH"), componentFolder);
    return kvn::testing::runHost(host, arguments, environment, 60000);
}

} // namespace plugintest
