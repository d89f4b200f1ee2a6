/*
 * Runs the dialog that connects and disconnects data sources, with ODBC sources in one tree and
 * Access files in another, each under a single root node. Every button and double-click goes
 * through runAction, which ignores all actions while a connection is opening. connectNode hides
 * the dialog, disables the main window's menus and buttons, and asks NewConection to open the
 * source. connectionOpened then marks the node, enables the main window's commands and shows the
 * dialog again. Nodes keep their key, image number, connected mark and, for files, full path in
 * item data roles. The shared DataSourceTable and settings record what is open and which files are
 * listed.
 */
#include "frmconexiones.h"

#include "datasourcetable.h"
#include "dsneditor.h"
#include "mconexiones.h"
#include "odbcsources.h"
#include "tavolosettings.h"
#include "twips.h"
#include "workbenchframe.h"

#include "connection.h"
#include "dberror.h"
#include "kvnitemroles.h"
#include "kvnprompt.h"
#include "kvnutility.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace tavolo {

namespace {

const QString RootKey = QStringLiteral("EJ1");
const QString ConnectedMark = QStringLiteral("Connected");

// Image numbers are 1-based; setImage picks the icon with image - 1.
enum Image : int { ImageRoot = 1, ImageConnected = 2, ImageIdle = 3 };

// A caption's position is both the index its button passes to runAction and the index m_buttons is
// looked up by.
const char *const Captions[] = {
    "&Connect to DataSource", "Add DataSource", "Add MDB",    "Disconnect DataSource", "Exit",
    "Disconnect MDB",         "Connect MDB",    "Delete MDB",
};

void setImage(QTreeWidgetItem *item, int image)
{
    static const QStyle::StandardPixmap pixmaps[] = {
        QStyle::SP_ComputerIcon, QStyle::SP_DialogApplyButton, QStyle::SP_DriveHDIcon};
    // The number is stored even when the item is not yet in a tree. The icon is set only once it
    // is, since the style comes from the tree.
    item->setData(0, kvn::ItemImageRole, image);
    if (const QTreeWidget *tree = item->treeWidget())
        item->setIcon(0, tree->style()->standardIcon(pixmaps[image - 1]));
}

void setMark(QTreeWidgetItem *item, bool connected)
{
    // This tag is the only connected state the tree keeps; isMarked compares against the same
    // string.
    item->setData(0, kvn::ItemTagRole, connected ? ConnectedMark : QString());
    setImage(item, connected ? ImageConnected : ImageIdle);
}

bool isMarked(const QTreeWidgetItem *item)
{
    return item->data(0, kvn::ItemTagRole).toString() == ConnectedMark;
}

QTreeWidgetItem *root(const QTreeWidget *tree)
{
    // Returns null for a tree with no items, which makes childByKey find nothing.
    return tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
}

QTreeWidgetItem *childByKey(const QTreeWidget *tree, const QString &key)
{
    QTreeWidgetItem *top = root(tree);
    // Only the root's direct children are searched; addChild puts every node there.
    for (int i = 0; top && i < top->childCount(); ++i) {
        if (top->child(i)->data(0, kvn::ItemKeyRole).toString() == key)
            return top->child(i);
    }
    return nullptr;
}

void resetTree(QTreeWidget *tree)
{
    // Clearing deletes every item, so pointers to old nodes are no longer valid; connectNode's
    // callback looks its node up again for this reason.
    tree->clear();
    auto *top = new QTreeWidgetItem(tree, {QStringLiteral("Connections")});
    top->setData(0, kvn::ItemKeyRole, RootKey);
    top->setData(0, kvn::ItemTagRole, QString());
    setImage(top, ImageRoot);
    top->setExpanded(true);
}

// Keys are unique within a tree: a second node with a key already there is refused.
QTreeWidgetItem *addChild(QTreeWidget *tree, const QString &key, const QString &text)
{
    if (childByKey(tree, key))
        return nullptr;
    auto *item = new QTreeWidgetItem(root(tree), {text});
    item->setData(0, kvn::ItemKeyRole, key);
    setMark(item, false);
    return item;
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// An Access file's node is keyed by its file name and shows its full path, which connecting,
// disconnecting and the saved list go by.
QTreeWidgetItem *addFileChild(QTreeWidget *tree, const QString &path)
{
    // Two paths with the same file name share a key: for "/a/db.mdb" then "/b/db.mdb", only the
    // first gets a node.
    QTreeWidgetItem *item = addChild(tree, fileNameOf(path), path);
    if (item)
        item->setData(0, FrmConexiones::PathRole, path);
    return item;
}

QString filePathOf(const QTreeWidgetItem *node)
{
    return node->data(0, FrmConexiones::PathRole).toString();
}

} // namespace

FrmConexiones::FrmConexiones(WorkbenchFrame *main) : QDialog(main->frameWindow()), m_main(main)
{
    setObjectName(QStringLiteral("frmConexiones"));
    setWindowTitle(QStringLiteral("Connect to DataSource"));
    buildUi();
    GetDSNsAndDrivers();
    loadMdbTree();
    CenterWindow(this);
}

FrmConexiones::~FrmConexiones()
{
    // The focus moves while the dialog's windows go; that no longer chooses a default button.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

DsnEditor *FrmConexiones::dsnEditor() const
{
    return m_dsnEditor;
}

FrmConexiones *FrmConexiones::showModal(WorkbenchFrame *main)
{
    // Shown rather than run in a nested loop: the dialog hides itself while a connection opens,
    // and hiding would end such a loop.
    auto *dialog = new FrmConexiones(main);
    // The dialog deletes itself on close, so the returned pointer is valid only while the dialog
    // is open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    return dialog;
}

void FrmConexiones::buildUi()
{
    const QString treeTip = QStringLiteral("Double clic to connect to datasource");
    const auto makeTree = [this, &treeTip](const QString &name) {
        auto *tree = new QTreeWidget(this);
        tree->setObjectName(name);
        tree->setHeaderHidden(true);
        tree->setToolTip(treeTip);
        return tree;
    };
    m_odbcTree = makeTree(QStringLiteral("treConexiones"));
    m_odbcTree->setAccessibleName(QStringLiteral("ODBC"));
    m_mdbTree = makeTree(QStringLiteral("treeMdb"));
    m_mdbTree->setAccessibleName(QStringLiteral("Access Databases (.MDB) (97/2000/XP)"));

    auto *fraOdbc = new QGroupBox(QStringLiteral("ODBC"), this);
    fraOdbc->setObjectName(QStringLiteral("fraODBC"));
    (new QVBoxLayout(fraOdbc))->addWidget(m_odbcTree);
    auto *fraMdb = new QGroupBox(QStringLiteral("Access Databases (.MDB) (97/2000/XP)"), this);
    fraMdb->setObjectName(QStringLiteral("fraMDB"));
    (new QVBoxLayout(fraMdb))->addWidget(m_mdbTree);

    auto *fraTipo = new QGroupBox(QStringLiteral("Select Acccess MDB"), this);
    fraTipo->setObjectName(QStringLiteral("fraTipo"));
    m_opt97 = new QRadioButton(QStringLiteral("Access 97"), fraTipo);
    m_opt97->setObjectName(QStringLiteral("opt97"));
    m_opt97->setToolTip(QStringLiteral("Abrir base de datos access 97"));
    m_opt97->setChecked(true);
    m_opt2000 = new QRadioButton(QStringLiteral("Access 2000/XP/2003"), fraTipo);
    m_opt2000->setObjectName(QStringLiteral("opt2000"));
    m_opt2000->setToolTip(QStringLiteral("Abrir base de datos Access 2000"));
    auto *tipoLayout = new QVBoxLayout(fraTipo);
    tipoLayout->addWidget(m_opt97);
    tipoLayout->addWidget(m_opt2000);

    auto *fraUsuario = new QGroupBox(QStringLiteral("Security"), this);
    fraUsuario->setObjectName(QStringLiteral("fraUsuario"));
    m_user = new QLineEdit(fraUsuario);
    m_user->setObjectName(QStringLiteral("txtUsuario"));
    m_password = new QLineEdit(fraUsuario);
    m_password->setObjectName(QStringLiteral("txtPwd"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *userLayout = new QGridLayout(fraUsuario);
    auto *userLabel = new QLabel(QStringLiteral("User"), fraUsuario);
    userLabel->setBuddy(m_user);
    userLayout->addWidget(userLabel, 0, 0);
    userLayout->addWidget(m_user, 0, 1);
    auto *passwordLabel = new QLabel(QStringLiteral("Password"), fraUsuario);
    passwordLabel->setBuddy(m_password);
    userLayout->addWidget(passwordLabel, 1, 0);
    userLayout->addWidget(m_password, 1, 1);

    for (int i = 0; i < int(std::size(Captions)); ++i) {
        auto *b = new QPushButton(QString::fromUtf8(Captions[i]), this);
        b->setObjectName(QStringLiteral("cmdAccion_%1").arg(i));
        // No button becomes default through focus alone; only the one set below answers Enter.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { runAction(i); });
        m_buttons.append(b);
    }
    // Enter connects the chosen data source, as a double-click does: of the list last in focus.
    m_buttons.at(ConnectOdbc)->setDefault(true);
    // Focus moving to any other widget keeps the current default.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now == m_mdbTree)
            m_buttons.at(ConnectMdb)->setDefault(true);
        else if (now == m_odbcTree)
            m_buttons.at(ConnectOdbc)->setDefault(true);
    });

    auto *odbcButtons = new QVBoxLayout;
    for (int i : {ConnectOdbc, DisconnectOdbc, AddDataSource})
        odbcButtons->addWidget(m_buttons.at(i));
    odbcButtons->addStretch();
    auto *mdbButtons = new QVBoxLayout;
    for (int i : {ConnectMdb, DisconnectMdb, AddMdb, DeleteMdb})
        mdbButtons->addWidget(m_buttons.at(i));
    mdbButtons->addStretch();

    auto *grid = new QGridLayout(this);
    grid->addWidget(fraOdbc, 0, 0);
    grid->addLayout(odbcButtons, 0, 1);
    grid->addWidget(fraMdb, 1, 0);
    grid->addLayout(mdbButtons, 1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(fraTipo);
    bottom->addWidget(fraUsuario);
    bottom->addStretch();
    bottom->addWidget(m_buttons.at(Exit), 0, Qt::AlignBottom);
    grid->addLayout(bottom, 2, 0, 1, 2);
    // Tab reads each list, then the buttons beside it, then the options below.
    QList<QWidget *> order{m_odbcTree};
    for (int i : {ConnectOdbc, DisconnectOdbc, AddDataSource})
        order.append(m_buttons.at(i));
    order.append(m_mdbTree);
    for (int i : {ConnectMdb, DisconnectMdb, AddMdb, DeleteMdb})
        order.append(m_buttons.at(i));
    order << m_opt97 << m_opt2000 << m_user << m_password << m_buttons.at(Exit);
    // Chains each widget to the next, from the ODBC tree to Exit.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    connect(m_odbcTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Made current first, since the connect actions work on the current, selected item.
        m_odbcTree->setCurrentItem(item);
        runAction(ConnectOdbc);
    });
    connect(m_mdbTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        m_mdbTree->setCurrentItem(item);
        runAction(ConnectMdb);
    });
    // The size is given in twips and converted to pixels for this widget.
    resize(twipsToPixels(7800, 6600, this));
}

