/*
 * Routes every user prompt (message box, text input, open and save file dialogs, printer choice)
 * through one replaceable PromptBackend held in a process-wide PromptState, which defaults to the
 * Qt dialogs. Each exchange is recorded as a PromptRecord in a history that can also be echoed to
 * standard output. ScriptedPromptBackend replaces the dialogs with a queue of answers given in
 * advance; it takes one answer per prompt and collects errors for answers that do not fit. The
 * Prompt methods fill in the record's caption, buttons and default, call the backend, then store
 * the answer. File dialogs also pick a start folder and remember the chosen file's folder under a
 * caller's key in the family settings file.
 */
#include "kvnprompt.h"

#include "kvnqtprompts_p.h"

#include "kvncoreutility.h"
#include "kvnlogging.h"
#include "kvnprofile.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QStandardPaths>

#include <cstdio>
#include <deque>

namespace kvn {

namespace {

struct PromptState
{
    // The Qt backend is made on the first call to state(); setBackend can replace it at any time.
    std::unique_ptr<PromptBackend> backend = std::make_unique<QtPromptBackend>();
    // Points into backend when that is a ScriptedPromptBackend and is null otherwise; setBackend
    // keeps the two in step.
    ScriptedPromptBackend *scripted = nullptr;
    bool echo = false;
    // Grows with every prompt until clearHistory is called.
    QList<PromptRecord> history;
};

PromptState &state()
{
    // Built on the first call and shared by every Prompt method.
    static PromptState s;
    return s;
}

QString effectiveCaption(const QString &caption)
{
    if (!caption.isEmpty())
        return caption;
    const QString name = QGuiApplication::applicationDisplayName();
    // When there is neither a caption nor a display name, a fixed name is used.
    return name.isEmpty() ? QStringLiteral("Halvera") : name;
}

QString buttonList(MsgButtons buttons)
{
    QStringList names;
    // Button names in buttonResults order, joined with commas.
    for (MsgResult r : buttonResults(buttons))
        names.append(resultName(r));
    return names.join(QLatin1Char(','));
}

MsgResult defaultResult(MsgButtons buttons, MsgDefault defaultButton)
{
    const QList<MsgResult> results = buttonResults(buttons);
    // The default value divided by 256 gives the button's position; qBound holds it inside the
    // list, so position 5 on a two-button box picks the second button.
    const int index = static_cast<int>(defaultButton) / 256;
    return results.at(qBound(0, index, int(results.size()) - 1));
}

QString oneLine(QString text)
{
    // CR LF is replaced first, so it becomes one "\n" marker rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return text;
}

} // namespace

QString PromptRecord::logLine() const
{
    // Breaks in the caption, text and answer become "\n", so each record takes exactly one line.
    return QStringLiteral("prompt %1 %2 | %3 -> %4")
        .arg(icon, oneLine(caption), oneLine(text), oneLine(answer));
}

PromptBackend::~PromptBackend() = default;

// ---------------------------------------------------------------------------------------------

class ScriptedPromptBackend::Private
{
public:
    std::deque<QString> answers;
    QStringList errors;

