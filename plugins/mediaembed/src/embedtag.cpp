/*
 * Builds the EMBED element line by line into the text buffer. The MIME type comes from the chosen
 * list entry or, failing that, from the address's extension. The source, the optional size, all
 * six switches as "1" or "0", two fixed attributes and an optional plug-ins page follow.
 */
#include "embedtag.h"

#include "filetypes.h"

#include "attributetext.h"

#include "kvntextbuffer.h"

using namespace Qt::StringLiterals;

namespace mediaembed {

void writeEmbedTag(const EmbedTagOptions &options, kvn::TextBuffer &out)
{
    const QString crlf = u"\r\n"_s;
    // A chosen entry wins over the address: "avi" with an address ending in "song.mp3" writes
    // video/x-msvideo.
    QString mimeType = mimeTypeOfEntry(options.fileType);
    if (mimeType.isEmpty())
        mimeType = mimeTypeOfAddress(options.url);
    if (mimeType.isEmpty()) {
        // Without a known type the player picks one itself; an empty TYPE= would spoil the tag.
        out.Append(u"<EMBED"_s + crlf);
    } else {
        out.Append(u"<EMBED TYPE="_s);
        out.Append(u'"' + mimeType + u'"' + crlf);
    }
    out.Append(u"SRC=\""_s + plugin::attributeText(options.url) + u'"' + crlf);
    // The space before the line end stays, so a width of 320 is written as Width="320" followed by
    // a blank.
    if (options.width)
        out.Append(u"Width=\""_s + plugin::attributeText(*options.width) + u"\" "_s + crlf);
    if (options.height)
        out.Append(u"Height=\""_s + plugin::attributeText(*options.height) + u"\" "_s + crlf);

    static const std::array<QString, 6> switchNames{u"SHOWCONTROLS="_s, u"AUTOSTART="_s,
                                                    u"AUTOREWIND="_s,   u"AUTOSIZE="_s,
                                                    u"SHOWDISPLAY="_s,  u"SHOWSTATUSBAR="_s};
    for (size_t i = 0; i < switchNames.size(); ++i) {
        out.Append(switchNames.at(i));
        // Switch i reads options.switches[i], so both arrays must keep the same order.
        out.Append((options.switches.at(i) ? u"\"1\""_s : u"\"0\""_s) + crlf);
    }
    out.Append(u"SendOpenStateChangeEvents=\"true\""_s + crlf);
    out.Append(u"TRANSPARENTATSTART=\"true\""_s + crlf);
    if (options.pluginsPage)
        out.Append(u"PLUGINSPAGE=\""_s + plugin::attributeText(*options.pluginsPage) + u"\">"_s +
                   crlf);
    else
        out.Append(u">"_s + crlf);
    out.Append(u"</EMBED>"_s);
}

} // namespace mediaembed