void FrmConexiones::GetDSNsAndDrivers()
{
    // Rebuilt from scratch, also whenever the DSN editor saves, so marks are recomputed from the
    // table each time.
    resetTree(m_odbcTree);
    // A name that cannot be added (one already in the tree) is left out.
    for (const QString &name : OdbcSources::dataSourceNames())
        addChild(m_odbcTree, name, name);
    markConnectedOdbc();
}

void FrmConexiones::markConnectedOdbc()
{
    const DataSourceTable &table = dataSources();
    QTreeWidgetItem *top = root(m_odbcTree);
    for (int i = 0; i < top->childCount(); ++i) {
        QTreeWidgetItem *node = top->child(i);
        // Table entries are numbered from 1. An ODBC node matches an in-use entry whose connection
        // string equals its text, which is what ConnectOdbc connects with.
        for (int n = 1; n <= table.count(); ++n) {
            const DataSourceEntry &e = table.entry(n);
            if (!e.Free && e.Kind == DataSourceEntry::Odbc && e.ConnectionString == node->text(0))
                setMark(node, true);
        }
    }
}

void FrmConexiones::loadMdbTree()
{
    resetTree(m_mdbTree);
    // Nodes are added in the saved order, each scrolled to in turn, which leaves the last one in
    // view.
    const QStringList &files = settings().MdbFileList;
    for (const QString &path : files) {
        if (QTreeWidgetItem *node = addFileChild(m_mdbTree, path))
            m_mdbTree->scrollToItem(node);
    }
    const DataSourceTable &table = dataSources();
    for (const QString &path : files) {
        for (int n = 1; n <= table.count(); ++n) {
            const DataSourceEntry &e = table.entry(n);
            // Only entries still Connected mark a node. The node is found by its file-name key,
            // which connectNode passes as the display name.
            if (!e.Free && e.Kind == DataSourceEntry::AccessFile && e.Connected &&
                e.FilePath == path) {
                if (QTreeWidgetItem *node = childByKey(m_mdbTree, e.DisplayName))
                    setMark(node, true);
            }
        }
    }
}

