/*
 * Lists the data sources and drivers the ODBC driver manager reports, and reads and writes user
 * data sources through the ODBC installer's odbc.ini profile calls. listNames opens a short-lived
 * ODBC 3 environment through Environment and walks SQLDataSources or SQLDrivers from the first
 * entry until a call fails. The profile functions run inside a UserConfigMode, which switches the
 * installer to user-DSN mode and restores the earlier mode when the scope ends. profileKeys splits
 * the NUL-separated answers of SQLGetPrivateProfileString into names, and installerError turns the
 * first queued installer error into text.
 */
#include "odbcsources.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <vector>

namespace tavolo::OdbcSources {

namespace {

// Size in characters of every name and value buffer in this file; one character is always left for
// the terminating NUL.
constexpr SQLSMALLINT BufferChars = 1024;

// The length is clamped into 0..1023 and the bytes are read as UTF-8: a reported 1500 reads 1023
// bytes, and a negative length gives an empty string.
QString fromOdbc(const SQLCHAR *text, SQLSMALLINT length)
{
    // A length beyond the buffer means the text was cut to the buffer.
    const int n = qBound(0, int(length), int(BufferChars) - 1);
    return QString::fromUtf8(reinterpret_cast<const char *>(text), n);
}

// The environment is only used for the listing and released with it.
class Environment
{
public:
    // If allocation fails the handle is set back to null, which listNames checks so that it
    // returns an empty list. The ODBC 3 version attribute is set before any listing call, because
    // the driver manager needs it before other calls on the environment.
    Environment()
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
            m_env = SQL_NULL_HENV;
            return;
        }
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    // Only a handle that was actually allocated is freed.
    ~Environment()
    {
        if (m_env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;
    SQLHENV handle() const { return m_env; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
};

// Sets the configuration mode for one write and puts the old one back.
class UserConfigMode
{
public:
    // If the current mode cannot be read, ODBC_BOTH_DSN is taken as the mode to restore. User mode
    // makes later profile reads and writes go to the user's odbc.ini.
    UserConfigMode()
    {
        if (!SQLGetConfigMode(&m_old))
            m_old = ODBC_BOTH_DSN;
        SQLSetConfigMode(ODBC_USER_DSN);
    }
    ~UserConfigMode() { SQLSetConfigMode(m_old); }
    UserConfigMode(const UserConfigMode &) = delete;
    UserConfigMode &operator=(const UserConfigMode &) = delete;

private:
    UWORD m_old = ODBC_BOTH_DSN;
};

// Only record 1, the first queued installer error, is read, and SQL_NO_DATA gives a fixed text.
// The buffer is zero-filled, so fromUtf8 stops at the message's NUL.
QString installerError()
{
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    WORD length = 0;
    if (SQLInstallerError(1, &code, message, sizeof message - 1, &length) == SQL_NO_DATA)
        return QStringLiteral("the ODBC installer gave no reason");
    return QString::fromUtf8(message);
}

// An empty section asks for the section names, which are the data-source names themselves.
QStringList profileKeys(const QByteArray &section)
{
    // With no key the installer returns the section's key names, and with no section the
    // section names, each ended by a NUL.
    std::vector<char> buffer(16384, '\0');
    // n is the number of characters the call placed in the buffer; one byte of the buffer is held
    // back.
    const int n =
        SQLGetPrivateProfileString(section.isEmpty() ? nullptr : section.constData(), nullptr, "",
                                   buffer.data(), int(buffer.size()) - 1, "odbc.ini");
    QStringList keys;
    int start = 0;
    // Each NUL ends a name, and empty runs such as a closing double NUL are skipped: "A\0B\0\0"
    // with n=5 gives ["A","B"].
    for (int i = 0; i < n; ++i) {
        if (buffer[size_t(i)] == '\0') {
            if (i > start)
                keys.append(QString::fromUtf8(buffer.data() + start, i - start));
            start = i + 1;
        }
    }
    // Text after the last NUL, with no terminator of its own, still becomes a name.
    if (start < n)
        keys.append(QString::fromUtf8(buffer.data() + start, n - start));
    return keys;
}

} // namespace

namespace {

// Walks one of the driver manager's name lists (data sources or drivers) from first to last.
template <typename Fetch>
QStringList listNames(Fetch fetch)
{
    // The lambda passed in as fetch calls SQLDataSources or SQLDrivers. After the first call the
    // direction is always SQL_FETCH_NEXT. The loop stops at the first call that does not succeed,
    // the closing SQL_NO_DATA included. SQL_SUCCESS_WITH_INFO, for a cut name, still counts as
    // success. The second buffer is filled but never read, and names that are blank after trimming
    // are dropped.
    QStringList names;
    Environment env;
    if (env.handle() == SQL_NULL_HENV)
        return names;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[BufferChars] = {};
        SQLCHAR other[BufferChars] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT otherLength = 0;
        const SQLRETURN rc = fetch(env.handle(), direction, name, &nameLength, other, &otherLength);
        direction = SQL_FETCH_NEXT;
        if (!SQL_SUCCEEDED(rc))
            break;
        const QString text = fromOdbc(name, nameLength);
        if (!text.trimmed().isEmpty())
            names.append(text);
    }
    return names;
}

} // namespace

QStringList dataSourceNames()
{
    return listNames([](SQLHENV env, SQLUSMALLINT direction, SQLCHAR *name, SQLSMALLINT *nameLength,
                        SQLCHAR *description, SQLSMALLINT *descriptionLength) {
        return SQLDataSources(env, direction, name, BufferChars, nameLength, description,
                              BufferChars, descriptionLength);
    });
}

QStringList driverNames()
{
    return listNames([](SQLHENV env, SQLUSMALLINT direction, SQLCHAR *name, SQLSMALLINT *nameLength,
                        SQLCHAR *attributes, SQLSMALLINT *attributesLength) {
        return SQLDrivers(env, direction, name, BufferChars, nameLength, attributes, BufferChars,
                          attributesLength);
    });
}

// The name is compared case-insensitively against the section names of the user's odbc.ini only,
// so system data sources are not found here.
bool userDataSourceExists(const QString &name)
{
    UserConfigMode mode;
    const QStringList sections = profileKeys(QByteArray());
    for (const QString &s : sections) {
        if (s.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Each key's value is read with a call of its own into a 1024-byte buffer. The "Driver" key, in
// any case, is moved to the front; the other keys keep the file's order.
QList<OdbcKeyValue> userDataSourceKeys(const QString &name)
{
    QList<OdbcKeyValue> keys;
    UserConfigMode mode;
    const QByteArray section = name.toUtf8();
    for (const QString &key : profileKeys(section)) {
        char value[BufferChars] = {};
        SQLGetPrivateProfileString(section.constData(), key.toUtf8().constData(), "", value,
                                   BufferChars - 1, "odbc.ini");
        const OdbcKeyValue kv{key, QString::fromUtf8(value)};
        if (key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0)
            keys.prepend(kv);
        else
            keys.append(kv);
    }
    return keys;
}

// The checks run in this order: a blank or installer-rejected name, then a blank driver, then the
// write. error is dereferenced on every failure path, so it must not be null.
bool writeUserDataSource(const QString &name, const QString &driver,
                         const QList<OdbcKeyValue> &keys, QString *error)
{
    const QByteArray section = name.toUtf8();
    if (name.trimmed().isEmpty() || !SQLValidDSN(section.constData())) {
        *error = QStringLiteral("\"%1\" is not a valid data source name.").arg(name);
        return false;
    }
    if (driver.trimmed().isEmpty()) {
        *error = QStringLiteral("Choose a driver.");
        return false;
    }
    // User mode is switched on only after validation has passed, and is restored on every return
    // below.
    UserConfigMode mode;
    // SQLWriteDSNToIni drops a section of the same name first, so a changed source loses the
    // keys the user took out.
    if (!SQLWriteDSNToIni(section.constData(), driver.toUtf8().constData())) {
        *error = installerError();
        return false;
    }
    // Blank key names and any "Driver" key are skipped, since SQLWriteDSNToIni has already
    // recorded the driver. The first key that fails to write stops the loop, and keys written
    // before it stay in the file.
    for (const OdbcKeyValue &kv : keys) {
        const QString key = kv.first.trimmed();
        if (key.isEmpty() || key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0)
            continue;
        if (!SQLWritePrivateProfileString(section.constData(), key.toUtf8().constData(),
                                          kv.second.toUtf8().constData(), "odbc.ini")) {
            *error = installerError();
            return false;
        }
    }
    return true;
}

} // namespace tavolo::OdbcSources
