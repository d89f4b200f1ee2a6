#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kvn {
class TextBuffer;
}

namespace mediaembed {

/** The options of the EMBED dialog. */
struct EmbedTagOptions
{
    /** The entry chosen in "File type:", or empty. */
    QString fileType;
    /** The media address, as typed. */
    QString url;
    /** The width and height texts, when their boxes are ticked. */
    std::optional<QString> width;
    std::optional<QString> height;
    /** SHOWCONTROLS, AUTOSTART, AUTOREWIND, AUTOSIZE, SHOWDISPLAY, SHOWSTATUSBAR. */
    std::array<bool, 6> switches{};
    /** The plug-ins page address, when its box is ticked. */
    std::optional<QString> pluginsPage;
};

/**
 * Appends the EMBED element to @p out, one attribute per line and piece by piece, ending with
 * the end tag and no line end. The MIME type is the chosen file type's; with none chosen, the
 * one whose extensions include the address's; with none of those either, the element has no
 * TYPE. Values go in unchecked, with a quote or angle bracket written as its entity (see
 * plugin::attributeText()).
 */
void writeEmbedTag(const EmbedTagOptions &options, kvn::TextBuffer &out);

} // namespace mediaembed