QTreeWidgetItem *FrmConexiones::selectedChild(QTreeWidget *tree) const
{
    QTreeWidgetItem *node = tree->currentItem();
    // The current item need not be selected, so both must hold; the root never counts.
    if (!node || node == root(tree) || !node->isSelected())
        return nullptr;
    return node;
}

void FrmConexiones::runAction(int index)
{
    // While a connection opens the dialog is hidden, and any action arriving then is dropped.
    if (m_connecting)
        return;
    switch (index) {
    case ConnectOdbc:
        // A marked node is not connected twice; the ODBC node's text serves as the connection
        // string.
        if (QTreeWidgetItem *node = selectedChild(m_odbcTree); node && !isMarked(node))
            connectNode(node, node->text(0), DataSourceEntry::Odbc, QString(), QString());
        break;
    case AddDataSource:
        openDsnEditor();
        break;
    case AddMdb:
        addMdbFile();
        break;
    case DisconnectOdbc:
        disconnectNode(m_odbcTree, DataSourceEntry::Odbc, QStringLiteral("Confirma desconexión."));
        break;
    case Exit:
        close();
        break;
    case DisconnectMdb:
        disconnectNode(m_mdbTree, DataSourceEntry::AccessFile,
                       QStringLiteral("Are you sure to disconnect"));
        break;
    case ConnectMdb:
        if (QTreeWidgetItem *node = selectedChild(m_mdbTree); node && !isMarked(node)) {
            // The Access 97 choice and the node's full path give the connection string; the
            // file-name key becomes the display name.
            connectNode(node, accessConnectionString(m_opt97->isChecked(), filePathOf(node)),
                        DataSourceEntry::AccessFile, filePathOf(node),
                        node->data(0, kvn::ItemKeyRole).toString());
        }
        break;
    case DeleteMdb:
        deleteMdbFile();
        break;
    default:
        break;
    }
}