    // Answers are taken first in, first out; an empty queue gives false, which callers treat as no
    // answer.
    bool take(QString *answer)
    {
        if (answers.empty())
            return false;
        *answer = answers.front();
        answers.pop_front();
        return true;
    }
};

ScriptedPromptBackend::ScriptedPromptBackend() : d(std::make_unique<Private>()) {}

ScriptedPromptBackend::~ScriptedPromptBackend() = default;

void ScriptedPromptBackend::queueAnswer(const QString &answer)
{
    d->answers.push_back(answer);
}

int ScriptedPromptBackend::pendingAnswers() const
{
    return int(d->answers.size());
}

void ScriptedPromptBackend::clearAnswers()
{
    d->answers.clear();
}

QStringList ScriptedPromptBackend::errors() const
{
    return d->errors;
}

void ScriptedPromptBackend::clearErrors()
{
    d->errors.clear();
}

MsgResult ScriptedPromptBackend::message(QWidget *, const QString &text, MsgButtons buttons,
                                         MsgIcon, const QString &, MsgDefault defaultButton)
{
    QString answer;
    if (!d->take(&answer))
        return defaultResult(buttons, defaultButton);
    for (MsgResult r : buttonResults(buttons)) {
        // The trimmed answer is matched against the button names regardless of case.
        if (resultName(r).compare(answer.trimmed(), Qt::CaseInsensitive) == 0)
            return r;
    }
    // A mismatch is only recorded as an error, and the default is returned so the script goes on.
    d->errors.append(QStringLiteral("answer \"%1\" is not a button of the box \"%2\" (%3)")
                         .arg(answer, oneLine(text), buttonList(buttons)));
    return defaultResult(buttons, defaultButton);
}

bool ScriptedPromptBackend::input(QWidget *, const QString &, const QString &, const QString &,
                                  QString *answer)
{
    QString given;
    // Both an empty queue and the literal answer "Cancel" mean cancel; any other text, even an
    // empty one, is accepted.
    if (!d->take(&given) || given == QLatin1String("Cancel"))
        return false;
    *answer = given;
    return true;
}

FileDialogResult ScriptedPromptBackend::openFile(QWidget *, const FileDialogRequest &request)
{
    FileDialogResult result;
    QString given;
    if (!d->take(&given) || given == QLatin1String("Cancel"))
        return result;
    // With FileMustExist set, the answer must name an existing file; otherwise an error is
    // recorded and the dialog counts as cancelled.
    if (request.options.testFlag(FileOption::FileMustExist) && !QFileInfo(given).isFile()) {
        d->errors.append(QStringLiteral("answer \"%1\" names no existing file for \"%2\"")
                             .arg(given, request.title));
        return result;
    }
    result.accepted = true;
    result.path = given;
    // filterIndex is at least 1, so an unset 0 reports the first filter.
    result.filterIndex = qMax(1, request.filterIndex);
    return result;
}

FileDialogResult ScriptedPromptBackend::saveFile(QWidget *, const FileDialogRequest &request)
{
    FileDialogResult result;
    QString given;
    if (!d->take(&given) || given == QLatin1String("Cancel"))
        return result;
    result.accepted = true;
    result.path = given;
    result.filterIndex = qMax(1, request.filterIndex);
    return result;
}

bool ScriptedPromptBackend::choosePrinter(QWidget *, QPrinter *printer)
{
    QString given;
    if (!d->take(&given) || given == QLatin1String("Cancel"))
        return false;
    // Any answer other than OK is taken as a file name, and the printer is set to write a PDF
    // there; OK leaves the printer's settings as they are.
    if (given != QLatin1String("OK") && printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(given);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

void Prompt::record(const PromptRecord &entry)
{
    PromptState &s = state();
    s.history.append(entry);
    if (s.echo) {
        const QByteArray line = entry.logLine().toUtf8();
        // Writing with an explicit size sends all the UTF-8 bytes; the flush lets a process
        // reading the output see each line at once.
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

MsgResult Prompt::message(QWidget *parent, const QString &text, MsgButtons buttons, MsgIcon icon,
                          const QString &caption, MsgDefault defaultButton)
{
    PromptRecord entry;
    entry.kind = PromptRecord::Kind::Message;
    entry.icon = iconName(icon);
    entry.caption = effectiveCaption(caption);
    entry.text = text;
    entry.buttons = buttonList(buttons);
    // The default is logged as the button it resolves to, worked out the same way the scripted
    // backend does.
    entry.defaultAnswer = resultName(defaultResult(buttons, defaultButton));
    const MsgResult result =
        state().backend->message(parent, text, buttons, icon, entry.caption, defaultButton);
    entry.answer = resultName(result);
    record(entry);
    return result;
}

QString Prompt::input(QWidget *parent, const QString &prompt, const QString &caption,
                      const QString &defaultText)
{
    PromptRecord entry;
    entry.kind = PromptRecord::Kind::Input;
    entry.icon = QStringLiteral("input");
    entry.caption = effectiveCaption(caption);
    entry.text = prompt;
    entry.buttons = QStringLiteral("OK,Cancel");
    entry.defaultAnswer = defaultText;
    QString answer;
    const bool accepted =
        state().backend->input(parent, prompt, entry.caption, defaultText, &answer);
    if (!accepted)
        answer.clear();
    // A cancelled input gives the caller empty text but is logged as "Cancel", while an accepted
    // empty answer is logged as empty.
    entry.answer = accepted ? answer : QStringLiteral("Cancel");
    record(entry);
    return answer;
}

namespace {

const QString RecentFoldersSection = QStringLiteral("Recent Folders");

QString familySettingsFile()
{
    // The address of this static variable finds the library that holds this code, so its folder is
    // the own folder for dataFolder; HALVERA_HOME overrides it.
    static const char anchor = 0;
    return dataFolder("HALVERA_HOME", moduleFolder(&anchor), QStringLiteral("halvera")) +
           QStringLiteral("halvera.ini");
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString startFolder(const FileDialogRequest &request)
{
    // The start folder is the caller's folder when it exists, then the folder remembered under
    // folderKey, then Documents, and last the home folder.
    if (isFolder(request.initialFolder))
        return request.initialFolder;
    if (!request.folderKey.isEmpty()) {
        QString last =
            Profile::readValue(familySettingsFile(), RecentFoldersSection, request.folderKey);
        if (isFolder(last))
            return last;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return isFolder(documents) ? documents : QDir::homePath();
}

} // namespace

FileDialogResult Prompt::fileDialog(QWidget *parent, const FileDialogRequest &asked, bool save)
{
    // A copy is made so that initialFolder can be replaced without changing the caller's request.
    FileDialogRequest request = asked;
    request.initialFolder = startFolder(asked);
    PromptRecord entry;
    entry.kind = save ? PromptRecord::Kind::SaveFile : PromptRecord::Kind::OpenFile;
    entry.icon = save ? QStringLiteral("save") : QStringLiteral("open");
    entry.caption = request.title;
    entry.text = request.filter;
    entry.buttons = save ? QStringLiteral("Save,Cancel") : QStringLiteral("Open,Cancel");
    FileDialogResult result = save ? state().backend->saveFile(parent, request)
                                   : state().backend->openFile(parent, request);
    entry.answer = result.accepted ? result.path : QStringLiteral("Cancel");
    record(entry);
    // Only an accepted, non-blank path with a key is remembered, stored as the absolute folder of
    // the file, so a relative answer is resolved against the working folder.
    if (result.accepted && !request.folderKey.isEmpty() && !result.path.trimmed().isEmpty()) {
        // Remembering is a convenience: a settings file that cannot be written changes nothing.
        QString error;
        if (!Profile::writeValue(familySettingsFile(), RecentFoldersSection, request.folderKey,
                                 QFileInfo(result.path.trimmed()).absolutePath(), &error))
            qCWarning(lcEngine, "recent folder not remembered: %s", qUtf8Printable(error));
    }
    return result;
}

FileDialogResult Prompt::openFile(QWidget *parent, const FileDialogRequest &request)
{
    return fileDialog(parent, request, false);
}

FileDialogResult Prompt::saveFile(QWidget *parent, const FileDialogRequest &request)
{
    return fileDialog(parent, request, true);
}

bool Prompt::choosePrinter(QWidget *parent, QPrinter *printer)
{
    PromptRecord entry;
    entry.kind = PromptRecord::Kind::Printer;
    entry.icon = QStringLiteral("printer");
    entry.caption = QStringLiteral("Print");
    entry.text = printer ? printer->printerName() : QString();
    entry.buttons = QStringLiteral("OK,Cancel");
    const bool accepted = state().backend->choosePrinter(parent, printer);
    // The answer logged is Cancel, the printer's output file name when it has one, or OK.
    entry.answer = !accepted                                           ? QStringLiteral("Cancel")
                   : (printer && !printer->outputFileName().isEmpty()) ? printer->outputFileName()
                                                                       : QStringLiteral("OK");
    record(entry);
    return accepted;
}

void Prompt::setBackend(std::unique_ptr<PromptBackend> backend)
{
    PromptState &s = state();
    // dynamic_cast gives null for any other backend type; it is read before the move, and the
    // pointer still holds afterwards because the object itself does not move.
    s.scripted = dynamic_cast<ScriptedPromptBackend *>(backend.get());
    // A null backend puts the Qt dialogs back.
    s.backend = backend ? std::move(backend) : std::make_unique<QtPromptBackend>();
}

ScriptedPromptBackend *Prompt::useScripted()
{
    auto backend = std::make_unique<ScriptedPromptBackend>();
    // The pointer stays valid only until setBackend installs another backend, which destroys this
    // one.
    ScriptedPromptBackend *raw = backend.get();
    setBackend(std::move(backend));
    return raw;
}

ScriptedPromptBackend *Prompt::scripted()
{
    return state().scripted;
}

void Prompt::setEcho(bool on)
{
    state().echo = on;
}

QList<PromptRecord> Prompt::history()
{
    // Returns a copy, so later prompts do not change a list that was already taken.
    return state().history;
}

void Prompt::clearHistory()
{
    state().history.clear();
}

} // namespace kvn
