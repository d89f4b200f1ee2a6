/*
 * Plugin object for the OBJECT dialog. It hands its details and a buffer shared across the library
 * to PluginObject. Each time a dialog is asked for, it makes a new FrmPlugin that writes to the
 * given buffer.
 */
#include "cmediaobject.h"

#include "frmplugin.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace mediaobject {

namespace {

// Info messages and above show by default; debug messages stay off.
Q_LOGGING_CATEGORY(lcPlugin, "halvera.mediaobject", QtInfoMsg)

} // namespace

cMediaObject::cMediaObject(QObject *parent)
    : PluginObject(
          {u"cMediaObject"_s, u"Vendrel"_s,
           u"Play movies from your website with your own preferences!"_s,
           versionText(PLUGIN_VERSION_MAJOR, PLUGIN_VERSION_MINOR, PLUGIN_VERSION_REVISION),
           u"Halvera"_s},
          generatorBuffer(), parent)
{
}

cMediaObject::~cMediaObject() = default;

kvn::TextBuffer &cMediaObject::generatorBuffer()
{
    static kvn::TextBuffer buffer;
    return buffer;
}

std::unique_ptr<plugin::PluginDialog> cMediaObject::createDialog(kvn::TextBuffer &generator)
{
    return std::make_unique<FrmPlugin>(generator);
}

const QLoggingCategory &cMediaObject::logCategory() const
{
    return lcPlugin();
}

} // namespace mediaobject
