/*
 * Provides the print parameters dialog for the active query sheet's grid, together with
 * numericValue, which reads the numbers typed into its fields. buildUi lays out the header, page
 * range, margin and orientation fields and two cmdAccion buttons, whose clicks reach runAction
 * with their index. Imprimir copies the field values onto the grid as named properties, points the
 * grid at the current printer and asks it to print. The first step that fails becomes a numbered
 * message. m_main supplies the active sheet and the busy state, which Imprimir sets on before the
 * work and off after it.
 */
#include "frmimprimir.h"

#include "frmmain.h"
#include "frmquery.h"
#include "grid.h"
#include "printing.h"
#include "twips.h"

#include "kvnprompt.h"
#include "kvnutility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace tavolo {

namespace {

// The numbers a failed print is reported with, as the program's other operations number theirs.
enum FailureNumber : int {
    // Passed to kvn::errorText with the failure's text. NoSheet means no sheet is active,
    // PropertyRefused means the grid rejected a property, and PrinterError means the print action
    // failed.
    NoSheet = 91,
    PropertyRefused = 438,
    PrinterError = 482,
};

struct PrintFailure
{
    // Zero means success. The lambda in Imprimir returns a default-built PrintFailure when every
    // step worked.
    int number = 0;
    QString text;
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Page numbers are whole: the nearest one, kept within what the grid's property holds.
int wholeNumber(double value)
{
    // A NaN would pass through clamp unchanged and make the int cast undefined, so it maps to 0.
    if (std::isnan(value))
        return 0;
    const double limit = std::numeric_limits<int>::max();
    // Clamping to plus or minus INT_MAX first keeps HUGE_VAL from numericValue castable. For
    // example, 1e20 gives 2147483647. nearbyint uses the current rounding mode, which by default
    // rounds 2.5 to 2 and 3.5 to 4.
    return int(std::nearbyint(std::clamp(value, -limit, limit)));
}

QLineEdit *lineEdit(const QString &name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

// A field's caption, which names it to a screen reader too.
QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

double numericValue(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i).isSpace())
        ++i;
    // start marks the sign or first digit, so leading blanks never reach the conversion, and
    // text.at(start) further down is the sign when there is one.
    const qsizetype start = i;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    // digits counts both sides of the point, so ".5" and "5." are numbers, while "." or "-" alone
    // give 0.
    int digits = 0;
    for (; i < n && isDigit(text.at(i)); ++i)
        ++digits;
    if (i < n && text.at(i) == u'.') {
        for (++i; i < n && isDigit(text.at(i)); ++i)
            ++digits;
    }
    if (digits == 0)
        return 0;
    // end stays after the mantissa unless a complete exponent follows. For "2e+" only "2" is
    // converted.
    qsizetype end = i;
    // An exponent counts only when a digit follows its letter and sign: "2e" is 2.
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-'))
            ++j;
        if (j < n && isDigit(text.at(j))) {
            while (j < n && isDigit(text.at(j)))
                ++j;
            end = j;
        }
    }
    bool ok = false;
    // The C locale fixes "." as the decimal point. For example, " -3.5e2px" converts the slice
    // "-3.5e2" to -350.
    const double value = QLocale::c().toDouble(QStringView(text).mid(start, end - start), &ok);
    // Out of range: as the C conversion does, the largest value of the number's sign.
    if (!ok)
        return text.at(start) == u'-' ? -HUGE_VAL : HUGE_VAL;
    return value;
}

FrmImprimir::FrmImprimir(FrmMain *main, QWidget *parent)
    : QDialog(parent ? parent : main), m_main(main)
{
    setObjectName(QStringLiteral("frmImprimir"));
    setWindowTitle(QStringLiteral("Print"));
    buildUi();
    adjustSize();
    CenterWindow(this);
}

FrmImprimir::~FrmImprimir() = default;

void FrmImprimir::showModal(FrmMain *main, QWidget *parent)
{
    FrmImprimir dialog(main, parent);
    dialog.exec();
}

