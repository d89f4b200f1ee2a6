#include "odbcsources.h"

#include "drivermanager.h"
#include "kvnprofile.h"
#include "kvnsafefile.h"

#include <QFile>

#include <odbcinst.h>

#include <algorithm>
#include <cstdio>

namespace tavolo::OdbcSources {

namespace {

// The driver manager's own answer to where the user's data sources are (ODBCINI, or .odbc.ini
// in the home folder of the account, which is not always $HOME). Declared by unixODBC only for
// its own sources, but exported by every version of its installer library.
extern "C" BOOL _odbcinst_UserINI(char *pszFileName, BOOL bVerify);

bool isPasswordKey(const QString &key)
{
    return key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

bool isDriverKey(const QString &key)
{
    return key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0;
}

// The user file as it is now; a missing file is an empty one.
bool readUserFile(const QString &path, QByteArray *content, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *content = file.readAll();
    return true;
}

// The keys a section sets, as the file spells them; the driver manager takes "#" lines as
// comments too.
QStringList sectionKeys(const kvn::ProfileDocument &document, const QString &name)
{
    QStringList keys;
    for (const QString &entry : document.section(name)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0 && !entry.startsWith(QLatin1Char('#')))
            keys.append(entry.left(eq));
    }
    return keys;
}

// Sets a key, unless the section already says so: then its line stays as it is spelt.
bool setKey(kvn::ProfileDocument *document, const QString &section, const QString &key,
            const QString &value)
{
    bool found = false;
    if (document->value(section, key, &found) == value.trimmed() && found)
        return true;
    return document->setValue(section, key, value);
}

} // namespace

QStringList dataSourceNames()
{
    return DbAccess::dataSourceNames();
}

QStringList driverNames()
{
    return DbAccess::driverNames();
}

QString userDataSourceFile()
{
    char path[2 * FILENAME_MAX + 2] = {};
    if (!_odbcinst_UserINI(path, 0) || path[0] == '\0')
        return QString();
    return QFile::decodeName(path);
}

bool userDataSourceExists(const QString &name)
{
    QByteArray content;
    QString error;
    if (!readUserFile(userDataSourceFile(), &content, &error))
        return false;
    const QStringList sections = kvn::ProfileDocument(content).sectionNames();
    return std::any_of(sections.cbegin(), sections.cend(), [&name](const QString &s) {
        return s.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    });
}

QList<OdbcKeyValue> userDataSourceKeys(const QString &name)
{
    QList<OdbcKeyValue> keys;
    QByteArray content;
    QString error;
    if (!readUserFile(userDataSourceFile(), &content, &error))
        return keys;
    const kvn::ProfileDocument document(content);
    for (const QString &key : sectionKeys(document, name)) {
        const OdbcKeyValue kv{key.trimmed(), document.value(name, key)};
        if (isDriverKey(kv.first))
            keys.prepend(kv);
        else
            keys.append(kv);
    }
    return keys;
}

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
    const QString path = userDataSourceFile();
    if (path.isEmpty()) {
        *error = QStringLiteral("The ODBC driver manager names no file for user data sources.");
        return false;
    }
    QByteArray before;
    if (!readUserFile(path, &before, error))
        return false;

    // Only this source's section changes: its keys are set in place, the ones it no longer has
    // are taken out, and every other line of the file stays as it was.
    kvn::ProfileDocument document(before);
    bool secret = false;
    QStringList kept{QStringLiteral("Driver")};
    for (const OdbcKeyValue &kv : keys) {
        kept.append(kv.first.trimmed());
        secret = secret || (isPasswordKey(kv.first.trimmed()) && !kv.second.isEmpty());
    }
    for (const QString &old : sectionKeys(document, name)) {
        if (!kept.contains(old.trimmed(), Qt::CaseInsensitive))
            document.removeKey(name, old);
    }
    if (!setKey(&document, name, QStringLiteral("Driver"), driver)) {
        *error = QStringLiteral("The driver name cannot be stored in odbc.ini.");
        return false;
    }
    for (const OdbcKeyValue &kv : keys) {
        const QString key = kv.first.trimmed();
        if (key.isEmpty() || isDriverKey(key))
            continue;
        // The message names the key only: the value may be a password.
        if (!setKey(&document, name, key, kv.second)) {
            *error = QStringLiteral("The key \"%1\" or its value cannot be stored in odbc.ini.")
                         .arg(key);
            return false;
        }
    }
    QByteArray after = document.toBytes();
    // A file of our own making gets the line ends the driver manager's own tools write.
    if (before.isEmpty())
        after.replace("\r\n", "\n");

    // Written whole or not at all: the file holds every data source of the user, and a full
    // disk must not take them. A new file with a password is closed to others before the
    // password is in it; otherwise the file keeps the permissions it had.
    kvn::SafeFile file(path);
    file.setPrivate(secret);
    if (!file.open() || !file.write(after) || !file.commit()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace tavolo::OdbcSources
