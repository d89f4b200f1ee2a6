/*
 * Checks needsConfirmation, which scans SQL text statement by statement. It reports whether a
 * statement holds a critical command marked to confirm, and names the matched command through an
 * out parameter. It also checks that loadCriticalCommands leaves the four default commands in the
 * settings even when they cannot be saved. Matching is case-insensitive and works on whole words,
 * which blanks, line breaks or comments may separate. Text inside comments, strings and the quoted
 * forms of several databases is skipped. Dollar-quoted bodies, WITH clauses and EXPLAIN prefixes
 * are still searched.
 */
#include "criticalcommands.h"
#include "tavolosettings.h"

#include "kvnsmallfs.h"

#include <QFile>
#include <QTest>

using namespace tavolo;

class tst_CriticalCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultTable_data();
    void defaultTable();
    void confirmFalseAndEmptyCommands();
    void hiddenBehindQuotes_data();
    void hiddenBehindQuotes();
    void defaultsWhenSettingsCannotBeWritten_data();
    void defaultsWhenSettingsCannotBeWritten();
};

namespace {

// The default command list used by most rows, each marked to confirm. The settings test expects
// these same four in the same order.
QList<CriticalCommand> defaults()
{
    return {{QStringLiteral("DELETE"), true},
            {QStringLiteral("UPDATE"), true},
            {QStringLiteral("ALTER TABLE"), true},
            {QStringLiteral("DROP TABLE"), true}};
}

} // namespace

void tst_CriticalCommands::defaultTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command"); // empty: runs without asking

    // An empty command means no confirmation is expected; none stands for every row that must run
    // without asking.
    const QString none;
    const QString del = QStringLiteral("DELETE");
    const QString drop = QStringLiteral("DROP TABLE");

    QTest::newRow("plain select") << QStringLiteral("SELECT * FROM t") << none;
    QTest::newRow("delete, lower case") << QStringLiteral("delete from t") << del;
    QTest::newRow("leading blanks and line breaks")
        << QStringLiteral("  \r\n\t DELETE FROM t") << del;
    QTest::newRow("update") << QStringLiteral("Update t SET a = 1") << QStringLiteral("UPDATE");
    QTest::newRow("alter table") << QStringLiteral("alter table t add c int")
                                 << QStringLiteral("ALTER TABLE");
    QTest::newRow("second statement drops") << QStringLiteral("SELECT 1; DROP TABLE t") << drop;
    QTest::newRow("select then delete on the next line")
        << QStringLiteral("SELECT * FROM t;\r\nDELETE FROM t") << del;
    QTest::newRow("blanks between the words") << QStringLiteral("drop   table x") << drop;
    QTest::newRow("line break between the words") << QStringLiteral("DROP\r\nTABLE x") << drop;
    QTest::newRow("comment between the words") << QStringLiteral("DROP /* t */ TABLE x") << drop;
    // Command words must stand apart. Run together, followed by more word characters, or with a
    // different second word, nothing matches.
    QTest::newRow("words run together") << QStringLiteral("DROPTABLE x") << none;
    QTest::newRow("drop without table") << QStringLiteral("DROP VIEW v") << none;
    QTest::newRow("longer word") << QStringLiteral("DELETED_ROWS_REPORT") << none;
    QTest::newRow("longer word in a select list") << QStringLiteral("UPDATES FROM log") << none;
    // The end of a command word may be the end of the text, a semicolon, a parenthesis or a
    // comment, not only a blank.
    QTest::newRow("command alone") << QStringLiteral("DELETE") << del;
    QTest::newRow("command before a semicolon") << QStringLiteral("DELETE;") << del;
    QTest::newRow("command before a parenthesis") << QStringLiteral("DELETE(x)") << del;
    QTest::newRow("line comment before") << QStringLiteral("-- clean up\nDELETE FROM t") << del;
    QTest::newRow("block comments before")
        << QStringLiteral("/* a */ /* b\r\n c */DELETE FROM t") << del;
    QTest::newRow("comment right after the command")
        << QStringLiteral("DELETE/* all */FROM t") << del;
    QTest::newRow("delete only in a line comment")
        << QStringLiteral("SELECT 1 -- ; DELETE FROM t") << none;
    QTest::newRow("delete only in a block comment")
        << QStringLiteral("SELECT 1 /* ; DELETE FROM t */") << none;
    QTest::newRow("delete inside a string")
        << QStringLiteral("SELECT 'a; DELETE FROM t' FROM x") << none;
    QTest::newRow("delete inside a string with doubled quotes")
        << QStringLiteral("SELECT 'it''s; DELETE FROM t' FROM x") << none;
    QTest::newRow("delete inside a quoted name")
        << QStringLiteral("SELECT \"a; DELETE\" FROM x") << none;
    QTest::newRow("delete after a string closes")
        << QStringLiteral("SELECT 'it''s'; DELETE FROM t") << del;
    QTest::newRow("comment marks inside a string")
        << QStringLiteral("SELECT '--', '/*'; DELETE FROM t") << del;
    // An unclosed string runs to the end of the text, so a command after its quote is never seen.
    QTest::newRow("unclosed string swallows the rest")
        << QStringLiteral("SELECT 'a; DELETE FROM t") << none;
    QTest::newRow("empty statements") << QStringLiteral(";;  ; ") << none;
    QTest::newRow("empty text") << QString() << none;
    // ñ counts as a word character, so DELETE here is only the start of a longer word.
    QTest::newRow("non-ASCII letter continues the word")
        << QStringLiteral("DELETEñ FROM t") << none;
}

