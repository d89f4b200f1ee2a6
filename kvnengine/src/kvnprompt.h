#pragma once

#include "kvnengine_export.h"

#include <QFlags>
#include <QList>
#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace kvn {

/** Buttons of a message box (numbering as the family's callers pass them). */
enum class MsgButtons : int {
    OK = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
};

enum class MsgIcon : int {
    None = 0,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
};

/** Which button of the box is the default one, counted from the left. */
enum class MsgDefault : int {
    Button1 = 0,
    Button2 = 256,
    Button3 = 512,
};

enum class MsgResult : int {
    OK = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
};

enum class FileOption : unsigned {
    None = 0,
    ReadOnlyChecked = 0x1,
    OverwritePrompt = 0x2,
    HideReadOnly = 0x4,
    PathMustExist = 0x800,
    FileMustExist = 0x1000,
    CreatePrompt = 0x2000,
};
Q_DECLARE_FLAGS(FileOptions, FileOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(FileOptions)

/** An open or save file dialog. */
struct KVNENGINE_EXPORT FileDialogRequest
{
    QString title;
    /** Filters as "Description|pattern;pattern|Description|pattern". */
    QString filter;
    /** 1-based index of the filter chosen first. */
    int filterIndex = 1;
    /** Where the dialog starts. When empty (or no folder), it starts in the folder last used
     *  for files of kind @c folderKey, and otherwise in the user's Documents folder (the home
     *  folder when there is none). */
    QString initialFolder;
    /** The kind of file asked for ("sql", "xml", "pdf", ...): the folder of the file chosen is
     *  remembered under this key in the family's settings, for the next dialog of the kind. */
    QString folderKey;
    /** File name proposed in the dialog. */
    QString fileName;
    /** Extension, without the dot, added to a typed name that has none. */
    QString defaultExtension;
    FileOptions options;
};

struct KVNENGINE_EXPORT FileDialogResult
{
    bool accepted = false;
    QString path;
    /** 1-based index of the filter the user left chosen. */
    int filterIndex = 0;
};

/** What one prompt asked and how it was answered. */
struct KVNENGINE_EXPORT PromptRecord
{
    enum class Kind { Message, Input, OpenFile, SaveFile, Printer };
    Kind kind = Kind::Message;
    /** "critical", "question", "exclamation", "information", "none" for a message box;
     *  "input", "open", "save" or "printer" for the other prompts. */
    QString icon;
    QString caption;
    /** The message, the input prompt, or the file filter. */
    QString text;
    /** Button names joined by ",", e.g. "Yes,No". */
    QString buttons;
    /** Name of the default button, or the default text of an input box. */
    QString defaultAnswer;
    /** Button name, typed text, chosen path, "OK" or "Cancel". */
    QString answer;

    /** The prompt as one log line: "prompt ICON CAPTION | TEXT -> ANSWER". */
    QString logLine() const;
};

/**
 * Where prompts are shown. The default backend shows Qt dialogs; the scripted backend
 * answers from a queue and never shows a window.
 */
class KVNENGINE_EXPORT PromptBackend
{
public:
    virtual ~PromptBackend();
    virtual MsgResult message(QWidget *parent, const QString &text, MsgButtons buttons,
                              MsgIcon icon, const QString &caption, MsgDefault defaultButton) = 0;
    /** @return false when cancelled. */
    virtual bool input(QWidget *parent, const QString &prompt, const QString &caption,
                       const QString &defaultText, QString *answer) = 0;
    virtual FileDialogResult openFile(QWidget *parent, const FileDialogRequest &request) = 0;
    virtual FileDialogResult saveFile(QWidget *parent, const FileDialogRequest &request) = 0;
    virtual bool choosePrinter(QWidget *parent, QPrinter *printer) = 0;
};

/**
 * Answers prompts from answers queued in advance, in order. An answer is a button name
 * (Yes, No, OK, Cancel, Abort, Retry, Ignore; any case), the text typed into an input box,
 * a path for a file dialog, or OK / Cancel / a PDF path for the printer choice.
 * A prompt with no queued answer takes its default: the default button of a message box,
 * Cancel for every other prompt.
 */
class KVNENGINE_EXPORT ScriptedPromptBackend : public PromptBackend
{
public:
    ScriptedPromptBackend();
    ~ScriptedPromptBackend() override;

    void queueAnswer(const QString &answer);
    int pendingAnswers() const;
    void clearAnswers();
    /** Answers that did not fit the prompt they were given to; empty when all fitted. */
    QStringList errors() const;
    void clearErrors();

    MsgResult message(QWidget *parent, const QString &text, MsgButtons buttons, MsgIcon icon,
                      const QString &caption, MsgDefault defaultButton) override;
    bool input(QWidget *parent, const QString &prompt, const QString &caption,
               const QString &defaultText, QString *answer) override;
    FileDialogResult openFile(QWidget *parent, const FileDialogRequest &request) override;
    FileDialogResult saveFile(QWidget *parent, const FileDialogRequest &request) override;
    bool choosePrinter(QWidget *parent, QPrinter *printer) override;

private:
    class Private;
    std::unique_ptr<Private> d;
};

/**
 * The family's one way to ask the user something. Every message box, input box,
 * file dialog and printer choice goes through here, so that each is recorded and can be
 * answered by a script or a test.
 */
class KVNENGINE_EXPORT Prompt
{
public:
    static MsgResult message(QWidget *parent, const QString &text,
                             MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
                             const QString &caption = QString(),
                             MsgDefault defaultButton = MsgDefault::Button1);
    /** @return the typed text; an empty text when cancelled. */
    static QString input(QWidget *parent, const QString &prompt, const QString &caption = QString(),
                         const QString &defaultText = QString());
    static FileDialogResult openFile(QWidget *parent, const FileDialogRequest &request);
    static FileDialogResult saveFile(QWidget *parent, const FileDialogRequest &request);
    /** Lets the user choose and set up @p printer. @return false when cancelled. */
    static bool choosePrinter(QWidget *parent, QPrinter *printer);

    /** Replaces the backend; nullptr restores the Qt dialogs. */
    static void setBackend(std::unique_ptr<PromptBackend> backend);
    /** Installs a fresh scripted backend and returns it (owned by the service). */
    static ScriptedPromptBackend *useScripted();
    /** The scripted backend in use, or nullptr when prompts show dialogs. */
    static ScriptedPromptBackend *scripted();

    /** When on, each prompt's log line is printed on standard output. */
    static void setEcho(bool on);
    static QList<PromptRecord> history();
    static void clearHistory();

private:
    static void record(const PromptRecord &entry);
    static FileDialogResult fileDialog(QWidget *parent, const FileDialogRequest &asked, bool save);
};

} // namespace kvn
