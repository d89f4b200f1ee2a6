/*
 * Builds the fixed table of the player's optional parameters once and hands it out by reference.
 * Small helpers fill a PlayerParameter for a text field or a fixed list, and two wrappers mark
 * SAMI rows or attach a file chooser with its filter. The table's order is the order in which
 * PARAM elements are written and in which the dialog keeps its parameter controls, so inserting a
 * row shifts every later PARAM line in the output.
 */
#include "playerparameters.h"

using namespace Qt::StringLiterals;

namespace mediaobject {

namespace {

using Input = PlayerParameter::Input;

// The braced values follow the field order of PlayerParameter: no entries, the initial text, no
// chooser or filter, and not SAMI.
PlayerParameter text(const QString &checkBox, const QString &caption, const QString &input,
                     const QString &initialText, const QString &toolTip, const QString &paramName)
{
    return {checkBox, caption,   input, Input::Text, {},   initialText,
            toolTip,  paramName, {},    {},          false};
}

// A list gets no initial text; writeObjectTag writes its PARAM only when the chosen value is one
// of these entries.
PlayerParameter list(const QString &checkBox, const QString &caption, const QString &input,
                     const QStringList &entries, const QString &toolTip, const QString &paramName)
{
    return {checkBox, caption, input, Input::List, entries, {}, toolTip, paramName, {}, {}, false};
}

// Takes the parameter by value and returns the changed copy, so the wrappers can be nested around
// text() or list().
PlayerParameter sami(PlayerParameter parameter)
{
    parameter.sami = true;
    return parameter;
}

// The filter is a caption and patterns separated by '|'; the dialog test expects this exact text
// as the text of the open-file prompt.
PlayerParameter withChooser(PlayerParameter parameter, const QString &chooser,
                            const QString &filter)
{
    parameter.chooser = chooser;
    parameter.chooserFilter = filter;
    return parameter;
}

QList<PlayerParameter> makeParameters()
{
    // Shared entry sets; their exact spelling is what lands in the value attribute.
    const QStringList trueFalse{u"True"_s, u"False"_s};
    const QStringList yesNo{u"Yes"_s, u"No"_s};
    const QString marks = u"Don't use if the media don't have marks"_s;
    // Rows are not sorted by check-box number: the SAMI rows (Check18 to Check20) come before
    // Check21 and Check22, and Check15 to Check17 come last, so the PARAM order follows this list,
    // not the names.
    return {
        list(u"Check1"_s, u"Autostart playing"_s, u"Combo1"_s, trueFalse, {}, u"autoStart"_s),
        text(u"Check2"_s, u"Balance:"_s, u"Text1"_s, u"0"_s, u"From -100 to 100, to change audio"_s,
             u"balance"_s),
        text(u"Check3"_s, u"Base URL"_s, u"Text2"_s, u"/"_s, u"The / is the current directory."_s,
             u"baseURL"_s),
        text(u"Check4"_s, u"Player ID"_s, u"Text3"_s, u"a_player_id"_s,
             u"A unique id for this player"_s, u"captioningID"_s),
        text(u"Check5"_s, u"Current position"_s, u"Text4"_s, u"0"_s, marks, u"currentPosition"_s),
        text(u"Check6"_s, u"Current marker"_s, u"Text5"_s, u"0"_s, marks, u"currentMarker"_s),
        text(u"Check7"_s, u"Define frame"_s, u"Text6"_s, u"_self"_s,
             u"Set up what frame wil lbe used for playing"_s, u"defaultFrame"_s),
        list(u"Check8"_s, u"Right-click menu"_s, u"Combo2"_s, trueFalse, {},
             u"enableContextMenu"_s),
        list(u"Check9"_s, u"Enabled"_s, u"Combo3"_s, trueFalse, {}, u"Enabled"_s),
        list(u"Check10"_s, u"Fullscreen"_s, u"Combo4"_s, yesNo, u"May not work in all cases"_s,
             u"fullScreen"_s),
        list(u"Check11"_s, u"Enable URLs"_s, u"Combo5"_s, yesNo,
             u"For security reasons, switch this off: urls may open from the file if there's any"_s,
             u"invokeURLs"_s),
        list(u"Check12"_s, u"Mute"_s, u"Combo6"_s, yesNo, {}, u"mute"_s),
        text(u"Check13"_s, u"Play count"_s, u"Text7"_s, u"0"_s,
             u"How many times to play the media"_s, u"playCount"_s),
        text(u"Check14"_s, u"Speed rate"_s, u"Text8"_s, u"1.0"_s,
             u"1.0 the normal, 0.5 slower, 1.5 faster"_s, u"Rate"_s),
        sami(withChooser(text(u"Check18"_s, u"SAMI file name:"_s, u"Text11"_s, u"somefile.wmv"_s,
                              {}, u"SAMIFileName"_s),
                         u"Command2"_s, u"All files|*.smi;*.smic"_s)),
        sami(text(u"Check19"_s, u"SAMI language:"_s, u"Text12"_s, u"English"_s,
                  u"Specify in English"_s, u"SAMILang"_s)),
        sami(text(u"Check20"_s, u"SAMI style:"_s, u"Text13"_s, {}, {}, u"SAMIStyle"_s)),
        list(u"Check21"_s, u"Scretch to fit page"_s, u"Combo8"_s, trueFalse,
             u"May not work in some cases"_s, u"stretchToFit"_s),
        list(u"Check22"_s, u"GUI mode"_s, u"Combo9"_s,
             {u"invisible"_s, u"none"_s, u"mini"_s, u"full"_s},
             u"How to display the player itself"_s, u"uiMode"_s),
        withChooser(text(u"Check15"_s, u"File URL"_s, u"Text9"_s, u"somefile.wmv"_s,
                         u"The file you want to play"_s, u"URL"_s),
                    u"Command1"_s, u"All files|*.*"_s),
        text(u"Check16"_s, u"Sound volume"_s, u"Text10"_s, u"50"_s, u"From 1 to 100"_s,
             u"volume"_s),
        list(u"Check17"_s, u"Windowless video"_s, u"Combo7"_s, trueFalse, {}, u"windowlessVideo"_s),
    };
}

} // namespace

// The function-local static is built on the first call, with thread-safe initialisation guaranteed
// by C++11, and lives for the rest of the program, so the returned reference stays valid.
const QList<PlayerParameter> &playerParameters()
{
    static const QList<PlayerParameter> parameters = makeParameters();
    return parameters;
}

} // namespace mediaobject
