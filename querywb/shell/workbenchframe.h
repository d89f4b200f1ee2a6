#pragma once

class QAction;
class QMenu;
class QString;
class QWidget;

namespace tavolo {

class FrmQuery;

/**
 * What the data-source windows ask of the workbench's frame: the busy phase, the commands they
 * enable and disable, and the sheets whose data-source lists they refresh. The main window is
 * the frame; the data-source windows know it only through this.
 */
class WorkbenchFrame
{
public:
    /** The frame's window, the owner of the dialogs and banners that work for it. */
    virtual QWidget *frameWindow() = 0;
    /** Wait cursor on or off. */
    virtual void SetBusy(bool on) = 0;
    virtual void HabilitaMenues(bool estado) = 0;
    virtual void HabilitaBotones(bool estado) = 0;
    virtual void HabiBotones2() = 0;
    /** The toolbar button (action) with key @p key, or nullptr. */
    virtual QAction *button(const QString &key) const = 0;
    virtual QMenu *queryMenu() const = 0;
    /** Upper bound of the sheet numbers. */
    virtual int sheetSlotCount() const = 0;
    /** Sheet @p number, or nullptr when that number is free. */
    virtual FrmQuery *sheet(int number) const = 0;

protected:
    ~WorkbenchFrame() = default;
};

/** A Yes/No question with No as the default. @return true for Yes. */
bool AskYesNo(QWidget *parent, const QString &prompt);

} // namespace tavolo