void FrmConexiones::connectNode(QTreeWidgetItem *node, const QString &connectionString, int kind,
                                const QString &filePath, const QString &displayName)
{
    // Read before opening, so connectionOpened can tell the first connection from a later one.
    const bool wasConnected = dataSources().anyInUse();
    m_main->SetBusy(true);
    // User and password are read before the dialog hides.
    const QString user = m_user->text();
    const QString password = m_password->text();
    m_main->HabilitaMenues(false);
    m_main->HabilitaBotones(false);
    hide();
    m_connecting = true;

    // The dialog goes on when the connection is open (or failed); the window lives meanwhile.
    QPointer<FrmConexiones> self(this);
    QPointer<QTreeWidget> tree(node->treeWidget());
    const QString nodeText = node->text(0);
    NewConection(m_main, connectionString, kind, user, password, filePath, displayName,
                 [self, tree, node, nodeText, wasConnected](bool ok) {
                     if (!self)
                         return;
                     // The node is looked for again: the lists may have been filled anew.
                     QTreeWidgetItem *item = nullptr;
                     if (tree) {
                         for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                             // The old pointer is only compared, never dereferenced; when no live
                             // item matches, connectionOpened gets null.
                             if (*it == node && (*it)->text(0) == nodeText)
                                 item = *it;
                         }
                     }
                     self->connectionOpened(item, ok, wasConnected);
                 });
}

