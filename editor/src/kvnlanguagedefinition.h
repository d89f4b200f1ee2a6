#pragma once

#include "kvneditor_export.h"

#include <QString>

namespace kvn {

/**
 * How a language is coloured: its keywords, comments, operators, strings and, for tag
 * languages, its element, attribute and entity names. Lists are texts with one item per line.
 */
class KVNEDITOR_EXPORT LanguageDefinition
{
public:
    /** Style bit: the tag rules (elements, attributes, entities) apply. */
    static constexpr int TagLanguage = 1;

    bool CaseSensitive = false;
    QString EscapeChar;
    QString Keywords;
    QString MultiLineComments1; ///< opening and closing delimiter, one per line
    QString MultiLineComments2;
    QString Operators;
    QString ScopeKeywords1; ///< words that open a scope, separated by blanks
    QString ScopeKeywords2; ///< words that close a scope
    QString SingleLineComments;
    QString StringDelims;
    int Style = 0;
    QString TagAttributeNames;
    QString TagElementNames;
    QString TagEntities;
    QString TerminatorChar;

    bool isTagLanguage() const { return (Style & TagLanguage) != 0; }
};

} // namespace kvn
