#include "mconexiones.h"

#include "datasourcetable.h"
#include "frminfo.h"
#include "frmquery.h"
#include "workbenchframe.h"

#include "connection.h"
#include "dberror.h"
#include "kvnprompt.h"
#include "kvnutility.h"

namespace tavolo {

void NewConection(WorkbenchFrame *main, const QString &connectionString, int kind,
                  const QString &user, const QString &password, const QString &filePath,
                  const QString &displayName, std::function<void(bool connected)> done)
{
    FrmInfo *banner = FrmInfo::instance(main->frameWindow());
    // The window goes on painting while the connection opens, but takes no commands: the banner
    // holds the input as the dialog that asked for the connection did.
    banner->setWindowModality(Qt::ApplicationModal);
    banner->show();

    DataSourceTable &table = dataSources();
    const int n = table.ClaimEntry();
    // An Access file is copied first, which takes a while when it is large: the banner counts it
    // out. The count comes from the opening thread, queued to the banner.
    const QMetaObject::Connection counting = QObject::connect(
        table.connection(n), &DbAccess::Connection::openProgress, banner, [banner](int percent) {
            banner->setText(
                QStringLiteral("Loading DataSource Information. Please Wait %1 %").arg(percent));
        });
    table.openInBackground(
        n, connectionString, kind, user, password, filePath, displayName, main->frameWindow(),
        [main, counting, done](bool ok, const DbAccess::DbError &error) {
            QObject::disconnect(counting);
            FrmInfo::release();
            if (!ok) {
                kvn::Prompt::message(main->frameWindow(),
                                     kvn::errorText(QStringLiteral("NewConection"), error.Number(),
                                                    error.Description()),
                                     kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
            }
            if (done)
                done(ok);
        });
}

void RefreshSheetChoosers(WorkbenchFrame *main)
{
    const DataSourceTable &table = dataSources();
    for (int number = 1; number <= main->sheetSlotCount(); ++number) {
        FrmQuery *sheet = main->sheet(number);
        if (!sheet)
            continue;
        sheet->clearDataSources();
        for (int n = 1; n <= table.count(); ++n) {
            const DataSourceEntry &e = table.entry(n);
            if (e.Free)
                continue;
            if (e.Kind == DataSourceEntry::AccessFile)
                sheet->insertDataSource(e.FilePath, e.DisplayName);
            else
                sheet->insertDataSource(e.ConnectionString, e.ConnectionString);
            // The first item put in is the lowest-numbered data source: it is the one shown.
            if (sheet->dataSourceCount() == 1) {
                sheet->selectFirstDataSource();
                sheet->CargaInfoProveedor();
            }
        }
    }
}

} // namespace tavolo