void FrmConexiones::connectionOpened(QTreeWidgetItem *node, bool ok, bool wasConnected)
{
    DataSourceTable &table = dataSources();
    // Cleared first, so actions work again whatever the outcome.
    m_connecting = false;
    if (ok) {
        // Without a node (the list was refilled) the connection still counts; only the mark is
        // skipped.
        if (node)
            setMark(node, true);
        table.AnyConnected = true;
        // These commands need an open connection and are turned on at each success.
        for (const char *key : {"cmdDesconectar", "cmdIniTrx", "cmdBuscar", "cmdScript",
                                "cmdAscendente", "cmdDescendente"})
            m_main->button(QLatin1String(key))->setEnabled(true);
        m_main->queryMenu()->menuAction()->setEnabled(true);
        m_main->queryMenu()->setEnabled(true);
        RefreshSheetChoosers(m_main);
    }

    m_main->HabilitaMenues(true);
    m_main->HabilitaBotones(true);
    m_main->HabiBotones2();
    if (ok && !wasConnected) {
        // HabiBotones2 puts back the state Begin Transaction had before, which is disabled when
        // nothing was connected: the first connection must be able to start a transaction.
        m_main->button(QStringLiteral("cmdIniTrx"))->setEnabled(true);
    } else if (!ok && !table.anyInUse()) {
        // Still nothing connected: the commands that need a connection stay off.
        afterLastDisconnect();
    }
    // The dialog is shown again and the busy state lifted on success and failure alike.
    show();
    m_main->SetBusy(false);
}

