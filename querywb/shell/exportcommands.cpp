// The Export menu's work for a sheet: its result grid written as a spreadsheet, HTML, XML,
// separated text, JSON or SQL statements; and the export options.
#include "frmmain.h"

#include "datasourcetable.h"
#include "frmexportoptions.h"
#include "frmquery.h"
#include "grid.h"
#include "gridexport.h"
#include "gridmodel.h"
#include "jsonformat.h"
#include "separatedformat.h"
#include "sqlinsertformat.h"
#include "tavolosettings.h"
#include "textexport.h"

#include "connection.h"

#include "kvnprompt.h"
#include "kvnutility.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace tavolo {

namespace {

using Format = ExportFormat;

struct ExportCommand
{
    const char *filter;
    const char *extension;
};

// The save dialog's filters and the extension added to a name without one. The text formats
// offer a second entry that writes the UTF-8 byte order mark, which some spreadsheet
// programs need to read the text as UTF-8.
ExportCommand exportCommand(Format format)
{
    switch (format) {
    case Format::Xls:
        return {"Excel Files (*.XLS)|*.XLS|Excel Workbook (*.XLSX)|*.XLSX", ".xls"};
    case Format::Html:
        return {"HTML Files (*.HTML)|*.HTML", ".html"};
    case Format::Xml:
        return {"XML Files (*.XML)|*.XML", ".xml"};
    case Format::Csv:
        return {"CSV (Comma Delimited)|*.txt;*.csv|"
                "CSV (Comma Delimited) (UTF-8 with BOM)|*.txt;*.csv",
                ".txt"};
    case Format::Tab:
        return {"Text (Tab Delimited)|*.txt;*.tsv|"
                "Text (Tab Delimited) (UTF-8 with BOM)|*.txt;*.tsv",
                ".txt"};
    case Format::Json:
        return {"JSON Files (*.json)|*.json", ".json"};
    case Format::Sql:
        return {"SQL Files (*.sql)|*.sql", ".sql"};
    }
    return {"", ""};
}

// The filter entry (1-based) of the spreadsheet command that writes .xlsx, and of the text
// commands that add the byte order mark.
constexpr int WorkbookFilter = 2;
constexpr int ByteOrderMarkFilter = 2;

// The save dialog; @p filter is "Description|patterns|..." and may lack the closing "|".
// Returns the chosen path trimmed, or an empty text when cancelled.
QString AskSaveFileName(QWidget *owner, const QString &filter, const QString &title,
                        const QString &initialFolder, int *filterIndex)
{
    kvn::FileDialogRequest request;
    request.title = title;
    request.filter = filter.endsWith(QLatin1Char('|')) ? filter : filter + QLatin1Char('|');
    request.initialFolder = initialFolder;
    request.options = kvn::FileOption::CreatePrompt | kvn::FileOption::HideReadOnly |
                      kvn::FileOption::OverwritePrompt;
    const kvn::FileDialogResult answer = kvn::Prompt::saveFile(owner, request);
    if (!answer.accepted)
        return QString();
    *filterIndex = answer.filterIndex;
    return answer.path.trimmed();
}

void information(QWidget *parent, const QString &text)
{
    kvn::Prompt::message(parent, text, kvn::MsgButtons::OK, kvn::MsgIcon::Information);
}

/**
 * The progress of an export on the sheet's status bar: the percentage in panel 2, the
 * progress bar, and a Cancel button beside the panels. Escape cancels as the button does, and
 * so does any change to the grid's shape (a new run, a sort, deleted rows), since the rows
 * being written would no longer be the ones shown. Everything is put back as it was at the end.
 */
class ExportProgress : public QObject
{
public:
    ExportProgress(FrmQuery *sheet, GridModel *model)
    {
        m_panel = sheet->findChild<QLabel *>(QStringLiteral("staQuery_2"));
        if (m_panel)
            m_panelText = m_panel->text();
        m_bar = sheet->findChild<QProgressBar *>(QStringLiteral("pgbQuery"));
        if (m_bar) {
            m_barRange = {m_bar->minimum(), m_bar->maximum()};
            m_barValue = m_bar->value();
            m_bar->setRange(0, 100);
        }
        if (auto *status = sheet->findChild<QStatusBar *>(QStringLiteral("staQuery"))) {
            m_cancel = new QToolButton(status);
            m_cancel->setObjectName(QStringLiteral("cmdCancelExport"));
            m_cancel->setText(QStringLiteral("Cancel"));
            m_cancel->setToolTip(QStringLiteral("Stop the export (Esc)"));
            status->addPermanentWidget(m_cancel);
            m_cancel->show();
            connect(m_cancel, &QToolButton::clicked, this, [this] { m_cancelled = true; });
        }
        const auto changed = [this] { m_cancelled = true; };
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, changed);
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, changed);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, changed);
        connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, changed);
        connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, changed);
        qApp->installEventFilter(this);
    }

    ~ExportProgress() override
    {
        qApp->removeEventFilter(this);
        delete m_cancel;
        if (m_panel)
            m_panel->setText(m_panelText);
        if (m_bar) {
            m_bar->setRange(m_barRange.first, m_barRange.second);
            m_bar->setValue(m_barValue);
        }
    }

    void show(int percent)
    {
        if (m_panel)
            m_panel->setText(QStringLiteral("Exporting ... %1%").arg(percent));
        if (m_bar)
            m_bar->setValue(percent);
    }

    bool cancelled() const { return m_cancelled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_cancelled = true;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QLabel> m_panel;
    QString m_panelText;
    QPointer<QProgressBar> m_bar;
    std::pair<int, int> m_barRange;
    int m_barValue = 0;
    QPointer<QToolButton> m_cancel;
    bool m_cancelled = false;
};

