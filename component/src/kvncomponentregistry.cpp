/*
 * Finds component libraries by reading plug-in metadata in a list of folders, and creates objects
 * by programmatic identifier. The first public call runs scan(), which builds the search paths and
 * fills a case-insensitive map from identifier to library. refresh() only clears the scanned flag,
 * so the next call scans again. createObject() loads the chosen library through QPluginLoader only
 * at that point, casts its root object to ComponentFactory and asks it for the class. The reason
 * for any failure is kept in the shared error text.
 */
#include "kvncomponentregistry.h"

#include "kvncomponentfactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMap>
#include <QPluginLoader>

#include <algorithm>

namespace kvn {

namespace {

// The component factory's messages.
Q_LOGGING_CATEGORY(lcComponent, "halvera.component", QtInfoMsg)

QString executableFolder()
{
    // Without an application object, the folder is taken from the /proc link to the running
    // executable, which exists on Linux.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // section(u'/', 0, -2) drops the last part, so "/opt/app/bin/host" gives "/opt/app/bin".
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

QString sortKey(const QString &progId)
{
    // Lower-casing the key lets "halveratest.CPROBE" find the entry stored for
    // "HalveraTest.cProbe".
    return progId.toLower();
}

} // namespace

class ComponentRegistry::Private
{
public:
    void scan();
    void scanFolder(const QString &folder);

    bool m_scanned = false;
    QStringList m_searchPaths;
    // Keyed by the lower-case identifier; the value keeps the spelling of the metadata.
    QMap<QString, ComponentInfo> m_components;
    QString m_errorString;
};

void ComponentRegistry::Private::scan()
{
    if (m_scanned)
        return;
    // The flag is set before scanning, so each refresh leads to exactly one scan, even when that
    // scan finds nothing.
    m_scanned = true;
    m_components.clear();
    m_searchPaths.clear();

    const QString fromEnvironment = qEnvironmentVariable("HALVERA_COMPONENT_PATH");
    // Empty parts are skipped, so "a::b" or a trailing ":" adds no empty folder.
    for (const QString &folder : fromEnvironment.split(u':', Qt::SkipEmptyParts))
        m_searchPaths << QDir::cleanPath(folder);
    const QString installFolder = QStringLiteral(KVN_INSTALL_COMPONENTDIR);
    // A relative install folder is placed beside the program: with "lib/components" and the
    // program in /opt/app/bin, the folder becomes /opt/app/lib/components.
    m_searchPaths << QDir::cleanPath(QDir::isAbsolutePath(installFolder)
                                         ? installFolder
                                         : executableFolder() + QStringLiteral("/../") +
                                               installFolder);
    m_searchPaths << QDir::cleanPath(QStringLiteral(KVN_COMPONENT_BUILD_DIR));
    // removeDuplicates keeps the first occurrence, so a folder that is both in the variable and
    // the install folder is scanned at its earlier place.
    m_searchPaths.removeDuplicates();

    for (const QString &folder : std::as_const(m_searchPaths))
        scanFolder(folder);
}

void ComponentRegistry::Private::scanFolder(const QString &folder)
{
    const QDir dir(folder);
    // Names come sorted, so within one folder the alphabetically first library wins an identifier
    // that several libraries register.
    const QStringList names = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : std::as_const(names)) {
        const QString path = dir.absoluteFilePath(name);
        if (!QLibrary::isLibrary(path))
            continue;
        // metaData() reads the plug-in section of the file without loading the library.
        const QPluginLoader loader(path);
        const QJsonObject metaData = loader.metaData();
        if (metaData.value(QLatin1String("IID")).toString() !=
            QLatin1String(KvnComponentFactory_iid)) {
            qCDebug(lcComponent, "%s: not a component library, passed over", qUtf8Printable(path));
            continue;
        }
        const QJsonArray ids = metaData.value(QLatin1String("MetaData"))
                                   .toObject()
                                   .value(QLatin1String("progIds"))
                                   .toArray();
        for (const auto &id : ids) {
            const QString progId = id.toString();
            if (progId.isEmpty())
                continue;
            // An identifier already found in an earlier folder or file is kept; any later library
            // that registers it is only logged.
            if (const auto found = m_components.constFind(sortKey(progId));
                found != m_components.cend()) {
                qCDebug(lcComponent, "%s: \"%s\" is already created by %s", qUtf8Printable(path),
                        qUtf8Printable(progId), qUtf8Printable(found->libraryPath));
                continue;
            }
            // The value keeps the metadata's spelling, and that spelling is what the factory later
            // receives.
            m_components.insert(sortKey(progId), ComponentInfo{progId, path});
        }
    }
}

ComponentRegistry::ComponentRegistry() : d(std::make_unique<Private>()) {}

ComponentRegistry::~ComponentRegistry() = default;

QObject *ComponentRegistry::createObject(const QString &progId, QWidget *parent)
{
    d->scan();
    // errorString() describes only the last call, so a successful creation leaves it empty.
    d->m_errorString.clear();
    const auto it = d->m_components.constFind(sortKey(progId));
    if (it == d->m_components.constEnd()) {
        d->m_errorString = QStringLiteral("No component library registers \"%1\"; searched: %2")
                               .arg(progId, d->m_searchPaths.join(QLatin1String(", ")));
        return nullptr;
    }

    QPluginLoader loader(it->libraryPath);
    // instance() loads the library and builds its root object; destroying the local loader does
    // not unload the library.
    QObject *plugin = loader.instance();
    if (!plugin) {
        d->m_errorString = QStringLiteral("Cannot load the library of \"%1\": %2")
                               .arg(progId, loader.errorString());
        return nullptr;
    }
    auto *factory = qobject_cast<ComponentFactory *>(plugin);
    if (!factory) {
        d->m_errorString = QStringLiteral("%1 is not a component library (wanted for \"%2\")")
                               .arg(it->libraryPath, progId);
        return nullptr;
    }
    // The factory is given the identifier as the metadata spells it, not as the caller typed it,
    // so a factory may compare it exactly.
    QObject *object = factory->create(it->progId, parent);
    if (!object) {
        d->m_errorString = QStringLiteral("%1 did not create \"%2\"").arg(it->libraryPath, progId);
        return nullptr;
    }
    return object;
}

QString ComponentRegistry::errorString() const
{
    return d->m_errorString;
}

QList<ComponentInfo> ComponentRegistry::availableComponents() const
{
    d->scan();
    // QMap keeps its keys sorted: the list comes out sorted by identifier.
    return d->m_components.values();
}

QString ComponentRegistry::libraryPath(const QString &progId) const
{
    d->scan();
    // An unknown identifier gives a default ComponentInfo, whose path is empty.
    return d->m_components.value(sortKey(progId)).libraryPath;
}

QStringList ComponentRegistry::searchPaths() const
{
    d->scan();
    return d->m_searchPaths;
}

void ComponentRegistry::refresh()
{
    d->m_scanned = false;
}

} // namespace kvn
