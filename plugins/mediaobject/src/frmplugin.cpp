/*
 * Builds the OBJECT dialog from the player parameter table: width and height options on top,
 * general parameters in two columns, SAMI parameters in their own group, then the OK picture.
 * Every parameter gets a check box that enables its input, a list or a text field, and some also
 * get a file chooser beside it. options() collects the ticked parameters by their param names, and
 * writeFragment() hands them to writeObjectTag().
 */
#include "frmplugin.h"

#include "picturebutton.h"
#include "playerparameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mediaobject {

namespace {

QCheckBox *makeCheckBox(const QString &name, const QString &caption, QWidget *input,
                        QWidget *parent)
{
    auto *check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    // The check box is the input's caption; a screen reader names the input after it.
    input->setAccessibleName(QString(caption).remove(u':').trimmed());
    // Disabled until the box is ticked, and the box starts unticked.
    input->setEnabled(false);
    QObject::connect(check, &QCheckBox::toggled, input, &QWidget::setEnabled);
    return check;
}

QLineEdit *makeField(const QString &name, const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setMinimumWidth(140);
    return field;
}

} // namespace

FrmPlugin::FrmPlugin(kvn::TextBuffer &generator, QWidget *parent) : PluginDialog(generator, parent)
{
    setWindowTitle(u"Vendrel"_s);
    setColours(QColor(0, 0, 192), QColor(255, 255, 192));

    auto *fraParameters = new QGroupBox(u"Set up the parameters"_s, this);
    fraParameters->setObjectName(u"fraParameters"_s);
    auto *grid = new QGridLayout(fraParameters);

    // The "400" texts count only once their boxes are ticked.
    QLineEdit *txtWidth = makeField(u"txtWidth"_s, u"400"_s, fraParameters);
    QLineEdit *txtHeight = makeField(u"txtHeight"_s, u"400"_s, fraParameters);
    m_width = {makeCheckBox(u"ckSpecifyWidth"_s, u"Width:"_s, txtWidth, fraParameters), txtWidth};
    m_height = {makeCheckBox(u"ckSpecifyHeight"_s, u"Height:"_s, txtHeight, fraParameters),
                txtHeight};
    grid->addWidget(m_width.check, 0, 0);
    grid->addWidget(txtWidth, 0, 1);
    grid->addWidget(m_height.check, 0, 2);
    grid->addWidget(txtHeight, 0, 3);

    auto *fraSami = new QGroupBox(u"Synchronized Accessible Media Interchange"_s, fraParameters);
    fraSami->setObjectName(u"fraSami"_s);
    auto *samiGrid = new QGridLayout(fraSami);

    // The general parameters fill two columns in table order; the SAMI ones have their group.
    const QList<PlayerParameter> &parameters = playerParameters();
    // Table indices of the non-SAMI parameters, kept in table order.
    QList<int> general;
    for (int i = 0; i < parameters.size(); ++i) {
        if (!parameters.at(i).sami)
            general << i;
    }
    // Rounds up: 7 general parameters give 4 per column, with the first column taking positions 0
    // to 3.
    const int perColumn = int(general.size() + 1) / 2;
    // makeParameter() fills entries by table index, so the vector needs every slot first, SAMI
    // ones included.
    m_parameters.resize(parameters.size());
    int samiRow = 0;
    for (int i = 0; i < parameters.size(); ++i) {
        if (parameters.at(i).sami) {
            QWidget *cell = makeParameter(i, fraSami);
            samiGrid->addWidget(m_parameters.at(i).check, samiRow, 0);
            samiGrid->addWidget(cell, samiRow, 1);
            ++samiRow;
            continue;
        }
        QWidget *cell = makeParameter(i, fraParameters);
        // Position among the general parameters: with 4 per column, position 5 goes to row 2, in
        // columns 2 and 3.
        const int position = int(general.indexOf(i));
        const int row = 1 + position % perColumn;
        const int column = position / perColumn * 2;
        grid->addWidget(m_parameters.at(i).check, row, column);
        grid->addWidget(cell, row, column + 1);
    }
    // The SAMI group goes below the taller column, across all four grid columns.
    grid->addWidget(fraSami, perColumn + 1, 0, 1, 4);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(fraParameters);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okPicture());
    layout->addLayout(buttons);

    finishLoad();
}

FrmPlugin::~FrmPlugin() = default;

// The parameter's check box and input; returns what goes into the input's cell of the grid.
QWidget *FrmPlugin::makeParameter(int index, QWidget *parent)
{
    const PlayerParameter &parameter = playerParameters().at(index);
    QWidget *input = nullptr;
    // List parameters get a combo box of their entries; all others get a text field.
    if (parameter.kind == PlayerParameter::Input::List) {
        auto *list = new QComboBox(parent);
        list->setObjectName(parameter.input);
        list->addItems(parameter.entries);
        // -1 means nothing is picked, so a ticked list with no pick writes an empty value.
        list->setCurrentIndex(-1);
        input = list;
    } else {
        input = makeField(parameter.input, parameter.initialText, parent);
    }
    input->setToolTip(parameter.toolTip);
    // Stored at the parameter's table index, the same index that options() reads.
    m_parameters[index] = {makeCheckBox(parameter.checkBox, parameter.caption, input, parent),
                           input};
    if (parameter.chooser.isEmpty())
        return input;

    auto *cell = new QWidget(parent);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    // Moves the input into the cell so that the cell's layout places the chooser to its right.
    input->setParent(cell);
    row->addWidget(input);
    auto *chooser = new QToolButton(cell);
    chooser->setObjectName(parameter.chooser);
    chooser->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    chooser->setToolTip(u"Choose a file ..."_s);
    chooser->setAccessibleName(u"Choose a file ..."_s);
    row->addWidget(chooser);
    // The cast relies on each parameter with a chooser having a text field rather than a list.
    auto *field = static_cast<QLineEdit *>(input);
    // Copied so that the lambda holds its own filter.
    const QString filter = parameter.chooserFilter;
    // The field takes the file even while its check box is unticked.
    connect(chooser, &QToolButton::clicked, this, [this, field, filter] {
        const QString url = chooseFileUrl(filter);
        // Empty means cancelled, which leaves the field's text as it was.
        if (!url.isEmpty())
            field->setText(url);
    });
    return cell;
}

ObjectTagOptions FrmPlugin::options() const
{
    ObjectTagOptions options;
    // The width and height inputs are text fields made by makeField(), so the cast holds.
    if (m_width.check->isChecked())
        options.width = static_cast<QLineEdit *>(m_width.input)->text();
    if (m_height.check->isChecked())
        options.height = static_cast<QLineEdit *>(m_height.input)->text();
    const QList<PlayerParameter> &parameters = playerParameters();
    for (int i = 0; i < parameters.size(); ++i) {
        const Option &option = m_parameters.at(i);
        if (!option.check->isChecked())
            continue;
        QString value;
        // qobject_cast tells a list from a field; a list with no pick gives an empty value.
        if (auto *list = qobject_cast<QComboBox *>(option.input))
            value = list->currentIndex() < 0 ? QString() : list->currentText();
        else
            value = static_cast<QLineEdit *>(option.input)->text();
        // A ticked parameter goes in even with empty text, keyed by its param name.
        options.parameters.insert(parameters.at(i).paramName, value);
    }
    return options;
}

void FrmPlugin::writeFragment(kvn::TextBuffer &out)
{
    writeObjectTag(options(), out);
}

} // namespace mediaobject
