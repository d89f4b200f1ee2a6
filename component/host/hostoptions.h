#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/** One --set, --call or --get, in the order given. */
struct HostStep
{
    enum class Kind { Set, Call, Get };
    Kind kind = Kind::Get;
    QString name;
    /** The text after "=" of --set. */
    QString value;
    /** The arguments of --call, unquoted. */
    QStringList arguments;
};

/** One --on EVENT:PARAM=VALUE. */
struct HostAnswer
{
    QString event;
    /** A parameter name, or its 1-based position. */
    QString parameter;
    QString value;
};

/** The command line of halvera-host. */
class HostOptions
{
public:
    /** Reads @p arguments (without the program name). @return false with errorString() set. */
    bool parse(const QStringList &arguments);
    QString errorString() const { return m_errorString; }

    /**
     * Splits "Name(arg, \"a, b\", ...)" into the name and its arguments. Arguments are
     * separated by commas; a double-quoted argument may hold commas and \" or \\ escapes.
     * "Name" and "Name()" have no arguments.
     */
    static bool parseCall(const QString &text, QString *name, QStringList *arguments,
                          QString *error);
    static QString usage();

    bool help = false;
    bool list = false;
    bool events = false;
    QString progId;
    QString scriptFile;
    QList<HostStep> steps;
    QList<HostAnswer> answers;

private:
    bool fail(const QString &message);

    QString m_errorString;
};
