#pragma once

#include "kvneditor_export.h"
#include "kvnlanguagedefinition.h"

#include <QStringList>

#include <memory>

namespace kvn {

/**
 * The languages every code view of the process can be set to, by name. Registering a name again
 * replaces its definition; views already using it take the new one when next set.
 */
class KVNEDITOR_EXPORT LanguageRegistry
{
public:
    /** Readies the registry: the built-in languages ("SQL") are registered. Harmless when repeated.
     */
    static void prepare();
    static void registerLanguage(const QString &name, const LanguageDefinition &definition);
    /** The definition registered as @p name (case-insensitive), or nullptr. */
    static std::shared_ptr<const LanguageDefinition> definition(const QString &name);
    static QStringList names();
    /** The built-in SQL language. */
    static LanguageDefinition sqlDefinition();
};

} // namespace kvn
