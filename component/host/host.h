#pragma once

#include "kvncomponentregistry.h"

#include <QPointer>

#include <memory>

class EventPrinter;
class HostOptions;
class MemberDriver;
class QObject;

/** What halvera-host does with its command line, once the application object exists. */
class Host
{
public:
    Host();
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    /** @return the process exit code. */
    int run(const HostOptions &options);

private:
    int list();
    int fail(const QString &message);

    kvn::ComponentRegistry m_registry;
    std::unique_ptr<MemberDriver> m_driver;
    std::unique_ptr<EventPrinter> m_events;
    QPointer<QObject> m_component;
};
