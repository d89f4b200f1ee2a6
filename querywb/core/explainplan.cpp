/*
 * Turns the rows an explain statement returned into a tree of PlanNode steps for PostgreSQL and
 * SQLite. planKind() picks the dialect, explainStatement() wraps the statement, and once the
 * caller has run it and loaded the result into a GridModel, readPlan() hands it to that dialect's
 * parser. PostgreSQL's JSON is walked recursively, one object per node, while SQLite's id/parent
 * rows are linked bottom-up; an unusable result gives an empty list and an error text.
 */
#include "explainplan.h"

#include "gridmodel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace tavolo {

namespace {

// Arrays are flattened recursively and joined with ", ", numbers keep up to 15 significant digits
// so 35.5 reads "35.5", and objects or null fall through to toString(), which gives an empty
// string.
QString jsonText(const QJsonValue &value)
{
    if (value.isArray()) {
        QStringList parts;
        for (const QJsonValue &v : value.toArray())
            parts << jsonText(v);
        return parts.join(QLatin1String(", "));
    }
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

// The label is assembled from several keys so a step reads like "Hash Join (Left)" or "Index Scan
// using t_pkey on t x"; an inner join, an empty name or an alias equal to its relation adds
// nothing.
PlanNode postgresNode(const QJsonObject &plan)
{
    PlanNode node;
    node.step = plan.value(QLatin1String("Node Type")).toString();
    const QString join = plan.value(QLatin1String("Join Type")).toString();
    if (!join.isEmpty() && join != QLatin1String("Inner"))
        node.step += QStringLiteral(" (%1)").arg(join);
    const QString index = plan.value(QLatin1String("Index Name")).toString();
    if (!index.isEmpty())
        node.step += QStringLiteral(" using ") + index;
    const QString relation = plan.value(QLatin1String("Relation Name")).toString();
    if (!relation.isEmpty()) {
        node.step += QStringLiteral(" on ") + relation;
        const QString alias = plan.value(QLatin1String("Alias")).toString();
        if (!alias.isEmpty() && alias != relation)
            node.step += QLatin1Char(' ') + alias;
    }
    if (plan.contains(QLatin1String("Total Cost"))) {
        node.cost = jsonText(plan.value(QLatin1String("Startup Cost"))) + QLatin1String("..") +
                    jsonText(plan.value(QLatin1String("Total Cost")));
    }
    if (plan.contains(QLatin1String("Plan Rows")))
        node.rows = jsonText(plan.value(QLatin1String("Plan Rows")));
    // What the columns above do not show; flags that are off say nothing.
    static const QStringList shown = {QStringLiteral("Node Type"),  QStringLiteral("Join Type"),
                                      QStringLiteral("Index Name"), QStringLiteral("Relation Name"),
                                      QStringLiteral("Alias"),      QStringLiteral("Startup Cost"),
                                      QStringLiteral("Total Cost"), QStringLiteral("Plan Rows"),
                                      QStringLiteral("Plans"),      QStringLiteral("Plan Width")};
    // Every key not already shown becomes "Key: value", so a true flag reads "Parallel Aware:
    // true" while a false one is dropped.
    QStringList details;
    for (auto it = plan.constBegin(); it != plan.constEnd(); ++it) {
        if (shown.contains(it.key()) || (it.value().isBool() && !it.value().toBool()))
            continue;
        details << it.key() + QLatin1String(": ") + jsonText(it.value());
    }
    node.details = details.join(QLatin1String("; "));
    // A node without "Plans" gets no children, since a missing value converts to an empty array.
    for (const QJsonValue &child : plan.value(QLatin1String("Plans")).toArray())
        node.children.append(postgresNode(child.toObject()));
    return node;
}

QList<PlanNode> postgresPlan(const GridModel &result, QString *error)
{
    // One row, one column; a long plan may come in several rows of text on some drivers.
    QString json;
    // GridModel rows are 1-based; the pieces are joined with no separator, so text split across
    // rows reassembles exactly.
    for (int row = 1; row <= result.DataRowCnt(); ++row)
        json += result.text(1, row);
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parse);
    // Anything that does not parse to a top-level array is rejected, and the message carries the
    // parser's reason.
    if (!document.isArray()) {
        *error =
            QStringLiteral("The plan is not in the form expected: %1").arg(parse.errorString());
        return {};
    }
    QList<PlanNode> plan;
    // Each element gives one root from its "Plan" object; elements without one are skipped.
    for (const QJsonValue &entry : document.array()) {
        const QJsonObject top = entry.toObject();
        if (top.contains(QLatin1String("Plan")))
            plan.append(postgresNode(top.value(QLatin1String("Plan")).toObject()));
    }
    if (plan.isEmpty())
        *error = QStringLiteral("The database gave no plan.");
    return plan;
}

// Header comparison ignores case and the first match wins; 0 means no column has that name.
int columnNamed(const GridModel &result, const QString &name)
{
    for (int col = 1; col <= result.maxCols(); ++col) {
        if (result.headerText(col).compare(name, Qt::CaseInsensitive) == 0)
            return col;
    }
    return 0;
}

QList<PlanNode> sqlitePlan(const GridModel &result, QString *error)
{
    const int idColumn = columnNamed(result, QStringLiteral("id"));
    const int parentColumn = columnNamed(result, QStringLiteral("parent"));
    const int detailColumn = columnNamed(result, QStringLiteral("detail"));
    if (idColumn == 0 || parentColumn == 0 || detailColumn == 0) {
        *error = QStringLiteral("The plan is not in the form expected: no id, parent and detail.");
        return {};
    }
    // Rows come parents first; each is put under its parent, or at the top when it has none.
    struct Row
    {
        int id;
        int parent;
        PlanNode node;
    };
    QList<Row> rows;
    for (int row = 1; row <= result.DataRowCnt(); ++row) {
        // A parent that is not a number converts to 0, which places the row at the top.
        Row r{result.text(idColumn, row).toInt(), result.text(parentColumn, row).toInt(), {}};
        r.node.step = result.text(detailColumn, row);
        rows.append(r);
    }
    // Built from the last row up, so each child is complete before its parent takes it.
    QHash<int, QList<PlanNode>> children;
    // Trace: rows (2,0,A), (5,2,B), (7,2,C) put C into children[2], then B is prepended before it,
    // then A takes [B, C] and lands in children[0]; prepending while walking backwards keeps
    // siblings in row order.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        Row &r = rows[i];
        // take() removes the entry, so afterwards the hash holds only lists whose parent id
        // matched no row.
        QList<PlanNode> own = children.take(r.id);
        r.node.children = own;
        children[r.parent].prepend(r.node);
    }
    QList<PlanNode> plan;
    for (auto it = children.constBegin(); it != children.constEnd(); ++it)
        plan += it.value(); // parents that are no row: the top (0), normally the only one
    if (plan.isEmpty())
        *error = QStringLiteral("The database gave no plan.");
    return plan;
}

} // namespace

// Only the start of the name counts, ignoring case; any other product gets None, for which
// explainStatement() returns an empty statement.
PlanKind planKind(const QString &dbmsName)
{
    if (dbmsName.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return PlanKind::PostgreSql;
    if (dbmsName.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return PlanKind::Sqlite;
    return PlanKind::None;
}

QString explainStatement(PlanKind kind, const QString &statement)
{
    switch (kind) {
    case PlanKind::PostgreSql:
        return QStringLiteral("EXPLAIN (FORMAT JSON) ") + statement;
    case PlanKind::Sqlite:
        return QStringLiteral("EXPLAIN QUERY PLAN ") + statement;
    case PlanKind::None:
        break;
    }
    return QString();
}

QList<PlanNode> readPlan(PlanKind kind, const GridModel &result, QString *error)
{
    // Cleared first so a successful read leaves the error empty for the caller to test.
    error->clear();
    switch (kind) {
    case PlanKind::PostgreSql:
        return postgresPlan(result, error);
    case PlanKind::Sqlite:
        return sqlitePlan(result, error);
    case PlanKind::None:
        break;
    }
    *error = QStringLiteral("No plan is known for this data source.");
    return {};
}

} // namespace tavolo
