#pragma once

#include "kvncomponent_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;
class QWidget;

namespace kvn {

/** One creatable class: its programmatic identifier and the library that makes it. */
struct KVNCOMPONENT_EXPORT ComponentInfo
{
    QString progId;
    QString libraryPath;
};

/**
 * Creates components by programmatic identifier.
 *
 * Component libraries are looked for in the folders of HALVERA_COMPONENT_PATH (separated by
 * ":"), then in the installed component folder beside the running program, then in the build
 * tree's component folder. Identifiers are matched without regard to case; when several
 * libraries register one identifier, the first folder wins. Folders are scanned once, from
 * the plug-in metadata only; a library is loaded when one of its classes is created.
 */
class KVNCOMPONENT_EXPORT ComponentRegistry
{
public:
    ComponentRegistry();
    ~ComponentRegistry();
    ComponentRegistry(const ComponentRegistry &) = delete;
    ComponentRegistry &operator=(const ComponentRegistry &) = delete;

    /**
     * A new instance of @p progId, or nullptr with errorString() set. Controls are QWidgets
     * created as children of @p parent; the caller owns an object created without parent.
     */
    QObject *createObject(const QString &progId, QWidget *parent = nullptr);
    /** Why the last createObject() failed. */
    QString errorString() const;

    /** Every creatable identifier with its library, sorted by identifier. */
    QList<ComponentInfo> availableComponents() const;
    /** The library that makes @p progId, or an empty text. */
    QString libraryPath(const QString &progId) const;
    /** The folders searched, in order (including ones that do not exist). */
    QStringList searchPaths() const;
    /** Forgets the last scan, so that the next call reads the environment and folders again. */
    void refresh();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace kvn
