#include "progressbardesignerplugin.h"

#include "ucprogressbar.h"

#include <QIcon>

using namespace Qt::StringLiterals;

namespace kvnpgb {

ProgressBarDesignerPlugin::ProgressBarDesignerPlugin(QObject *parent) : QObject(parent) {}

QString ProgressBarDesignerPlugin::name() const
{
    return u"kvnpgb::ucProgressBar"_s;
}

QString ProgressBarDesignerPlugin::group() const
{
    return u"Halvera"_s;
}

QString ProgressBarDesignerPlugin::toolTip() const
{
    return u"Progress bar in ten drawing styles"_s;
}

QString ProgressBarDesignerPlugin::whatsThis() const
{
    return u"A progress bar drawn flat, blocky, glossy, with a gradient, hatched, with a "
           u"picture, as a search animation or metallic, horizontally or vertically."_s;
}

QString ProgressBarDesignerPlugin::includeFile() const
{
    return u"ucprogressbar.h"_s;
}

QIcon ProgressBarDesignerPlugin::icon() const
{
    return {};
}

bool ProgressBarDesignerPlugin::isContainer() const
{
    return false;
}

QWidget *ProgressBarDesignerPlugin::createWidget(QWidget *parent)
{
    return new ucProgressBar(parent);
}

QString ProgressBarDesignerPlugin::domXml() const
{
    return uR"(<ui language="c++">
 <widget class="kvnpgb::ucProgressBar" name="ucProgressBar">
  <property name="geometry">
   <rect><x>0</x><y>0</y><width>200</width><height>24</height></rect>
  </property>
 </widget>
</ui>
)"_s;
}

} // namespace kvnpgb
