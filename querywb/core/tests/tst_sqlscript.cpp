/*
 * Table-driven checks of the script splitter and the parameter marker scanner. splitScript cuts a
 * script into ScriptStatement pieces at semicolons that lie outside quotes, comments, dollar
 * quotes and routine bodies, and it keeps each piece's text, line and start offset. The dialect
 * decides which quotes and comments count. findParameters scans one statement for markers with the
 * same rules, and positionalText rewrites each marker it found as a bare question mark.
 */
#include "sqlscript.h"

#include <QTest>

using namespace tavolo;

class tst_SqlScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row holds a script and the statement texts expected with the default dialect, trimmed
    // and without their closing semicolons.
    void splits_data();
    void splits();
    void splitsByDialect_data();
    void splitsByDialect();
    void everySemicolonForCriticalCommands();
    void linesAndPlaces();
    void parameterMarkers_data();
    void parameterMarkers();
};

void tst_SqlScript::splits_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");
    // Turns UTF-8 literals into a QStringList so each row can list its statements inline.
    const auto list = [](std::initializer_list<const char *> texts) {
        QStringList out;
        for (const char *t : texts)
            out.append(QString::fromUtf8(t));
        return out;
    };
    QTest::newRow("two") << "SELECT 1; SELECT 2" << list({"SELECT 1", "SELECT 2"});
    QTest::newRow("closing semicolon and blanks") << "SELECT 1;\n\n  " << list({"SELECT 1"});
    QTest::newRow("empty pieces") << ";; SELECT 1;;" << list({"SELECT 1"});
    QTest::newRow("quotes") << "SELECT 'a;b', \"c;d\" FROM t; SELECT 2"
                            << list({"SELECT 'a;b', \"c;d\" FROM t", "SELECT 2"});
    QTest::newRow("doubled quote")
        << "SELECT 'it''s; ok'; SELECT 2" << list({"SELECT 'it''s; ok'", "SELECT 2"});
    // A line comment before a statement and a block comment between two statements are dropped,
    // but a line comment that trails the last statement stays in its text.
    QTest::newRow("comments") << "-- a; b\nSELECT 1; /* x; y */ SELECT 2 -- z;\n"
                              << list({"SELECT 1", "SELECT 2 -- z;"});
    // A piece that holds only a comment gives no statement at all.
    QTest::newRow("only a comment") << "SELECT 1; -- the end" << list({"SELECT 1"});
    QTest::newRow("dollar-quoted body")
        << "CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END; $$ LANGUAGE plpgsql;\n"
           "SELECT f()"
        << list({"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END; $$ LANGUAGE plpgsql",
                 "SELECT f()"});
    // A dollar quote closes only on its own tag, so the $$ and the semicolon inside $body$ do not
    // end it.
    QTest::newRow("tagged dollar quote with $$ inside")
        << "DO $body$ BEGIN PERFORM '$$;'; END $body$; SELECT 2"
        << list({"DO $body$ BEGIN PERFORM '$$;'; END $body$", "SELECT 2"});
    // $ followed by a digit is a parameter, not the start of a dollar quote, so both semicolons
    // split.
    QTest::newRow("parameters are no quotes")
        << "SELECT $1; SELECT $2" << list({"SELECT $1", "SELECT $2"});
    QTest::newRow("a dollar inside a name")
        << "SELECT a$b; SELECT 2" << list({"SELECT a$b", "SELECT 2"});
    // BEGIN in a CREATE TRIGGER opens a body that runs to its matching END. The inner CASE ... END
    // does not close it, so the inner semicolons stay inside.
    QTest::newRow("trigger body with CASE")
        << "CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = 1; INSERT INTO u VALUES "
           "(CASE WHEN 1 THEN 2 END); END; SELECT 1"
        << list({"CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = 1; INSERT INTO u "
                 "VALUES (CASE WHEN 1 THEN 2 END); END",
                 "SELECT 1"});
    // END IF closes the IF and not the procedure body, so the body ends at the bare end that
    // follows.
    QTest::newRow("procedure with END IF")
        << "create procedure p() begin if x then select 1; end if; select 2; end; call p()"
        << list({"create procedure p() begin if x then select 1; end if; select 2; end",
                 "call p()"});
    // A BEGIN outside a CREATE starts no body, so a transaction splits into three statements.
    QTest::newRow("a transaction is no body") << "BEGIN; INSERT INTO t VALUES (1); END;"
                                              << list({"BEGIN", "INSERT INTO t VALUES (1)", "END"});
    QTest::newRow("CASE outside a CREATE")
        << "SELECT CASE WHEN a THEN 1 END FROM t; SELECT 2"
        << list({"SELECT CASE WHEN a THEN 1 END FROM t", "SELECT 2"});
    // With no closing quote, the rest of the script is quoted and becomes one statement.
    QTest::newRow("unclosed quote runs to the end")
        << "SELECT 'a; SELECT 2" << list({"SELECT 'a; SELECT 2"});
}

