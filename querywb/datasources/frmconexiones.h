#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavolo {

class DsnEditor;
class WorkbenchFrame;

/**
 * The connect dialog: the ODBC data sources and the Access files of the workbench, which of them
 * are connected, and the commands that connect, disconnect, add and remove them.
 */
class FrmConexiones : public QDialog
{
    Q_OBJECT
public:
    /** The numbers of the `cmdAccion` buttons. */
    enum Action : int {
        ConnectOdbc = 0,
        AddDataSource = 1,
        AddMdb = 2,
        DisconnectOdbc = 3,
        Exit = 4,
        DisconnectMdb = 5,
        ConnectMdb = 6,
        DeleteMdb = 7,
    };

    /** The full path of an Access file's node. */
    static constexpr int PathRole = Qt::UserRole + 120;

    explicit FrmConexiones(WorkbenchFrame *main);
    ~FrmConexiones() override;

    /** Creates the dialog, shows it application-modal and returns at once; it deletes itself
     *  when closed. */
    static FrmConexiones *showModal(WorkbenchFrame *main);

    /** Lists the ODBC data sources afresh and marks the connected ones. */
    void GetDSNsAndDrivers();
    /** Runs button @p index of `cmdAccion`. Nothing while a connection opens. */
    void runAction(int index);
    /** Whether a connection is opening (the dialog is hidden meanwhile). */
    bool isConnecting() const { return m_connecting; }

    QTreeWidget *odbcTree() const { return m_odbcTree; }
    QTreeWidget *mdbTree() const { return m_mdbTree; }
    /** The data-source editor opened by "Add DataSource", while it is open. */
    DsnEditor *dsnEditor() const;

private:
    void buildUi();
    void loadMdbTree();
    void markConnectedOdbc();
    void connectNode(QTreeWidgetItem *node, const QString &connectionString, int kind,
                     const QString &filePath, const QString &displayName);
    /** The rest of connectNode() once the connection is open or has failed. */
    void connectionOpened(QTreeWidgetItem *node, bool ok, bool wasConnected);
    void disconnectNode(QTreeWidget *tree, int kind, const QString &question);
    void afterLastDisconnect();
    void addMdbFile();
    void deleteMdbFile();
    void openDsnEditor();
    QTreeWidgetItem *selectedChild(QTreeWidget *tree) const;

    WorkbenchFrame *m_main = nullptr;
    QTreeWidget *m_odbcTree = nullptr;
    QTreeWidget *m_mdbTree = nullptr;
    QRadioButton *m_opt97 = nullptr;
    QRadioButton *m_opt2000 = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QList<QPushButton *> m_buttons;
    QPointer<DsnEditor> m_dsnEditor;
    bool m_connecting = false;
};

} // namespace tavolo