void tst_CriticalCommands::defaultTable()
{
    QFETCH(QString, text);
    QFETCH(QString, command);

    // Seeded with a value no match would give, so a row that expects a command proves the out
    // parameter was written.
    QString matched = QStringLiteral("untouched");
    QCOMPARE(needsConfirmation(text, defaults(), &matched), !command.isEmpty());
    if (!command.isEmpty())
        QCOMPARE(matched, command);
}

void tst_CriticalCommands::confirmFalseAndEmptyCommands()
{
    const QString text = QStringLiteral("DELETE FROM t; DROP TABLE t");
    // Commands marked not to confirm never trigger, even when they match, and an empty command
    // list asks nothing.
    QVERIFY(!needsConfirmation(
        text, {{QStringLiteral("DELETE"), false}, {QStringLiteral("DROP TABLE"), false}}));
    QVERIFY(!needsConfirmation(text, {}));
    // An empty command must not stand for every statement.
    QVERIFY(!needsConfirmation(QStringLiteral("SELECT 1"), {{QStringLiteral("  "), true}}));

    // A command kept with blanks around it in the settings still matches, and is reported trimmed.
    QString matched;
    QVERIFY(needsConfirmation(
        text, {{QStringLiteral("DELETE"), false}, {QStringLiteral(" drop  table "), true}},
        &matched));
    // The command is reported trimmed, with its inner blanks kept exactly as written.
    QCOMPARE(matched, QStringLiteral("drop  table"));

    // The first statement that matches decides, whatever the order of the commands.
    QVERIFY(needsConfirmation(
        text, {{QStringLiteral("DROP TABLE"), true}, {QStringLiteral("DELETE"), true}}, &matched));
    // DELETE sits in the first statement and DROP TABLE in the second. Statements are walked
    // first, with every command tried on each, so DELETE wins whatever the list order.
    QCOMPARE(matched, QStringLiteral("DELETE"));
}

