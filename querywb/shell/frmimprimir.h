#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavolo {

class FrmMain;

/**
 * The number at the start of @p text, read as a C text-to-number conversion reads it: blanks,
 * a sign, digits with one decimal point, an exponent, up to the first character that cannot
 * belong to the number ("2.5cm" is 2.5). A text without a number gives 0. The decimal point is
 * always ".", whatever the locale.
 */
double numericValue(const QString &text);

/**
 * The print parameters dialog: header, footer, page range, orientation, margins and grid lines
 * for the active sheet's grid, and the command that prints it.
 */
class FrmImprimir : public QDialog
{
    Q_OBJECT
public:
    /** The numbers of the `cmdAccion` buttons. */
    enum Action : int { Print = 0, Exit = 1 };

    explicit FrmImprimir(FrmMain *main, QWidget *parent = nullptr);
    ~FrmImprimir() override;

    /** Creates the dialog and runs it modally over @p parent; returns when it is closed. */
    static void showModal(FrmMain *main, QWidget *parent);

    /** Hands the dialog's values to the active sheet's grid and prints it; reports the outcome
     *  in a message box. A print that goes to a PDF file asks for the file first and names it
     *  in that box; cancelling there prints nothing. The dialog stays open. */
    void Imprimir();
    /** Runs button @p index of `cmdAccion`. */
    void runAction(int index);

private:
    void buildUi();

    FrmMain *m_main = nullptr;
    QLineEdit *m_header = nullptr;
    QLineEdit *m_footer = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QComboBox *m_orientation = nullptr;
    QLineEdit *m_top = nullptr;
    QLineEdit *m_bottom = nullptr;
    QLineEdit *m_left = nullptr;
    QLineEdit *m_right = nullptr;
    QCheckBox *m_lines = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace tavolo
