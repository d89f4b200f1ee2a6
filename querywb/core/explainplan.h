#pragma once

#include <QList>
#include <QString>

namespace tavolo {

class GridModel;

/** How a database shows the plan of a statement; None where no way is known. */
enum class PlanKind { None, PostgreSql, Sqlite };

/** From the database product's name (SQL_DBMS_NAME). */
PlanKind planKind(const QString &dbmsName);

/** The statement that asks for the plan of @p statement: PostgreSQL's EXPLAIN in JSON,
 *  SQLite's EXPLAIN QUERY PLAN. Empty for PlanKind::None. */
QString explainStatement(PlanKind kind, const QString &statement);

/** One step of a plan. */
struct PlanNode
{
    QString step;    ///< what the step does ("Seq Scan on t", "SCAN t")
    QString cost;    ///< the planner's estimate, "startup..total"; empty where none is given
    QString rows;    ///< rows the planner expects; empty where none is given
    QString details; ///< conditions, keys and the like, "Name: value; …"
    QList<PlanNode> children;
};

/**
 * The plan from the rows the explain statement gave (loaded into @p result): PostgreSQL's one
 * JSON text, or SQLite's rows of id, parent and detail. Empty, with @p error saying why, when the
 * rows are not a plan.
 */
QList<PlanNode> readPlan(PlanKind kind, const GridModel &result, QString *error);

} // namespace tavolo
