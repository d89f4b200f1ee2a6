#include "objecttag.h"

#include "playerparameters.h"

#include "attributetext.h"

#include "kvntextbuffer.h"

using namespace Qt::StringLiterals;

namespace mediaobject {

void writeObjectTag(const ObjectTagOptions &options, kvn::TextBuffer &out)
{
    const QString crlf = u"\r\n"_s;
    out.Append(u"<OBJECT ID=\"Player\" CLASSID=\"CLSID:6BF52A52-394A-11d3-B153-00C04F79FAA6\""_s +
               crlf);
    if (options.width)
        out.Append(u"WIDTH=\""_s + plugin::attributeText(*options.width) + u'"' + crlf);
    // No line end: the next piece closes the start tag on this line.
    if (options.height)
        out.Append(u"HEIGHT=\""_s + plugin::attributeText(*options.height) + u'"');
    out.Append(u">"_s + crlf);

    for (const PlayerParameter &parameter : playerParameters()) {
        const auto value = options.parameters.constFind(parameter.paramName);
        if (value == options.parameters.cend())
            continue;
        const QString opening = u"<PARAM name=\""_s + parameter.paramName + u"\" value=\""_s;
        if (parameter.kind == PlayerParameter::Input::Text) {
            out.Append(opening + plugin::attributeText(*value) + u"\">"_s + crlf);
            continue;
        }
        // A list with no entry chosen gives no value to write; half a tag would spoil the page.
        if (!parameter.entries.contains(*value))
            continue;
        out.Append(opening);
        out.Append(*value + u"\">"_s + crlf);
    }
    out.Append(u"</OBJECT>"_s);
}

} // namespace mediaobject
