#pragma once

#include "kvnuiscript_export.h"

#include <QObject>
#include <QString>

#include <memory>

namespace kvn {

/**
 * Runs a UI script: one step per line, acting on the program's windows by object name
 * (click, set, choose, tick, key, answer, wait, wait-idle, get, dump, screenshot, close).
 * The step language is described in kvnengine/UISCRIPT.md.
 *
 * The script starts once the first window shows and runs its steps from the event loop,
 * so steps also reach windows shown modally. Every prompt is answered through the scripted
 * prompt backend and printed on standard output. A step that cannot be done stops the script
 * with an error on standard error and makes exitCode() non-zero.
 */
class KVNUISCRIPT_EXPORT UiScript : public QObject
{
    Q_OBJECT
public:
    enum class WhenDone {
        Quit,   ///< quit the application after the last step (programs with a main window)
        Stay,   ///< leave the application running (hosts that go on with their own steps)
        Report, ///< neither quit nor stop on failure: only report through finished() (tests)
    };

    ~UiScript() override;

    /** Starts the script named by HALVERA_UI_SCRIPT, if set. @return the runner, or nullptr. */
    static UiScript *startFromEnvironment(WhenDone whenDone = WhenDone::Quit);
    /** Reads and starts @p fileName. @return nullptr with @p error set when it cannot be read
     *  or a line is not a step. */
    static UiScript *start(const QString &fileName, WhenDone whenDone, QString *error = nullptr);
    /** Starts steps given as text (one step per line). */
    static UiScript *startText(const QString &script, WhenDone whenDone, QString *error = nullptr);

    bool isFinished() const;
    bool failed() const;
    QString errorString() const;

    /** 0, or 2 when any script of this process failed; programs return it from main. */
    static int exitCode(int eventLoopResult);

Q_SIGNALS:
    void finished(bool ok);

private:
    explicit UiScript(QObject *parent = nullptr);
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace kvn
