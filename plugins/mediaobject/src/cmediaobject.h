#pragma once

#include "pluginobject.h"

namespace mediaobject {

/**
 * plugin.cMediaObject: shows the "Vendrel" dialog and hands back an OBJECT element that embeds
 * the media player control with the parameters the user switched on.
 */
class cMediaObject : public plugin::PluginObject
{
    Q_OBJECT

public:
    explicit cMediaObject(QObject *parent = nullptr);
    ~cMediaObject() override;

    /** The library's generator buffer, shared by all its objects and dialogs. */
    static kvn::TextBuffer &generatorBuffer();

protected:
    std::unique_ptr<plugin::PluginDialog> createDialog(kvn::TextBuffer &generator) override;
    const QLoggingCategory &logCategory() const override;
};

} // namespace mediaobject
