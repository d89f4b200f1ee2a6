#pragma once

#include <QString>
#include <QStringList>

/** The fixed list of named web colours shown by kvnColorName; no window needed. */
namespace colorname {

/** One entry of the list, as parsed from its text. */
struct WebColor
{
    QString name;
    QString red; ///< decimal, as written in the entry
    QString green;
    QString blue;
};

/** The 90 entries in list order, each written "Name;RC<red>GC<green>BC<blue>". */
QStringList colorTableEntries();

/**
 * Splits an entry: the name is the text before the first ";", red lies between the first "RC"
 * and the first "GC", green between the first "GC" and the first "BC", blue after the first "BC".
 * The searches are case-sensitive and start at the first character; a marker that is missing
 * gives an empty field.
 */
WebColor parseColorEntry(const QString &entry);

/** "#RRGGBB" with two upper-case hexadecimal digits per channel. */
QString webNotation(int red, int green, int blue);

/** The text a row's swatch carries: name|#RRGGBB|red|green|blue. */
QString rowTag(const WebColor &color);

} // namespace colorname
