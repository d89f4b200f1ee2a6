#pragma once

// Access database files, reached through a read-only SQLite copy that the helper program
// tavolo-mdbmirror makes with libmdb. Never included by a public header.

#include "dberror.h"

#include <QString>

#include <functional>

namespace DbAccess {

class MdbMirror
{
public:
    enum class Generation { Unknown, Jet3, Jet4, Ace };
    // Told a rising percentage while a mirror is being made.
    using ProgressFunction = std::function<void(int percent)>;

    // The Access file a "Provider=Microsoft.Jet.OLEDB...;Data Source=path" string names, when
    // that file exists and is not itself a SQLite database (those open directly). Keys are read
    // without regard to case. Empty for every other string.
    static QString accessFile(const QString &connectionString);

    // The file's generation as its header tells it; Unknown when it is no Access file.
    static Generation generation(const QString &accessFile);

    // The database password to try on an Access file: the connection string's
    // "Jet OLEDB:Database Password", else its PWD, else password (what was given to Open).
    static QString databasePassword(const QString &connectionString, const QString &password);

    // The mirror of accessFile, built or rebuilt first when it is missing or older than the
    // file (size or modification time differ). A file with a database password is refused,
    // mirror or not, unless password is that password. The mirror is built by the helper
    // program, waited for in the calling thread, which progress is called on; the helper is
    // stopped when it reports no progress for 60 s (HALVERA_MDB_MIRROR_TIMEOUT, in seconds,
    // changes that). A build first removes the partial copies that builds which never ended
    // (their program killed) left in the cache; one still being written, by any process, is
    // locked and stays. On failure an empty string and error is set; its text names the file,
    // says why (with the system's reason where a call of the system failed) and never holds the
    // password; no partial copy is left.
    static QString mirrorFor(const QString &accessFile, const QString &password, DbError *error,
                             const ProgressFunction &progress = {});

    // Where the mirror of accessFile lives: the user's cache folder, named by a hash of the
    // file's absolute path.
    static QString mirrorPath(const QString &accessFile);

    // The ODBC connection string that opens a mirror read-only through the SQLite3 driver.
    static QString connectionString(const QString &mirrorPath);

    // A statement error on the mirror of accessFile, told in terms of the Access file: a write
    // becomes a ReadOnly error saying that the file is open read-only.
    static DbError statementError(const DbError &error, const QString &accessFile);

    // The table that records which source a mirror was made from. Its name starts with "MSys",
    // so it is filtered out with Access's own system tables.
    static QString sourceTableName();
};

} // namespace DbAccess
