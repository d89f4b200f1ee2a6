#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace kvn {
class TextBuffer;
}

namespace mediaobject {

/** The options of the player dialog, as far as they reach the OBJECT element. */
struct ObjectTagOptions
{
    /** The width and height texts, when their boxes are ticked. */
    std::optional<QString> width;
    std::optional<QString> height;
    /**
     * For each ticked player parameter, by PARAM name: its field's text, or the entry chosen in
     * its list (empty when none is chosen).
     */
    QHash<QString, QString> parameters;
};

/**
 * Appends the OBJECT element of the media player control to @p out, piece by piece: the start
 * tag with the size attributes, one PARAM element per ticked parameter in the order of
 * playerParameters(), and the end tag without a line end. Values go in unchecked, with a quote or
 * angle bracket written as its entity (see plugin::attributeText()).
 */
void writeObjectTag(const ObjectTagOptions &options, kvn::TextBuffer &out);

} // namespace mediaobject
