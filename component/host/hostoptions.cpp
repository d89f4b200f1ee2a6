/*
 * Parses halvera-host's arguments into flags, a programmatic identifier, ordered steps and event
 * answers. An option that takes a value accepts it either joined with '=' or as the next argument.
 * parse() dispatches on the option name, splits the --set, --on and --call values into their
 * parts, and stops at the first error, which it records through fail(). parseCall() is a small
 * scanner for a member name followed by comma-separated, optionally quoted arguments.
 */
#include "hostoptions.h"

namespace {

bool takesValue(const QString &option)
{
    static const QStringList options = {
        QStringLiteral("--set"), QStringLiteral("--call"),   QStringLiteral("--get"),
        QStringLiteral("--on"),  QStringLiteral("--script"),
    };
    return options.contains(option);
}

} // namespace

bool HostOptions::fail(const QString &message)
{
    m_errorString = message;
    return false;
}

bool HostOptions::parse(const QStringList &arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        QString option = arguments.at(i);
        QString value;
        const qsizetype equals = option.indexOf(u'=');
        // The option is split only at its first '=', so "--set=A=B" yields option "--set" with
        // value "A=B". "--events=x" is not split and is later rejected as an unknown option.
        if (option.startsWith(QLatin1String("--")) && equals > 0 &&
            takesValue(option.left(equals))) {
            value = option.mid(equals + 1);
            option.truncate(equals);
        } else if (takesValue(option)) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("%1 needs a value").arg(option));
            // The next argument is taken as the value even when it starts with "--".
            value = arguments.at(++i);
        }

        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            help = true;
        } else if (option == QLatin1String("--list")) {
            list = true;
        } else if (option == QLatin1String("--events")) {
            events = true;
        } else if (option == QLatin1String("--script")) {
            // "--script=" leaves scriptFile empty, which Host treats as no script.
            scriptFile = value;
        } else if (option == QLatin1String("--set")) {
            const qsizetype at = value.indexOf(u'=');
            // Rejects both a missing '=' (index -1) and an empty name such as "=5". In "Caption=
            // Hi " the name is trimmed to "Caption", while the value " Hi " keeps its spaces.
            if (at <= 0)
                return fail(QStringLiteral("--set wants NAME=VALUE, not \"%1\"").arg(value));
            steps.append({HostStep::Kind::Set, value.left(at).trimmed(), value.mid(at + 1), {}});
        } else if (option == QLatin1String("--get")) {
            if (value.trimmed().isEmpty())
                return fail(QStringLiteral("--get wants a name"));
            steps.append({HostStep::Kind::Get, value.trimmed(), {}, {}});
        } else if (option == QLatin1String("--call")) {
            HostStep step;
            step.kind = HostStep::Kind::Call;
            QString error;
            if (!parseCall(value, &step.name, &step.arguments, &error))
                return fail(error);
            steps.append(step);
        } else if (option == QLatin1String("--on")) {
            const qsizetype colon = value.indexOf(u':');
            // For "Click:Cancel=True", colon is 5 and at is 12, giving event "Click", parameter
            // "Cancel" and value "True". Searching for '=' after the colon lets the value itself
            // contain ':' or '='.
            const qsizetype at = value.indexOf(u'=', colon + 1);
            // Rejects a missing or leading colon, a missing '=', and an empty parameter such as
            // "Click:=1".
            if (colon <= 0 || at <= colon + 1)
                return fail(QStringLiteral("--on wants EVENT:PARAM=VALUE, not \"%1\"").arg(value));
            answers.append({value.left(colon).trimmed(),
                            value.mid(colon + 1, at - colon - 1).trimmed(), value.mid(at + 1)});
        } else if (option.startsWith(u'-')) {
            return fail(QStringLiteral("unknown option %1").arg(option));
        } else if (progId.isEmpty()) {
            progId = option;
        } else {
            return fail(QStringLiteral("unexpected argument \"%1\" after %2").arg(option, progId));
        }
    }
    // A programmatic identifier is required unless the run only prints help or the list.
    if (!help && !list && progId.isEmpty())
        return fail(QStringLiteral("no programmatic identifier given"));
    return true;
}