void FrmConexiones::disconnectNode(QTreeWidget *tree, int kind, const QString &question)
{
    QTreeWidgetItem *node = selectedChild(tree);
    // Only a selected, marked node can be disconnected; anything else returns without asking.
    if (!node || !isMarked(node))
        return;
    if (!AskYesNo(this, question))
        return;

    DataSourceTable &table = dataSources();
    const QString text = kind == DataSourceEntry::Odbc ? node->text(0) : filePathOf(node);
    int n = 0;
    // Stops at the first in-use entry of this kind that matches the node: ODBC entries by
    // connection string, Access entries by file path.
    for (int i = 1; i <= table.count() && n == 0; ++i) {
        const DataSourceEntry &e = table.entry(i);
        if (e.Free || e.Kind != kind)
            continue;
        if (kind == DataSourceEntry::Odbc ? e.ConnectionString == text : e.FilePath == text)
            n = i;
    }
    if (n > 0) {
        DataSourceEntry &e = table.entry(n);
        if (e.InTransaction) {
            // Yes commits the transaction, No rolls it back.
            const bool commit =
                AskYesNo(this, QStringLiteral("Esta conexión tiene una "
                                              "transacción activa.\n\nFinalizarla."));
            DbAccess::Connection *c = table.connection(n);
            if (!(commit ? c->CommitTrans() : c->RollbackTrans())) {
                // Closing now would throw away what the user meant to keep: the connection and
                // its transaction stay as they are.
                const DbAccess::DbError error = c->lastError();
                kvn::Prompt::message(this,
                                     kvn::errorText(commit ? QStringLiteral("CommitTrans")
                                                           : QStringLiteral("RollbackTrans"),
                                                    error.Number(), error.Description()),
                                     kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
                return;
            }
            e.InTransaction = false;
        }
        // Access entries also lose Connected, which loadMdbTree checks before marking a file.
        if (kind == DataSourceEntry::AccessFile)
            e.Connected = false;
        table.release(n);
        setMark(node, false);
    }
    // The sheet choosers are refreshed whether or not an entry was released.
    RefreshSheetChoosers(m_main);
    // Only the last disconnection turns the connection commands off.
    if (table.anyInUse())
        return;
    table.AnyConnected = false;
    afterLastDisconnect();
}

void FrmConexiones::afterLastDisconnect()
{
    // Connect stays available; the transaction, sort and query commands go off until a connection
    // opens.
    m_main->button(QStringLiteral("cmdConectar"))->setEnabled(true);
    for (const char *key : {"cmdDesconectar", "cmdIniTrx", "cmdFinTrx", "cmdRollTrx",
                            "cmdAscendente", "cmdDescendente"})
        m_main->button(QLatin1String(key))->setEnabled(false);
    m_main->queryMenu()->menuAction()->setEnabled(false);
    m_main->queryMenu()->setEnabled(false);
}

void FrmConexiones::addMdbFile()
{
    kvn::FileDialogRequest request;
    request.title = QStringLiteral("Abrir archivo ...");
    request.filter = QStringLiteral("Archivos de bases de datos access (*.MDB)|*.MDB|"
                                    "Todos los archivos (*.*)|*.*|"
                                    "SQLite Databases (*.db;*.sqlite;*.sqlite3)|"
                                    "*.db;*.sqlite;*.sqlite3");
    request.filterIndex = 1;
    request.initialFolder = programFolder();
    request.defaultExtension = QStringLiteral("MDB");
    // Only existing files are accepted; a cancelled dialog or an empty path changes nothing.
    request.options = kvn::FileOption::FileMustExist;
    const kvn::FileDialogResult chosen = kvn::Prompt::openFile(this, request);
    if (!chosen.accepted || chosen.path.isEmpty())
        return;
    // A file whose name is already in the tree gets no node; its path is still kept.
    if (QTreeWidgetItem *node = addFileChild(m_mdbTree, chosen.path))
        m_mdbTree->scrollToItem(node);
    // The path is appended even when it is already listed.
    settings().MdbFileList.append(chosen.path);
}

void FrmConexiones::deleteMdbFile()
{
    QTreeWidgetItem *node = selectedChild(m_mdbTree);
    // A connected file cannot be removed from the list.
    if (!node || isMarked(node))
        return;
    if (!AskYesNo(this, QStringLiteral("Are you sure to remove this access database from list")))
        return;
    // Deleting the item takes it out of the tree. The saved list is then rebuilt from the nodes
    // left, so paths that never got a node (see addMdbFile) drop out too.
    delete node;
    QStringList files;
    QTreeWidgetItem *top = root(m_mdbTree);
    for (int i = 0; i < top->childCount(); ++i)
        files.append(filePathOf(top->child(i)));
    settings().MdbFileList = files;
}

void FrmConexiones::openDsnEditor()
{
    // Only one editor is shown; an open one is brought to the front.
    if (m_dsnEditor) {
        m_dsnEditor->raise();
        m_dsnEditor->activateWindow();
        return;
    }
    m_dsnEditor = new DsnEditor(this);
    m_dsnEditor->setAttribute(Qt::WA_DeleteOnClose);
    // A saved source refills the ODBC list, so the new source appears at once.
    connect(m_dsnEditor, &DsnEditor::saved, this, &FrmConexiones::GetDSNsAndDrivers);
    m_dsnEditor->show();
}

} // namespace tavolo
