/*
 * Holds the colour list as text entries and turns each entry into the strings kvnColorName
 * displays. parseColorEntry splits an entry into its name and decimal channel texts, webNotation
 * formats channels as #RRGGBB, and rowTag packs name, notation and channels into the
 * pipe-separated text that selectRow later splits again. Nothing here touches widgets.
 */
#include "colortable.h"

using namespace Qt::StringLiterals;

namespace colorname {

namespace {

// The text between the first from and the first to; both searches start at the beginning, so a to
// found before from ends, or not found at all (end is -1), gives an empty string. An empty to
// takes everything after from, and a missing from gives empty. Example: in Black;RC0GC0BC0 with RC
// and GC, start is 6, begin 8 and end 9, so the result is 0.
QString between(const QString &text, const QString &from, const QString &to)
{
    const qsizetype start = text.indexOf(from);
    if (start < 0)
        return {};
    const qsizetype begin = start + from.size();
    if (to.isEmpty())
        return text.mid(begin);
    const qsizetype end = text.indexOf(to);
    return end < begin ? QString() : text.mid(begin, end - begin);
}

} // namespace

QStringList colorTableEntries()
{
    // The list order is the order the rows are shown in.
    return {
        u"Black;RC0GC0BC0"_s,
        u"White;RC255GC255BC255"_s,
        u"Blue;RC0GC0BC255"_s,
        u"Cyan;RC0GC255BC255"_s,
        u"Green;RC0GC255BC0"_s,
        u"Yellow;RC255GC255BC0"_s,
        u"Red;RC255GC0BC0"_s,
        u"Magenta;RC255GC0BC255"_s,
        u"Purple;RC153GC0BC204"_s,
        u"Orange;RC255GC102BC0"_s,
        u"Pink;RC255GC153BC204"_s,
        u"Dark Brown;RC102GC51BC51"_s,
        u"Powder Blue;RC204GC204BC255"_s,
        u"Pastel Blue;RC153GC153BC255"_s,
        u"Baby Blue;RC102GC153BC255"_s,
        u"Electric Blue;RC102GC102BC255"_s,
        u"Twilight Blue;RC102GC102BC204"_s,
        u"Navy Blue;RC0GC51BC153"_s,
        u"Deep Navy Blue;RC0GC0BC102"_s,
        u"Desert Blue;RC51GC102BC153"_s,
        u"Sky Blue;RC0GC204BC255"_s,
        u"Ice Blue;RC153GC255BC255"_s,
        u"Light BlueGreen;RC153GC204BC204"_s,
        u"Ocean Green;RC102GC153BC153"_s,
        u"Moss Green;RC51GC102BC102"_s,
        u"Dark Green;RC0GC51BC51"_s,
        u"Forest Green;RC0GC102BC51"_s,
        u"Grass Green;RC0GC153BC51"_s,
        u"Kentucky Green;RC51GC153BC102"_s,
        u"Light Green;RC51GC204BC102"_s,
        u"Spring Green;RC51GC204BC51"_s,
        u"Turquoise;RC102GC255BC204"_s,
        u"Sea Green;RC51GC204BC153"_s,
        u"Faded Green;RC153GC204BC153"_s,
        u"Ghost Green;RC204GC255BC204"_s,
        u"Mint Green;RC153GC255BC153"_s,
        u"Army Green;RC102GC153BC102"_s,
        u"Avocado Green;RC102GC153BC51"_s,
        u"Martian Green;RC153GC204BC51"_s,
        u"Dull Green;RC153GC204BC102"_s,
        u"Chartreuse;RC153GC255BC0"_s,
        u"Moon Green;RC204GC255BC102"_s,
        u"Murky Green;RC51GC51BC0"_s,
        u"Olive Drab;RC102GC102BC51"_s,
        u"Khaki;RC153GC153BC102"_s,
        u"Olive;RC153GC153BC51"_s,
        u"Banana Yellow;RC204GC204BC51"_s,
        u"Light Yellow;RC255GC255BC102"_s,
        u"Chalk;RC255GC255BC153"_s,
        u"Pale Yellow;RC255GC255BC204"_s,
        u"Brown;RC153GC102BC51"_s,
        u"Red Brown;RC204GC102BC51"_s,
        u"Gold;RC204GC153BC51"_s,
        u"Autumn Orange;RC255GC102BC51"_s,
        u"Light Orange;RC255GC153BC51"_s,
        u"Peach;RC255GC153BC102"_s,
        u"Deep Yellow;RC255GC204BC0"_s,
        u"Sand;RC255GC204BC153"_s,
        u"Walnut;RC102GC51BC0"_s,
        u"Ruby Red;RC153GC0BC0"_s,
        u"Brick Red;RC204GC51BC0"_s,
        u"Tropical Pink;RC255GC102BC102"_s,
        u"Soft Pink;RC255GC153BC153"_s,
        u"Faded Pink;RC255GC204BC204"_s,
        u"Crimson;RC153GC51BC102"_s,
        u"Regal Red;RC204GC51BC102"_s,
        u"Deep Rose;RC204GC51BC153"_s,
        u"Neon Red;RC255GC0BC102"_s,
        u"Deep Pink;RC255GC102BC153"_s,
        u"Hot Pink;RC255GC51BC153"_s,
        u"Dusty Rose;RC204GC102BC153"_s,
        u"Plum;RC102GC0BC102"_s,
        u"Deep Violet;RC153GC0BC153"_s,
        u"Light Violet;RC255GC153BC255"_s,
        u"Violet;RC204GC102BC204"_s,
        u"Dusty Plum;RC153GC102BC153"_s,
        u"Pale Purple;RC204GC153BC204"_s,
        u"Majestic Purple;RC153GC51BC204"_s,
        u"Neon Purple;RC204GC51BC255"_s,
        u"Light Purple;RC204GC102BC255"_s,
        u"Twilight Violet;RC153GC102BC204"_s,
        u"Easter Purple;RC204GC153BC255"_s,
        u"Deep Purple;RC51GC0BC102"_s,
        u"Grape;RC102GC51BC153"_s,
        u"Blue Violet;RC153GC102BC255"_s,
        u"Blue Purple;RC153GC0BC255"_s,
        u"Deep River;RC102GC0BC204"_s,
        u"Deep Azure;RC102GC51BC255"_s,
        u"Storm Blue;RC51GC0BC153"_s,
        u"Deep Blue;RC51GC0BC204"_s,
    };
}

WebColor parseColorEntry(const QString &entry)
{
    WebColor color;
    const qsizetype semicolon = entry.indexOf(u';');
    // Without a ; the whole entry becomes the name, and the channels are still looked up in it.
    color.name = semicolon < 0 ? entry : entry.left(semicolon);
    // The channels stay text; a field that is empty or not a number becomes 0 only later, when
    // callers apply toInt.
    color.red = between(entry, u"RC"_s, u"GC"_s);
    color.green = between(entry, u"GC"_s, u"BC"_s);
    color.blue = between(entry, u"BC"_s, QString());
    return color;
}

QString webNotation(int red, int green, int blue)
{
    const auto hex = [](int channel) {
        // arg pads to at least two hex digits with 0, so 10 gives 0a, then 0A after toUpper; the
        // width is only a minimum, so a channel above 255 gives three digits. Example: 255, 102, 0
        // gives #FF6600.
        return QStringLiteral("%1").arg(channel, 2, 16, QChar(u'0')).toUpper();
    };
    return u'#' + hex(red) + hex(green) + hex(blue);
}

QString rowTag(const WebColor &color)
{
    // The notation is computed from the channel texts, so a channel that is not a number shows as
    // 00.
    const QString notation =
        webNotation(color.red.toInt(), color.green.toInt(), color.blue.toInt());
    // Orange gives Orange|#FF6600|255|102|0; the channels keep their text exactly as written.
    return QStringList{color.name, notation, color.red, color.green, color.blue}.join(u'|');
}

} // namespace colorname