// The object name of the export under way, a child of the main window: one runs at a time.
const QString ExportJobName = QStringLiteral("exportJob");

// Writes a sheet's grid as text in a row format, a time slice at a time between which the
// event loop runs, so the window stays live and the export can be cancelled. An error shows
// "operation : number text" with the given icon. The window's exportEnded() tells the end; the
// job then goes.
class TextExportJob : public QObject
{
public:
    TextExportJob(FrmMain *main, FrmQuery *sheet, const QString &path,
                  std::unique_ptr<RowFormat> format, bool byteOrderMark, const QString &operation,
                  kvn::MsgIcon icon)
        : QObject(main), m_main(main), m_model(sheet->activeGrid()->gridModel()),
          m_writer(*m_model, path, std::move(format), byteOrderMark), m_operation(operation),
          m_icon(icon), m_progress(std::make_unique<ExportProgress>(sheet, m_model))
    {
        setObjectName(ExportJobName);
        main->beginBusyPhase();
        m_progress->show(0);
        QTimer::singleShot(0, this, &TextExportJob::slice);
    }

private:
    void slice()
    {
        // A grid that went away (its sheet closed) counts as a cancel.
        if (m_progress->cancelled() || !m_model)
            m_writer.cancel();
        if (m_writer.writeSlice(16) == TextExport::Step::More) {
            m_progress->show(m_writer.percent());
            QTimer::singleShot(0, this, &TextExportJob::slice);
            return;
        }
        m_progress.reset();
        m_main->endBusyPhase();
        const bool written = m_writer.step() == TextExport::Step::Done;
        // The job is no export any more: whoever the end wakes may start the next one.
        setObjectName(QString());
        deleteLater();
        if (m_writer.step() == TextExport::Step::Failed) {
            kvn::Prompt::message(
                m_main, kvn::errorText(m_operation, m_writer.errorNumber(), m_writer.errorString()),
                kvn::MsgButtons::OK, m_icon);
        }
        Q_EMIT m_main->exportEnded(written);
    }

    FrmMain *m_main;
    QPointer<GridModel> m_model;
    TextExport m_writer;
    QString m_operation;
    kvn::MsgIcon m_icon;
    std::unique_ptr<ExportProgress> m_progress;
};

