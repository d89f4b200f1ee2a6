/*
 * Supplies the concrete plug-in: its fixed descriptive info, a generator buffer shared across the
 * library, FrmPlugin as its dialog, and a logging category for errors. Everything else about a run
 * comes from PluginObject's Start().
 */
#include "cmediaembed.h"

#include "frmplugin.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace mediaembed {

namespace {

// Info level is the floor, so the warnings logged by Start() pass this category by default.
Q_LOGGING_CATEGORY(lcPlugin, "halvera.mediaembed", QtInfoMsg)

} // namespace

cMediaEmbed::cMediaEmbed(QObject *parent)
    : PluginObject(
          {u"cMediaEmbed"_s, u"Quirra"_s,
           u"Helps you to create embeded html tags for various media types easily (no "
           "background knowledge needed)."_s,
           versionText(PLUGIN_VERSION_MAJOR, PLUGIN_VERSION_MINOR, PLUGIN_VERSION_REVISION),
           u"Halvera"_s},
          generatorBuffer(), parent)
{
}

cMediaEmbed::~cMediaEmbed() = default;

// A function-local static, so every cMediaEmbed object builds fragments in the same buffer,
// created on first use.
kvn::TextBuffer &cMediaEmbed::generatorBuffer()
{
    static kvn::TextBuffer buffer;
    return buffer;
}

std::unique_ptr<plugin::PluginDialog> cMediaEmbed::createDialog(kvn::TextBuffer &generator)
{
    // Each Start() gets a new FrmPlugin, which writes into the shared generator passed in.
    return std::make_unique<FrmPlugin>(generator);
}

const QLoggingCategory &cMediaEmbed::logCategory() const
{
    return lcPlugin();
}

} // namespace mediaembed
