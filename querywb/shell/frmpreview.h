#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace tavolo {

class FrmMain;
class Grid;
class GridPreview;

/**
 * The print preview of a result grid: the grid's pages at a chosen view, and the command that
 * opens the print parameters. Set lHwnd before the window first shows; it binds itself then.
 */
class FrmPreview : public QDialog
{
    Q_OBJECT
public:
    /** Positions of the view kinds in `cboVerPagina`, also the preview's view kind numbers. */
    enum View : int { FullPage = 0, Normal = 1, Porcentaje = 2, PageWidth = 3, PageHeight = 4 };

    explicit FrmPreview(FrmMain *main);
    ~FrmPreview() override;

    /** Creates the preview of the grid with handle @p gridHandle and runs it modally, maximised;
     *  returns when it is closed. */
    static void showModal(FrmMain *main, quintptr gridHandle);

    /** The window handle of the grid to preview (pointer-sized here). */
    quintptr lHwnd = 0;

    GridPreview *preview() const { return m_preview; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void load();
    void viewChosen(int index);
    void percentageChosen(int index);
    void openParameters();
    /** The sheet's grid whose handle is lHwnd, while it is open. */
    Grid *boundGrid() const;
    void showGridSettings();

    FrmMain *m_main = nullptr;
    bool m_loaded = false;
    QPushButton *m_print = nullptr;
    QComboBox *m_views = nullptr;
    QComboBox *m_percentages = nullptr;
    GridPreview *m_preview = nullptr;
};

} // namespace tavolo
