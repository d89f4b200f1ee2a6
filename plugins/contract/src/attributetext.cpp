/*
 * Escapes double quotes and angle brackets one character at a time and leaves everything else as
 * it is, so a"<b becomes a&quot;&lt;b.
 */
#include "attributetext.h"

using namespace Qt::StringLiterals;

namespace plugin {

QString attributeText(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'"')
            text += u"&quot;"_s;
        else if (c == u'<')
            text += u"&lt;"_s;
        else if (c == u'>')
            text += u"&gt;"_s;
        else
            text += c;
    }
    return text;
}

} // namespace plugin
