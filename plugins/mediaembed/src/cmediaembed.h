#pragma once

#include "pluginobject.h"

namespace mediaembed {

/**
 * plugin.cMediaEmbed: shows the "Media Player plugin" dialog and hands back an EMBED element
 * that plays a media file through the browser's media plug-in.
 */
class cMediaEmbed : public plugin::PluginObject
{
    Q_OBJECT

public:
    explicit cMediaEmbed(QObject *parent = nullptr);
    ~cMediaEmbed() override;

    /** The library's generator buffer, shared by all its objects and dialogs. */
    static kvn::TextBuffer &generatorBuffer();

protected:
    std::unique_ptr<plugin::PluginDialog> createDialog(kvn::TextBuffer &generator) override;
    const QLoggingCategory &logCategory() const override;
};

} // namespace mediaembed
