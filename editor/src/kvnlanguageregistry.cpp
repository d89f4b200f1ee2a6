/*
 * Keeps one process-wide table of language definitions keyed by lower-case name, with every access
 * guarded by one mutex. prepare() adds the built-in SQL definition only when no "sql" key exists
 * yet. registerLanguage() inserts a definition or replaces an existing one, and it records the
 * name as it was spelt. definition() and names() call prepare() first, so a lookup can see SQL
 * without any earlier setup. Definitions are stored as shared pointers to const, so a caller keeps
 * the definition it fetched even after that name is registered again.
 */
#include "kvnlanguageregistry.h"

#include <QHash>
#include <QMutex>

namespace kvn {

namespace {

struct Registry
{
    QMutex mutex;
    QHash<QString, std::shared_ptr<const LanguageDefinition>> byKey; // lower-case name
    QHash<QString, QString> names;                                   // lower-case -> as registered
};

Registry &registry()
{
    // A function-local static is built on first use, and C++ makes that construction thread-safe,
    // so the registry exists before any caller locks its mutex.
    static Registry r;
    return r;
}

constexpr const char *SqlKeywords =
    "absolute action add all alter and any as asc authorization avg begin between bigint binary "
    "bit "
    "blob boolean both by cascade case cast char character check close coalesce collate column "
    "commit "
    "constraint count create cross current current_date current_time current_timestamp cursor "
    "date day deallocate dec decimal declare default delete desc describe distinct double drop "
    "else "
    "end escape except exec execute exists extract false fetch float for foreign from full "
    "function "
    "grant group having hour identity if in index inner insert int integer intersect interval into "
    "is "
    "join key left like limit lower max min minute month natural not null nullif numeric of offset "
    "on "
    "open option or order outer over partition precision primary procedure real references replace "
    "returns revoke right rollback row rows second select set smallint some sum table then time "
    "timestamp to top transaction trigger trim true truncate union unique update upper using "
    "values "
    "varchar view when where while with year";

} // namespace

LanguageDefinition LanguageRegistry::sqlDefinition()
{
    LanguageDefinition sql;
    sql.CaseSensitive = false;
    // The keyword list is written with blanks between words and turned into the one-word-per-line
    // form a LanguageDefinition uses.
    sql.Keywords = QString::fromLatin1(SqlKeywords).replace(QLatin1Char(' '), QLatin1Char('\n'));
    sql.MultiLineComments1 = QStringLiteral("/*\n*/");
    sql.SingleLineComments = QStringLiteral("--");
    sql.StringDelims = QStringLiteral("'\n\"");
    sql.Operators = QStringLiteral("=\n<>\n!=\n<=\n>=\n<\n>\n+\n-\n*\n/\n%\n||\n(\n)\n,\n.");
    sql.ScopeKeywords1 = QStringLiteral("begin case");
    sql.ScopeKeywords2 = QStringLiteral("end");
    sql.TerminatorChar = QStringLiteral(";");
    return sql;
}

void LanguageRegistry::prepare()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // A host that registered its own "sql" (in any letter case) before the first lookup keeps that
    // definition, because its key is already present.
    if (!r.byKey.contains(QStringLiteral("sql"))) {
        r.byKey.insert(QStringLiteral("sql"),
                       std::make_shared<const LanguageDefinition>(sqlDefinition()));
        r.names.insert(QStringLiteral("sql"), QStringLiteral("SQL"));
    }
}

void LanguageRegistry::registerLanguage(const QString &name, const LanguageDefinition &definition)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // The lower-cased key makes lookups ignore case. Registering "Sql" after "SQL" replaces the
    // definition and changes the name that names() lists to "Sql".
    const QString key = name.toLower();
    r.byKey.insert(key, std::make_shared<const LanguageDefinition>(definition));
    r.names.insert(key, name);
}

std::shared_ptr<const LanguageDefinition> LanguageRegistry::definition(const QString &name)
{
    prepare();
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // QHash::value() returns a default-constructed, empty shared_ptr when the name is not
    // registered.
    return r.byKey.value(name.toLower());
}

QStringList LanguageRegistry::names()
{
    prepare();
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList list = r.names.values();
    // The list shows the names as they were registered, sorted without regard to case, so "abc"
    // sorts before "SQL".
    list.sort(Qt::CaseInsensitive);
    return list;
}

} // namespace kvn