// Statements that one database's quotes would hide from a reader that does not know them: each
// must be confirmed, on any database.
void tst_CriticalCommands::hiddenBehindQuotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command");

    const QString del = QStringLiteral("DELETE");
    // Appended to each row: a DELETE in its own statement, then a SELECT with a string. So every
    // row built on it must report DELETE.
    const QString then = QStringLiteral("; DELETE FROM victim WHERE id = 3; SELECT 'x'");
    QTest::newRow("bracketed name with a quote (SQLite)")
        << QStringLiteral("SELECT * FROM [o'p]") + then << del;
    QTest::newRow("backticked name with a quote (SQLite)")
        << QStringLiteral("SELECT * FROM `o'p`") + then << del;
    QTest::newRow("doubled bracket in a name") << QStringLiteral("SELECT [a]]'b]") + then << del;
    QTest::newRow("dollar quote with a quote (PostgreSQL)")
        << QStringLiteral("SELECT $$it's$$ AS a") + then << del;
    QTest::newRow("tagged dollar quote") << QStringLiteral("SELECT $q$it's$q$ AS a") + then << del;
    // In the SQL this reads E'\''. The string closes where expected only if the backslash escapes
    // the quote after it, and the DELETE that follows must still be reported.
    QTest::newRow("escape string (PostgreSQL)")
        << QStringLiteral("SELECT E'\\'' AS a") + then << del;
    QTest::newRow("escape string in lower case")
        << QStringLiteral("SELECT e'\\'' AS a") + then << del;
    QTest::newRow("backslash in a plain string (standard_conforming_strings off)")
        << QStringLiteral("SELECT '\\''; DELETE FROM victim WHERE id = 3; SELECT ''") << del;
    // Whether block comments nest changes where this comment ends and whether the lone quote opens
    // a string. Either way DELETE must be reported.
    QTest::newRow("nested block comment (PostgreSQL)")
        << QStringLiteral("SELECT 1 /* /* */ ' */; DELETE FROM victim WHERE id = 3; SELECT 'a'")
        << del;
    QTest::newRow("block comments that do not nest (SQLite)")
        << QStringLiteral("SELECT 1 /* /* */; DELETE FROM victim WHERE id = 3; /* */ */") << del;
    QTest::newRow("line comment up to a carriage return (PostgreSQL)")
        << QStringLiteral("SELECT 1 -- '\r; DELETE FROM victim WHERE id = 3; SELECT 'x'") << del;
    // Commands inside a dollar-quoted body count, whether the body is tagged or not, and bodies
    // nested in bodies are searched as well.
    QTest::newRow("function body")
        << QStringLiteral("CREATE FUNCTION f() RETURNS void AS $$ BEGIN DELETE FROM victim WHERE "
                          "id = 3; END $$ LANGUAGE plpgsql")
        << del;
    QTest::newRow("DO block with a tag")
        << QStringLiteral("DO $body$ BEGIN IF true THEN UPDATE victim SET id = 0; END IF; "
                          "END $body$")
        << QStringLiteral("UPDATE");
    QTest::newRow("body within a body")
        << QStringLiteral("SELECT $a$ $b$ drop /* x */ table victim $b$ $a$")
        << QStringLiteral("DROP TABLE");
    QTest::newRow("unclosed dollar quote")
        << QStringLiteral("SELECT $$ x; DELETE FROM victim") << del;
    // Matching is not limited to a statement's first word. A DELETE or UPDATE after a WITH clause,
    // inside one, or under EXPLAIN ANALYZE still counts.
    QTest::newRow("after a WITH clause")
        << QStringLiteral("WITH x AS (SELECT 1) DELETE FROM victim WHERE id = 3") << del;
    QTest::newRow("inside a WITH clause")
        << QStringLiteral("with d as (delete from victim returning id) select * from d") << del;
    QTest::newRow("under EXPLAIN ANALYZE")
        << QStringLiteral("EXPLAIN ANALYZE UPDATE victim SET id = 0") << QStringLiteral("UPDATE");
    // Only a command word outside quotes counts. 'DELETE' as a string, inside a WITH clause or a
    // body, is no match, and the out parameter stays empty.
    QTest::newRow("a WITH clause that only reads")
        << QStringLiteral("WITH x AS (SELECT 'DELETE' AS deleted) SELECT * FROM x") << QString();
    QTest::newRow("a word in a quote inside a body is no command")
        << QStringLiteral("DO $$ BEGIN RAISE NOTICE 'DELETE'; END $$") << QString();
}

void tst_CriticalCommands::hiddenBehindQuotes()
{
    QFETCH(QString, text);
    QFETCH(QString, command);
    QString matched;
    QCOMPARE(needsConfirmation(text, defaults(), &matched), !command.isEmpty());
    // matched starts empty, so rows expecting no command also check that it was left empty.
    QCOMPARE(matched, command);
}

void tst_CriticalCommands::defaultsWhenSettingsCannotBeWritten_data()
{
    QTest::addColumn<QByteArray>("before"); // TAVOLO.INI before the disk fills; none when null
    QTest::newRow("no settings file") << QByteArray();
    // A settings file that lists zero commands must still end with the defaults in the session.
    QTest::newRow("no critical commands") << QByteArray("[Comandos]\r\nncomandos=0\r\n");
}

// A full disk keeps the defaults out of the file, not out of the session.
void tst_CriticalCommands::defaultsWhenSettingsCannotBeWritten()
{
    QFETCH(QByteArray, before);
    // The INI is written under fs.path before fs.fill is called. Any attempt to save the defaults
    // then meets a full disk.
    KVN_REQUIRE_SMALL_FS(fs);
    const QString ini = fs.path(QStringLiteral("home/TAVOLO.INI"));
    if (!before.isNull()) {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    }
    // The old TAVOLO_HOME is saved and put back right after loading, so later tests read their own
    // settings folder.
    const QByteArray home = qgetenv("TAVOLO_HOME");
    qputenv("TAVOLO_HOME", QFile::encodeName(fs.path(QStringLiteral("home"))));
    QVERIFY(fs.fill());

    Settings s;
    loadCriticalCommands(s);
    qputenv("TAVOLO_HOME", home);
    QStringList commands;
    // Each command becomes its text plus ,1 or ,0, so order, wording and confirm flag are compared
    // in one list.
    for (const CriticalCommand &c : std::as_const(s.CriticalCommands))
        commands << c.Command + (c.Confirm ? QStringLiteral(",1") : QStringLiteral(",0"));
    QCOMPARE(commands,
             (QStringList{QStringLiteral("DELETE,1"), QStringLiteral("UPDATE,1"),
                          QStringLiteral("ALTER TABLE,1"), QStringLiteral("DROP TABLE,1")}));
    // The loaded list must also drive needsConfirmation, not just look right.
    QVERIFY(
        needsConfirmation(QStringLiteral("DELETE FROM victim WHERE id = 99"), s.CriticalCommands));
}

QTEST_GUILESS_MAIN(tst_CriticalCommands)
#include "tst_criticalcommands.moc"
