/*
 * Shows the engine's prompts as real Qt dialogs, translating its message-box enums into
 * QMessageBox buttons and icons and the dialog results back into MsgResult and FileDialogResult.
 * buttonResults fixes the left-to-right button order, and message() relies on it both to add the
 * buttons and to pick the default one. qtNameFilters turns the "Description|patterns" filter
 * format into Qt name filters, and the file dialog reports the chosen filter as a 1-based index
 * into that list. Every dialog runs modally through exec(), so each call returns only once the
 * user has answered.
 */
#include "kvnqtprompts_p.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace kvn {

// Order matters: message() picks the default button by its index in this list, and falls back to
// its last entry when the box is closed.
QList<MsgResult> buttonResults(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK:
        return {MsgResult::OK};
    case MsgButtons::OKCancel:
        return {MsgResult::OK, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore:
        return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    case MsgButtons::YesNoCancel:
        return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::YesNo:
        return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::RetryCancel:
        return {MsgResult::Retry, MsgResult::Cancel};
    }
    // Reached only for a value outside the enum, such as an int cast by a caller; it then behaves
    // as a plain OK box.
    return {MsgResult::OK};
}

QString resultName(MsgResult result)
{
    switch (result) {
    case MsgResult::OK:
        return QStringLiteral("OK");
    case MsgResult::Cancel:
        return QStringLiteral("Cancel");
    case MsgResult::Abort:
        return QStringLiteral("Abort");
    case MsgResult::Retry:
        return QStringLiteral("Retry");
    case MsgResult::Ignore:
        return QStringLiteral("Ignore");
    case MsgResult::Yes:
        return QStringLiteral("Yes");
    case MsgResult::No:
        return QStringLiteral("No");
    }
    // An out-of-range result gives an empty name.
    return QString();
}

QString iconName(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical:
        return QStringLiteral("critical");
    case MsgIcon::Question:
        return QStringLiteral("question");
    case MsgIcon::Exclamation:
        return QStringLiteral("exclamation");
    case MsgIcon::Information:
        return QStringLiteral("information");
    case MsgIcon::None:
        break;
    }
    return QStringLiteral("none");
}

// Steps through description/pattern pairs: "Text files|*.txt;*.sql|All|*.*" gives "Text files
// (*.txt *.sql)" and "All (*)". A trailing description with no patterns is dropped, and an empty
// filter yields an empty list.
QStringList qtNameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1).trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means every file, with or without an extension.
        patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        // simplified() collapses the double space that "*.txt; *.sql" leaves after ';' becomes '
        // '.
        result.append(QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), patterns.simplified()));
    }
    return result;
}

namespace {

QMessageBox::StandardButton standardButton(MsgResult result)
{
    switch (result) {
    case MsgResult::OK:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Abort:
        return QMessageBox::Abort;
    case MsgResult::Retry:
        return QMessageBox::Retry;
    case MsgResult::Ignore:
        return QMessageBox::Ignore;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        // Qt has no exclamation icon, so Exclamation shows the warning icon.
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

FileDialogResult runFileDialog(QWidget *parent, const FileDialogRequest &request, bool save)
{
    QFileDialog dialog(parent, request.title, request.initialFolder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An open dialog requires an existing file only when FileMustExist is set; otherwise any typed
    // name is accepted.
    dialog.setFileMode(save ? QFileDialog::AnyFile
                            : (request.options.testFlag(FileOption::FileMustExist)
                                   ? QFileDialog::ExistingFile
                                   : QFileDialog::AnyFile));
    // Overwrite confirmation is switched off unless the request asks for OverwritePrompt.
    if (save && !request.options.testFlag(FileOption::OverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex is 1-based and clamped to the list, so with two filters a 0 selects the
        // first and a 5 selects the second.
        const int index = qBound(1, request.filterIndex, int(filters.size()));
        dialog.selectNameFilter(filters.at(index - 1));
    }
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    FileDialogResult result;
    // A cancelled dialog returns accepted false, an empty path and filterIndex 0.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return result;
    result.accepted = true;
    result.path = dialog.selectedFiles().constFirst();
    // indexOf gives -1 when the selected filter is not in the list (for example when no filters
    // were set), so the index becomes 0.
    result.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return result;
}

} // namespace

MsgResult QtPromptBackend::message(QWidget *parent, const QString &text, MsgButtons buttons,
                                   MsgIcon icon, const QString &caption, MsgDefault defaultButton)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, parent);
    const QList<MsgResult> results = buttonResults(buttons);
    for (MsgResult r : results)
        box.addButton(standardButton(r));
    // Button1, Button2 and Button3 divide by 256 to 0, 1 and 2, clamped to the buttons present;
    // Button3 on a YesNo box selects No.
    const int index = qBound(0, static_cast<int>(defaultButton) / 256, int(results.size()) - 1);
    box.setDefaultButton(standardButton(results.at(index)));
    // Only standard buttons were added, so exec() returns the StandardButton that was clicked.
    const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
    // For a YesNo box closed from the frame, the fallback below yields No, the last button.
    for (MsgResult r : results) {
        if (standardButton(r) == clicked)
            return r;
    }
    // Closed from the frame: the box's way out.
    return results.contains(MsgResult::Cancel) ? MsgResult::Cancel : results.constLast();
}

bool QtPromptBackend::input(QWidget *parent, const QString &prompt, const QString &caption,
                            const QString &defaultText, QString *answer)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    // On cancel, *answer keeps whatever the caller had stored in it.
    if (ok)
        *answer = text;
    return ok;
}

FileDialogResult QtPromptBackend::openFile(QWidget *parent, const FileDialogRequest &request)
{
    return runFileDialog(parent, request, false);
}

FileDialogResult QtPromptBackend::saveFile(QWidget *parent, const FileDialogRequest &request)
{
    return runFileDialog(parent, request, true);
}

bool QtPromptBackend::choosePrinter(QWidget *parent, QPrinter *printer)
{
    QPrintDialog dialog(printer, parent);
    // On acceptance, the dialog has applied the user's settings to printer.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kvn