void tst_SqlScript::splits()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QStringList texts;
    for (const ScriptStatement &s : splitScript(script))
        texts.append(s.text);
    QCOMPARE(texts, statements);
}

// Each database's own quotes and comments, and none of another's.
void tst_SqlScript::splitsByDialect_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<SqlDialect>("dialect");
    QTest::addColumn<QStringList>("statements");
    const auto list = [](std::initializer_list<const char *> texts) {
        QStringList out;
        for (const char *t : texts)
            out.append(QString::fromUtf8(t));
        return out;
    };
    const SqlDialect sqlite = SqlDialect::Sqlite;
    const SqlDialect pg = SqlDialect::PostgreSql;
    const SqlDialect other = SqlDialect::Other;
    QTest::newRow("brackets, SQLite") << "SELECT * FROM [o'p;]; SELECT ']'" << sqlite
                                      << list({"SELECT * FROM [o'p;]", "SELECT ']'"});
    QTest::newRow("brackets are subscripts in PostgreSQL")
        << "SELECT a[']'] FROM t; SELECT 2" << pg << list({"SELECT a[']'] FROM t", "SELECT 2"});
    // Inside brackets, ]] stands for a ] that does not close them, so the name runs to "b]".
    QTest::newRow("a doubled bracket, elsewhere")
        << "SELECT [a]]; b]; SELECT 2" << other << list({"SELECT [a]]; b]", "SELECT 2"});
    QTest::newRow("backticks, SQLite") << "SELECT `o'p;` FROM t; SELECT 'x'" << sqlite
                                       << list({"SELECT `o'p;` FROM t", "SELECT 'x'"});
    QTest::newRow("dollar quote, PostgreSQL")
        << "SELECT $$it's;$$ AS a; SELECT 2" << pg << list({"SELECT $$it's;$$ AS a", "SELECT 2"});
    QTest::newRow("no dollar quotes in SQLite")
        << "SELECT $$; SELECT $$" << sqlite << list({"SELECT $$", "SELECT $$"});
    // In an E'' string a backslash escapes the quote, so \' does not close it. In e'\\\\' the
    // doubled backslash is one escaped backslash, and the quote after it closes the string.
    QTest::newRow("escape string, PostgreSQL")
        << "SELECT E'\\'; x' AS a, e'\\\\'; SELECT 2" << pg
        << list({"SELECT E'\\'; x' AS a, e'\\\\'", "SELECT 2"});
    QTest::newRow("no escape strings in SQLite")
        << "SELECT E'\\'; SELECT 2" << sqlite << list({"SELECT E'\\'", "SELECT 2"});
    // E is an escape prefix only as a word of its own. NAME'\' is a plain string, and the quote
    // after the backslash closes it.
    QTest::newRow("escape prefix ends a name only")
        << "SELECT NAME'\\'; SELECT 2" << pg << list({"SELECT NAME'\\'", "SELECT 2"});
    const char *nested = "SELECT 1 /* a /* b; */ c; */; SELECT 2";
    QTest::newRow("nested comments, PostgreSQL")
        << nested << pg << list({"SELECT 1 /* a /* b; */ c; */", "SELECT 2"});
    QTest::newRow("comments do not nest in SQLite")
        << nested << sqlite << list({"SELECT 1 /* a /* b; */ c", "*/", "SELECT 2"});
    // In SQLite a line comment ends only at \n, so "; SELECT 2" after the \r is still comment
    // text.
    QTest::newRow("a carriage return does not end a comment in SQLite")
        << "SELECT 1 -- a\r; SELECT 2\n; SELECT 3" << sqlite
        << list({"SELECT 1 -- a\r; SELECT 2", "SELECT 3"});
}

void tst_SqlScript::splitsByDialect()
{
    QFETCH(QString, script);
    QFETCH(SqlDialect, dialect);
    QFETCH(QStringList, statements);
    QStringList texts;
    for (const ScriptStatement &s : splitScript(script, dialect))
        texts.append(s.text);
    QCOMPARE(texts, statements);
}

// With bodies off, the trigger splits at its first semicolon, and its END becomes the second
// piece.
void tst_SqlScript::everySemicolonForCriticalCommands()
{
    // Without bodies, a command inside a trigger is a statement of its own, and comments are
    // blanks. A dollar-quoted body stays whole: the check reads into it on its own.
    const QList<ScriptStatement> pieces =
        splitScript(QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t BEGIN DROP TABLE x; END; "
                                   "DO $$ BEGIN; DROP TABLE y; END $$; /* c */ DELETE FROM t"),
                    SqlDialect::PostgreSql, false);
    QCOMPARE(pieces.size(), 4);
    QCOMPARE(pieces.at(0).text,
             QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t BEGIN DROP TABLE x"));
    QCOMPARE(pieces.at(2).text, QStringLiteral("DO $$ BEGIN; DROP TABLE y; END $$"));
    // code is the statement with its comments blanked, so trimming it leaves the DELETE alone.
    QCOMPARE(pieces.at(3).code.trimmed(), QStringLiteral("DELETE FROM t"));
}

