#include "drivermanager.h"

#include "odbc_p.h"

namespace DbAccess {

namespace {

constexpr SQLSMALLINT BufferChars = 1024;

// Walks one of the driver manager's name lists from first to last. The narrow calls are used:
// names in odbc.ini are UTF-8 bytes, which they hand out unchanged.
template <typename Fetch>
QStringList listNames(Fetch fetch)
{
    QStringList names;
    const std::shared_ptr<Odbc::Env> env = Odbc::Env::instance();
    if (!env || env->handle() == SQL_NULL_HENV)
        return names;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[BufferChars] = {};
        SQLCHAR other[BufferChars] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT otherLength = 0;
        const SQLRETURN rc =
            fetch(env->handle(), direction, name, &nameLength, other, &otherLength);
        direction = SQL_FETCH_NEXT;
        if (!SQL_SUCCEEDED(rc))
            break;
        // A length beyond the buffer means the text was cut to the buffer.
        const int n = qBound(0, int(nameLength), int(BufferChars) - 1);
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(name), n);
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

} // namespace DbAccess