void FrmImprimir::buildUi()
{
    auto *fraParametros = new QGroupBox(QStringLiteral("Parameters"), this);
    fraParametros->setObjectName(QStringLiteral("fraParametros"));

    auto *fraHeaders = new QGroupBox(QStringLiteral("Headers"), fraParametros);
    fraHeaders->setObjectName(QStringLiteral("fraHeaders"));
    m_header = lineEdit(QStringLiteral("txtCabezera"), QString(), fraHeaders);
    m_footer = lineEdit(QStringLiteral("txtPie"), QString(), fraHeaders);
    auto *headers = new QFormLayout(fraHeaders);
    headers->addRow(caption(QStringLiteral("Header"), m_header, fraHeaders), m_header);
    headers->addRow(caption(QStringLiteral("Footer"), m_footer, fraHeaders), m_footer);

    auto *fraRange = new QGroupBox(QStringLiteral("Page Range"), fraParametros);
    fraRange->setObjectName(QStringLiteral("fraRango"));
    m_from = lineEdit(QStringLiteral("txtDesde"), QStringLiteral("1"), fraRange);
    m_to = lineEdit(QStringLiteral("txtHasta"), QStringLiteral("1"), fraRange);
    auto *range = new QFormLayout(fraRange);
    range->addRow(caption(QStringLiteral("From"), m_from, fraRange), m_from);
    range->addRow(caption(QStringLiteral("To"), m_to, fraRange), m_to);

    auto *fraMargins = new QGroupBox(QStringLiteral("Margins"), fraParametros);
    fraMargins->setObjectName(QStringLiteral("fraMargenes"));
    m_top = lineEdit(QStringLiteral("txtArriba"), QStringLiteral("1"), fraMargins);
    m_bottom = lineEdit(QStringLiteral("txtAbajo"), QStringLiteral("1"), fraMargins);
    m_left = lineEdit(QStringLiteral("txtIzq"), QStringLiteral("1"), fraMargins);
    m_right = lineEdit(QStringLiteral("txtDer"), QStringLiteral("1"), fraMargins);
    auto *margins = new QGridLayout(fraMargins);
    margins->addWidget(caption(QStringLiteral("Top"), m_top, fraMargins), 0, 0);
    margins->addWidget(m_top, 0, 1);
    margins->addWidget(caption(QStringLiteral("Bottom"), m_bottom, fraMargins), 0, 2);
    margins->addWidget(m_bottom, 0, 3);
    margins->addWidget(caption(QStringLiteral("Left"), m_left, fraMargins), 1, 0);
    margins->addWidget(m_left, 1, 1);
    margins->addWidget(caption(QStringLiteral("Right"), m_right, fraMargins), 1, 2);
    margins->addWidget(m_right, 1, 3);

    m_orientation = new QComboBox(fraParametros);
    m_orientation->setObjectName(QStringLiteral("cboOrientacion"));
    m_orientation->addItems(
        {QStringLiteral("DEFAULT"), QStringLiteral("PORTRAIT"), QStringLiteral("LANDSCAPE")});
    // Index -1 leaves no orientation selected, and Imprimir then hands -1 to PrintOrientation
    // unchanged.
    m_orientation->setCurrentIndex(-1);
    m_lines = new QCheckBox(QStringLiteral("Print Lines"), fraParametros);
    m_lines->setObjectName(QStringLiteral("chkLineas"));

    auto *orientation = new QHBoxLayout;
    orientation->addWidget(caption(QStringLiteral("Orientation"), m_orientation, fraParametros));
    orientation->addWidget(m_orientation, 1);
    // A gap of 240 twips, converted to pixels for this dialog.
    orientation->addSpacing(twipsToPixels(240, this));
    orientation->addWidget(m_lines);

    auto *parameters = new QGridLayout(fraParametros);
    parameters->addWidget(fraHeaders, 0, 0, 1, 2);
    parameters->addWidget(fraRange, 1, 0);
    parameters->addWidget(fraMargins, 1, 1);
    parameters->addLayout(orientation, 2, 0, 1, 2);

    const QString captions[] = {QStringLiteral("&Print"), QStringLiteral("&Exit")};
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Each button's object-name suffix and the index it sends to runAction are its position in
    // captions. That order must match the Action enum: "&Print" is Print (0) and "&Exit" is Exit
    // (1).
    for (int i = 0; i < int(std::size(captions)); ++i) {
        auto *b = new QPushButton(captions[i], this);
        b->setObjectName(QStringLiteral("cmdAccion_%1").arg(i));
        // Auto-default is off so Enter does not go to whichever button has focus. The setDefault
        // call after the loop makes Print the button Enter presses.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { runAction(i); });
        buttons->addWidget(b);
        m_buttons.append(b);
    }
    m_buttons.at(Print)->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraParametros);
    layout->addLayout(buttons);
}

