// A sheet's commands on its SQL text: open, save and print it, clear the sheet, and the
// editing commands of the Edit and Search menus.
#include "frmmain.h"

#include "frmquery.h"
#include "grid.h"
#include "printing.h"
#include "tavolosettings.h"

#include "kvncodeeditor.h"
#include "kvnprompt.h"
#include "kvnsafefile.h"
#include "kvnutility.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTextDocument>
#include <QTreeWidget>

namespace tavolo {

namespace {

// The number a print that went wrong is reported with, as the grid's print reports it.
constexpr int PrinterError = 482;

// The open and save dialogs of the SQL text: SQL files first, in the program's folder.
kvn::FileDialogRequest sqlFileRequest(const QString &title, const QString &filter,
                                      kvn::FileOptions options)
{
    kvn::FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.filterIndex = 1;
    request.initialFolder = programFolder();
    request.defaultExtension = QStringLiteral("SQL");
    request.options = options;
    return request;
}

} // namespace

void FrmQuery::openSqlFile()
{
    const kvn::FileDialogRequest request = sqlFileRequest(
        QStringLiteral("Open File ..."),
        QStringLiteral("Sql Files(*.SQL)|*.SQL|") + QStringLiteral("Text Files (*.TXT)|*.TXT|") +
            QStringLiteral("All Files (*.*)|*.*"),
        kvn::FileOption::FileMustExist);
    const kvn::FileDialogResult answer = kvn::Prompt::openFile(m_main, request);
    if (answer.accepted && !answer.path.isEmpty() && editor()->OpenFile(answer.path))
        selectTab(FrmQuery::PageQuery);
    editor()->setFocus();
}

void FrmQuery::saveSqlFile()
{
    const kvn::FileDialogRequest request =
        sqlFileRequest(QStringLiteral("Guardar como ..."),
                       QStringLiteral("Archivos de comandos Sql (*.SQL)|*.SQL|") +
                           QStringLiteral("Archivos de comandos Texto (*.TXT)|*.TXT|") +
                           QStringLiteral("Todos los archivos (*.*)|*.*"),
                       kvn::FileOption::OverwritePrompt);
    const kvn::FileDialogResult answer = kvn::Prompt::saveFile(m_main, request);
    const QString path = CutAtNul(answer.path);
    if (!answer.accepted || path.isEmpty())
        return;
    // Written whole or not at all, and a failure is said: a save that silently did not happen
    // would lose the text the user believes is on disk.
    kvn::SafeFile file(path);
    const QByteArray bytes = (editor()->Text() + QStringLiteral("\r\n")).toUtf8();
    const bool opened = file.open();
    if (!opened || !file.write(bytes) || !file.commit()) {
        const QFileDevice::FileError number =
            opened ? QFileDevice::WriteError : QFileDevice::OpenError;
        kvn::Prompt::message(
            m_main,
            kvn::errorText(QStringLiteral("SaveSqlFile"), number,
                           QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())),
            kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
    }
}

void FrmQuery::printSqlText()
{
    const QString text = editor()->Text();
    if (text.isEmpty())
        return;
    m_main->SetBusy(true);
    QPrinter &printer = currentPrinter();
    bool go = ShowPrinter(m_main, 0);
    QString pdf;
    if (go && printsToFile(printer)) {
        // The print dialog names the file when the user picks printing to one; without a printer
        // on the system it may name none, and then the user is asked for one.
        if (printer.outputFileName().isEmpty()) {
            m_main->SetBusy(false);
            go = choosePdfFile(m_main, &printer, QStringLiteral("tavolo-query.pdf"));
            if (go)
                m_main->SetBusy(true);
        }
        pdf = printer.outputFileName();
    }
    if (!go) {
        m_main->SetBusy(false);
        return;
    }
    QString failure;
    if (!pdf.isEmpty()) {
        // The document prints nothing, and says nothing, when it cannot open its file: find out
        // first, so that a PDF that never came about is not passed over.
        QFile file(pdf);
        if (!file.open(QIODevice::WriteOnly))
            failure = QStringLiteral("Cannot write %1: %2").arg(pdf, file.errorString());
    }
    if (failure.isEmpty()) {
        // Each line of the text starts a printed line; a line wider than the page wraps.
        QTextDocument document;
        document.setDefaultFont(editor()->font());
        document.setPlainText(text);
        document.print(&printer);
        if (!pdf.isEmpty() && QFileInfo(pdf).size() == 0)
            failure = QStringLiteral("Cannot write %1.").arg(pdf);
    }
    m_main->SetBusy(false);
    if (!failure.isEmpty()) {
        kvn::Prompt::message(m_main,
                             kvn::errorText(QStringLiteral("PrintSqlText"), PrinterError, failure),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
    } else if (!pdf.isEmpty()) {
        kvn::Prompt::message(m_main, pdfFileText(pdf), kvn::MsgButtons::OK,
                             kvn::MsgIcon::Information);
    }
}

void FrmQuery::clearQuery()
{
    Grid *grid = m_grid;
    grid->setMaxRows(1);
    grid->setMaxCols(1);
    grid->SetText(1, 0, QString());
    grid->SetText(1, 1, QString());
    quickView()->clear(); // the field information stays
    editor()->setText(QString());
    editor()->setFocus();
}

void FrmQuery::editorCommand(int command)
{
    // The keys of these commands reach the menu from either editor of the sheet; they act where
    // they were typed, not on the SQL text hidden behind the history page.
    kvn::CodeEditor *editor = m_historyView->hasFocus() ? m_historyView : m_editor;
    // On a result grid the search keys look for text in its cells.
    if (activeGrid()->hasFocus() &&
        (command == FrmMain::EditorFind || command == FrmMain::EditorFindNext ||
         command == FrmMain::EditorFindPrevious)) {
        findInGrid(command != FrmMain::EditorFind, command != FrmMain::EditorFindPrevious);
        return;
    }
    switch (command) {
    case FrmMain::EditorCut:
        if (editor->CanCut())
            editor->Cut();
        break;
    case FrmMain::EditorCopy:
        if (editor->CanCopy())
            editor->Copy();
        break;
    case FrmMain::EditorPaste:
        if (editor->CanPaste())
            editor->Paste();
        break;
    case FrmMain::EditorUndo:
        if (editor->CanUndo())
            editor->ExecuteCmd(FrmMain::EditorUndo);
        break;
    case FrmMain::EditorGoToLine:
        editor->ExecuteCmd(FrmMain::EditorGoToLine, -1); // the editor asks for the line
        break;
    default:
        editor->ExecuteCmd(command);
        break;
    }
}

} // namespace tavolo
