#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mediaobject {

/** One optional parameter of the player: a check box that switches on one input. */
struct PlayerParameter
{
    enum class Input { Text, List };

    QString checkBox;
    QString caption;
    QString input;
    Input kind = Input::Text;
    /** The fixed entries of a list input. */
    QStringList entries;
    /** What a text input holds when the dialog opens. */
    QString initialText;
    QString toolTip;
    /** The name its PARAM element carries. */
    QString paramName;
    /** The file chooser beside the input, if it has one, and the filter it offers. */
    QString chooser;
    QString chooserFilter;
    /** One of the Synchronized Accessible Media Interchange options. */
    bool sami = false;
};

/** The player parameters in the order their PARAM elements are written. */
const QList<PlayerParameter> &playerParameters();

} // namespace mediaobject
