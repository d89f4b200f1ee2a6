#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStatusBar;

namespace tavolo {

class FrmMain;

/** A query sheet: the SQL text, the data-source chooser and a status bar. */
class FrmQuery : public QWidget
{
    Q_OBJECT
public:
    FrmQuery(FrmMain *main, int number);
    ~FrmQuery() override;

    int sheetNumber() const { return m_number; }
    /** "q" and the sheet number. */
    QString tag() const { return QStringLiteral("q%1").arg(m_number); }

    QString sqlText() const;
    void setSqlText(const QString &text);
    /** Selects the chooser's first data source; nothing when it is empty. */
    void selectFirstDataSource();
    /** Empties the chooser (and the lists that depend on it). */
    void clearDataSources();
    /** Puts a data source at the top of the chooser. */
    void insertDataSource(const QString &key, const QString &text);
    int dataSourceCount() const;
    /** The chosen data source's text; empty when none. */
    QString chosenDataSource() const;
    /** Reloads what the sheet shows of the chosen data source. */
    void CargaInfoProveedor();
    /** Writes panel @p panel (1-based) of the status bar. */
    void setStatusText(int panel, const QString &text);
    /** Closes the sheet for good: frees its number. */
    void unload();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    FrmMain *m_main;
    int m_number;
    bool m_unloading = false;
    QComboBox *m_chooser = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_panels[3] = {};
};

} // namespace tavolo