// Writes a sheet's grid as a workbook, an HTML table or an XML document, in slices as
// TextExportJob does. The end says "Ok!", or @p problem and why; a cancel says nothing.
class GridExportJob : public QObject
{
public:
    GridExportJob(FrmMain *main, FrmQuery *sheet, std::unique_ptr<GridExport> writer,
                  const QString &problem)
        : QObject(main), m_main(main), m_model(sheet->activeGrid()->gridModel()),
          m_writer(std::move(writer)), m_problem(problem),
          m_progress(std::make_unique<ExportProgress>(sheet, m_model))
    {
        setObjectName(ExportJobName);
        main->beginBusyPhase();
        m_progress->show(0);
        QTimer::singleShot(0, this, &GridExportJob::slice);
    }

private:
    void slice()
    {
        // A grid that went away (its sheet closed) counts as a cancel.
        if (m_progress->cancelled() || !m_model)
            m_writer->cancel();
        if (m_writer->writeSlice(16) == GridExport::Step::More) {
            m_progress->show(m_writer->percent());
            QTimer::singleShot(0, this, &GridExportJob::slice);
            return;
        }
        m_progress.reset();
        m_main->endBusyPhase();
        const GridExport::Step step = m_writer->step();
        setObjectName(QString());
        deleteLater();
        if (step == GridExport::Step::Done)
            information(m_main, QStringLiteral("Ok!"));
        else if (step == GridExport::Step::Failed)
            kvn::Prompt::message(m_main, m_problem + QLatin1Char('\n') + m_writer->errorString(),
                                 kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
        Q_EMIT m_main->exportEnded(step == GridExport::Step::Done);
    }

    FrmMain *m_main;
    QPointer<GridModel> m_model;
    std::unique_ptr<GridExport> m_writer;
    QString m_problem;
    std::unique_ptr<ExportProgress> m_progress;
};

bool exportText(FrmMain *main, FrmQuery *sheet, const QString &path,
                std::unique_ptr<RowFormat> format, bool byteOrderMark, const QString &operation,
                kvn::MsgIcon icon)
{
    if (main->isExporting())
        return false;
    new TextExportJob(main, sheet, path, std::move(format), byteOrderMark, operation, icon);
    return true;
}

} // namespace

// The identifier quote of the sheet's data source. Access files go through the mirror, which
// takes square brackets as Access itself does.
QString FrmQuery::identifierQuote() const
{
    const int n = dataSources().FindDataSource(chosenDataSource());
    if (n <= 0)
        return QString();
    if (dataSources().entry(n).Kind == DataSourceEntry::AccessFile)
        return QStringLiteral("[");
    const DbAccess::Connection *connection = dataSources().connection(n);
    return connection ? connection->identifierQuote() : QString();
}