void FrmImprimir::runAction(int index)
{
    switch (index) {
    case Print:
        Imprimir();
        break;
    case Exit:
        close();
        break;
    // Any other index does nothing.
    default:
        break;
    }
}

void FrmImprimir::Imprimir()
{
    // A print that goes to a file asks for the file first, before the wait cursor is up.
    // Cancelling there prints nothing, and nothing more needs saying.
    QPrinter &printer = currentPrinter();
    QString pdf;
    // With no active sheet the file prompt is skipped, and the lambda below reports NoSheet
    // instead.
    if (m_main->activeSheet() && printsToFile(printer)) {
        if (!choosePdfFile(this, &printer, QStringLiteral("tavolo-grid.pdf")))
            return;
        // pdf stays empty when the printer does not print to a file, and that decides whether the
        // success message names a file.
        pdf = printer.outputFileName();
    }
    m_main->SetBusy(true);
    // The lambda is invoked at once, so each step can return its failure early while the messages
    // and SetBusy(false) after it still run on every path.
    const PrintFailure failure = [this, &printer]() -> PrintFailure {
        FrmQuery *sheet = m_main->activeSheet();
        if (!sheet)
            return {NoSheet, QStringLiteral("There is no query sheet to print.")};
        Grid *grid = sheet->grid();
        // Page numbers go through wholeNumber to become ints, while margins stay as the doubles
        // numericValue returns. Text with no number at its start gives 0, so an empty From field
        // sets PrintPageStart to 0.
        const std::pair<const char *, QVariant> values[] = {
            {"PrintHeader", m_header->text()},
            {"PrintFooter", m_footer->text()},
            {"PrintPageStart", wholeNumber(numericValue(m_from->text()))},
            {"PrintPageEnd", wholeNumber(numericValue(m_to->text()))},
            {"PrintOrientation", m_orientation->currentIndex()},
            {"PrintMarginTop", numericValue(m_top->text())},
            {"PrintMarginBottom", numericValue(m_bottom->text())},
            {"PrintMarginLeft", numericValue(m_left->text())},
            {"PrintMarginRight", numericValue(m_right->text())},
            {"PrintGrid", m_lines->isChecked() ? 1 : 0},
            {"PrintSmartPrint", true},
        };
        // Properties are set in array order. The first one the grid refuses stops the print, and
        // the properties set before it stay set on the grid.
        for (const auto &[name, value] : values) {
            if (!grid->setProperty(name, value))
                return {PropertyRefused,
                        QStringLiteral("The grid does not take %1.").arg(QLatin1String(name))};
        }
        // The grid prints on the printer last chosen in the print dialog, or to the PDF file
        // just chosen.
        grid->setPrinter(&printer);
        // On failure the grid's own printError text becomes the message.
        if (!grid->Action(Grid::ActionPrint))
            return {PrinterError, grid->printError()};
        return {};
    }();
    // The outcome is shown while the busy state is still on. The dialog stays open either way, so
    // the user can change a value and print again.
    if (failure.number == 0) {
        QString done = QStringLiteral("Impresión realizada.");
        if (!pdf.isEmpty())
            done += QStringLiteral("\n\n") + pdfFileText(pdf);
        kvn::Prompt::message(this, done, kvn::MsgButtons::OK, kvn::MsgIcon::Information);
    } else {
        kvn::Prompt::message(
            this, kvn::errorText(QStringLiteral("Imprimir"), failure.number, failure.text),
            kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
    }
    m_main->SetBusy(false);
}

} // namespace tavolo
