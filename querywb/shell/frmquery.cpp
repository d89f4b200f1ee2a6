#include "frmquery.h"

#include "frmmain.h"

#include "kvnitemroles.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tavolo {

FrmQuery::FrmQuery(FrmMain *main, int number) : m_main(main), m_number(number)
{
    setObjectName(QStringLiteral("frmQuery"));
    setWindowTitle(QStringLiteral("Query : %1").arg(number));
    setProperty("Tag", tag());

    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("imgConexiones"));
    connect(m_chooser, &QComboBox::activated, this, [this] { CargaInfoProveedor(); });
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("txtQuery"));
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("staQuery"));
    m_status->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(m_status);
        m_panels[i]->setObjectName(QStringLiteral("staQuery_%1").arg(i + 1));
        m_status->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(m_chooser);
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_status);
}

FrmQuery::~FrmQuery() = default;

QString FrmQuery::sqlText() const
{
    return m_editor->toPlainText();
}

void FrmQuery::setSqlText(const QString &text)
{
    m_editor->setPlainText(text);
}

void FrmQuery::selectFirstDataSource()
{
    if (m_chooser->count() > 0)
        m_chooser->setCurrentIndex(0);
}

void FrmQuery::clearDataSources()
{
    m_chooser->clear();
}

void FrmQuery::insertDataSource(const QString &key, const QString &text)
{
    m_chooser->insertItem(0, text);
    m_chooser->setItemData(0, key, kvn::ItemKeyRole);
    m_chooser->setItemData(0, 1, kvn::ItemImageRole);
    // Inserting at the top moves the chosen item down; keep the choice the user sees.
}

int FrmQuery::dataSourceCount() const
{
    return m_chooser->count();
}

QString FrmQuery::chosenDataSource() const
{
    return m_chooser->currentText();
}

void FrmQuery::CargaInfoProveedor()
{
    // The sheet's table and view lists are filled here once the sheet shows them.
}

void FrmQuery::setStatusText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= 3)
        m_panels[panel - 1]->setText(text);
}

void FrmQuery::unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
    m_main->sheetUnloaded(this);
}

void FrmQuery::closeEvent(QCloseEvent *event)
{
    if (m_unloading) {
        event->accept();
        return;
    }
    // A close request from the sheet's frame removes this sheet, as Remove Query does.
    m_unloading = true;
    event->accept();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->hide();
    m_main->sheetUnloaded(this);
}

} // namespace tavolo