QString FrmQuery::askInsertTable(const QString &caption)
{
    QWidget *owner = m_main;
    const QString typed =
        kvn::Prompt::input(owner, QStringLiteral("Table name for the INSERT statements:"), caption)
            .trimmed();
    if (typed.isEmpty()) {
        // The prompt gives an empty text for Cancel too; only its record tells the two apart.
        const QList<kvn::PromptRecord> asked = kvn::Prompt::history();
        if (!asked.isEmpty() && asked.constLast().answer != QLatin1String("Cancel"))
            kvn::Prompt::message(owner, QStringLiteral("You must enter a table name."),
                                 kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
        return QString();
    }
    QString table = SqlInsertFormat::quoteTableName(typed, identifierQuote());
    if (table.isEmpty())
        kvn::Prompt::message(owner, QStringLiteral("\"%1\" is not a valid table name.").arg(typed),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
    return table;
}

void FrmQuery::exportGrid(ExportFormat format)
{
    if (!checkExportable())
        return;
    QString insertTable;
    if (format == ExportFormat::Sql) {
        insertTable = askInsertTable(QStringLiteral("Export To .SQL"));
        if (insertTable.isEmpty())
            return;
    }
    const ExportCommand command = exportCommand(format);
    int filterIndex = 1;
    QString path =
        CutAtNul(AskSaveFileName(m_main, QString::fromUtf8(command.filter),
                                 QStringLiteral("Save As ..."), programFolder(), &filterIndex));
    if (path.isEmpty())
        return;
    if (!path.contains(QLatin1Char('.'))) {
        const bool workbook = format == ExportFormat::Xls && filterIndex == WorkbookFilter;
        path += workbook ? QStringLiteral(".xlsx") : QString::fromUtf8(command.extension);
    }

    const QString logFile = QDir(stateFolder()).filePath(QStringLiteral("LOGFILE.TXT"));
    switch (format) {
    case ExportFormat::Xls:
    case ExportFormat::Html:
    case ExportFormat::Xml: {
        if (m_main->isExporting())
            break;
        const GridData &grid = activeGrid()->contents();
        std::unique_ptr<GridExport> writer;
        QString problem;
        if (format == ExportFormat::Xls) {
            writer = GridExport::excel(grid, path, QStringLiteral("Sheet1"), logFile);
            problem = QStringLiteral("Problems exporting contents to Excel file");
        } else if (format == ExportFormat::Html) {
            writer = GridExport::html(grid, path, false, logFile);
            problem = QStringLiteral("Problems exporting contents to Html file");
        } else {
            writer = GridExport::xml(grid, path, QStringLiteral("root_element"),
                                     QStringLiteral("collection_element"), logFile);
            problem = QStringLiteral("Problems exporting contents to XML file");
        }
        new GridExportJob(m_main, this, std::move(writer), problem);
        break;
    }
    case ExportFormat::Csv:
    case ExportFormat::Tab:
    case ExportFormat::Json:
    case ExportFormat::Sql: {
        const bool bom = filterIndex == ByteOrderMarkFilter;
        // On failure the writer shows the error; a cancel shows nothing.
        FrmMain *main = m_main;
        const QMetaObject::Connection sayOk = connect(
            main, &FrmMain::exportEnded, main,
            [main](bool written) {
                if (written)
                    information(main, QStringLiteral("Ok!"));
            },
            Qt::SingleShotConnection);
        bool started = false;
        if (format == ExportFormat::Csv)
            started = csvExport(path, bom);
        else if (format == ExportFormat::Tab)
            started = tabExport(path, bom);
        else if (format == ExportFormat::Json)
            started = exportText(m_main, this, path, std::make_unique<JsonFormat>(), false,
                                 QStringLiteral("JSONExport"), kvn::MsgIcon::Critical);
        else
            started = exportText(m_main, this, path,
                                 std::make_unique<SqlInsertFormat>(insertTable, identifierQuote()),
                                 false, QStringLiteral("SQLExport"), kvn::MsgIcon::Critical);
        if (!started)
            disconnect(sayOk);
        break;
    }
    }
}

bool FrmQuery::checkExportable()
{
    QString refusal;
    if (dataSourceCount() == 0)
        refusal = QStringLiteral("You must connect to DataSource.");
    else if (chosenDataSource().isEmpty())
        refusal = QStringLiteral("You must select a DataSource.");
    else if (activeGrid()->DataRowCnt() <= 0)
        refusal = QStringLiteral("No records to export.");
    if (refusal.isEmpty())
        return true;
    kvn::Prompt::message(m_main, refusal, kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
    return false;
}

bool FrmQuery::csvExport(const QString &path, bool byteOrderMark)
{
    const ExportOptions &options = settings().Export;
    return exportText(m_main, this, path,
                      std::make_unique<SeparatedFormat>(options.Separator, options.NullAsEmpty),
                      byteOrderMark || options.ByteOrderMark, QStringLiteral("CSVExport"),
                      kvn::MsgIcon::None);
}

bool FrmQuery::tabExport(const QString &path, bool byteOrderMark)
{
    const ExportOptions &options = settings().Export;
    return exportText(m_main, this, path,
                      std::make_unique<SeparatedFormat>(QLatin1Char('\t'), options.NullAsEmpty),
                      byteOrderMark || options.ByteOrderMark, QStringLiteral("TABExport"),
                      kvn::MsgIcon::Critical);
}

void FrmMain::ExportOptionsDialog()
{
    ExportOptions options = settings().Export;
    if (!FrmExportOptions::ask(this, &options))
        return;
    settings().Export = options;
    if (!saveExportOptions(options)) {
        kvn::Prompt::message(this,
                             QStringLiteral("The export options could not be saved in %1; they "
                                            "hold until the program closes.")
                                 .arg(settingsFileName()),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Exclamation);
    }
}

bool FrmMain::isExporting() const
{
    return findChild<QObject *>(ExportJobName, Qt::FindDirectChildrenOnly);
}

QString CutAtNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

} // namespace tavolo