bool HostOptions::parseCall(const QString &text, QString *name, QStringList *arguments,
                            QString *error)
{
    arguments->clear();
    // Only the first '(' separates the name, so "F((1))" gives the argument "(1)".
    const qsizetype open = text.indexOf(u'(');
    *name = (open < 0 ? text : text.left(open)).trimmed();
    if (name->isEmpty()) {
        *error = QStringLiteral("--call wants a member name, not \"%1\"").arg(text);
        return false;
    }
    if (open < 0)
        return true;
    const QString rest = text.mid(open + 1);
    // The closing parenthesis must be the last non-space character, so "Add(1, 2" fails.
    if (!rest.trimmed().endsWith(u')')) {
        *error = QStringLiteral("missing \")\" in \"%1\"").arg(text);
        return false;
    }
    const QString list = rest.trimmed().chopped(1);
    // "Name()" and "Name(  )" both give no arguments.
    if (list.trimmed().isEmpty())
        return true;

    const auto bad = [&](const QString &why) {
        *error = QStringLiteral("%1 in the arguments of \"%2\"").arg(why, text);
        return false;
    };
    qsizetype i = 0;
    const qsizetype n = list.size();
    // Each pass reads one argument and then skips the comma after it. A trailing comma gives a
    // final empty argument, so "F(1,)" yields "1" and "".
    for (;;) {
        while (i < n && list.at(i).isSpace())
            ++i;
        QString argument;
        if (i < n && list.at(i) == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = list.at(i++);
                // A backslash escapes only a quote or another backslash; in any other place it
                // stays as a literal character.
                if (c == u'\\' && i < n && (list.at(i) == u'"' || list.at(i) == u'\\')) {
                    argument += list.at(i++);
                } else if (c == u'"') {
                    closed = true;
                    break;
                } else {
                    argument += c;
                }
            }
            if (!closed)
                return bad(QStringLiteral("unterminated quote"));
            while (i < n && list.at(i).isSpace())
                ++i;
            // After a closing quote, only spaces and then a comma or the end may follow.
            if (i < n && list.at(i) != u',')
                return bad(QStringLiteral("text after a closing quote"));
        } else {
            const qsizetype comma = list.indexOf(u',', i);
            const qsizetype end = comma < 0 ? n : comma;
            // Unquoted text runs up to the next comma and is trimmed, so "F(1,,2)" yields "1", ""
            // and "2".
            argument = list.mid(i, end - i).trimmed();
            i = end;
        }
        arguments->append(argument);
        if (i >= n)
            break;
        ++i; // the comma
    }
    return true;
}

QString HostOptions::usage()
{
    return QStringLiteral(
        "Usage: halvera-host --list\n"
        "       halvera-host PROGID [--set NAME=VALUE]... [--call MEMBER[(ARGS)]]...\n"
        "                    [--get NAME]... [--events] [--on EVENT:PARAM=VALUE]...\n"
        "                    [--script FILE]\n"
        "\n"
        "Creates the component PROGID and applies --set, --call and --get in the order given.\n"
        "A step that fails, or whose member raises an error, ends the run with exit code 1.\n"
        "  --list            print every creatable identifier and its library\n"
        "  --set NAME=VALUE  set a property\n"
        "  --call MEMBER(A,B)  call a member; quote arguments holding commas: \"a, b\"\n"
        "  --get NAME        print a property, or the result of a member without arguments\n"
        "  --events          print every event of the component as it fires\n"
        "  --on EVENT:PARAM=VALUE  answer a by-reference parameter (name or 1-based position)\n"
        "                    of EVENT with VALUE\n"
        "  --script FILE     run the UI script FILE on the component's windows\n");
}
