#pragma once

#include <QString>

namespace plugin {

/**
 * @p value as it may stand between the double quotes of an HTML attribute: a double quote is
 * written as &quot;, "<" as &lt; and ">" as &gt;, so that a typed value cannot end the attribute
 * or the tag early. "&" stays as it is, since authors write their own entities.
 */
QString attributeText(const QString &value);

} // namespace plugin