void tst_SqlScript::linesAndPlaces()
{
    const QString script = QStringLiteral("SELECT 1;\nSELECT\n  2;\n\n-- note\nSELECT 3");
    const QList<ScriptStatement> s = splitScript(script);
    QCOMPARE(s.size(), 3);
    QCOMPARE(s.at(0).line, 1);
    QCOMPARE(s.at(1).line, 2);
    QCOMPARE(s.at(2).line, 6);
    QCOMPARE(s.at(1).firstLine(), QStringLiteral("SELECT"));
    for (const ScriptStatement &statement : s)
        QVERIFY(script.mid(statement.start).startsWith(statement.text));
}

// names lists each marker in order. Bare question marks are numbered as ?1, ?2 and so on, and a
// name used twice is listed twice.
void tst_SqlScript::parameterMarkers_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("names");      // joined by spaces
    QTest::addColumn<QString>("positional"); // the text sent to the driver
    QTest::addColumn<SqlDialect>("dialect");
    QTest::newRow("question marks")
        << "SELECT * FROM t WHERE a = ? AND b IN (?, ?)"
        << "?1 ?2 ?3"
        << "SELECT * FROM t WHERE a = ? AND b IN (?, ?)" << SqlDialect::Other;
    QTest::newRow("named, one used twice")
        << "SELECT * FROM t WHERE a = :id OR b = :id AND c=:_x1"
        << ":id :id :_x1"
        << "SELECT * FROM t WHERE a = ? OR b = ? AND c=?" << SqlDialect::Other;
    // Here the bare ? comes third and gets ?3, and ?01 is read as ?1.
    QTest::newRow("numbered") << "SELECT ?2, ?1, ?, ?01"
                              << "?2 ?1 ?3 ?1"
                              << "SELECT ?, ?, ?, ?" << SqlDialect::Other;
    // a::int and x :: text are casts, [1:n] is a slice and := is an assignment, so :d is the only
    // marker.
    QTest::newRow("casts, slices and assignments are not markers")
        << "SELECT a::int, b[1:n], x :: text, t.c:=1 FROM t WHERE d = :d"
        << ":d"
        << "SELECT a::int, b[1:n], x :: text, t.c:=1 FROM t WHERE d = ?" << SqlDialect::Other;
    QTest::newRow("quotes and comments hide them")
        << "SELECT ':a ?', \"?b\", 'it''s ?' -- :c ?\n/* ? :d */ FROM t WHERE e = :e"
        << ":e"
        << "SELECT ':a ?', \"?b\", 'it''s ?' -- :c ?\n/* ? :d */ FROM t WHERE e = ?"
        << SqlDialect::Other;
    QTest::newRow("dollar quotes hide them")
        << "SELECT $$ :a ? $$, $f$ :b $f$, $1 + :c"
        << ":c"
        << "SELECT $$ :a ? $$, $f$ :b $f$, $1 + ?" << SqlDialect::Other;
    QTest::newRow("none") << "SELECT 1"
                          << ""
                          << "SELECT 1" << SqlDialect::Other;
    QTest::newRow("brackets and backticks hide them (SQLite)")
        << "SELECT [?a], `:b;`, [x:y] FROM t WHERE c = :c"
        << ":c"
        << "SELECT [?a], `:b;`, [x:y] FROM t WHERE c = ?" << SqlDialect::Sqlite;
    QTest::newRow("escape strings and dollar quotes hide them (PostgreSQL)")
        << "SELECT E'\\' ?', $q$ :a $q$ FROM t WHERE c = :c"
        << ":c"
        << "SELECT E'\\' ?', $q$ :a $q$ FROM t WHERE c = ?" << SqlDialect::PostgreSql;
    // In PostgreSQL a bracket is not a quote, so the ? inside it is a marker.
    QTest::newRow("brackets are subscripts in PostgreSQL")
        << "SELECT a[?] FROM t"
        << "?1"
        << "SELECT a[?] FROM t" << SqlDialect::PostgreSql;
}

void tst_SqlScript::parameterMarkers()
{
    QFETCH(QString, statement);
    QFETCH(QString, names);
    QFETCH(QString, positional);
    QFETCH(SqlDialect, dialect);
    const QList<ParameterMarker> markers = findParameters(statement, dialect);
    QStringList found;
    for (const ParameterMarker &m : markers) {
        found << m.name;
        // For a bare ? the name is made up and is not in the text, so only the first character is
        // checked. A named marker's span must equal its name, and ?01 passes through the same
        // first branch.
        QVERIFY(statement.at(m.start) == u'?' || statement.mid(m.start, m.length) == m.name);
    }
    QCOMPARE(found.join(u' '), names);
    QCOMPARE(positionalText(statement, markers), positional);
}

QTEST_APPLESS_MAIN(tst_SqlScript)
#include "tst_sqlscript.moc"
