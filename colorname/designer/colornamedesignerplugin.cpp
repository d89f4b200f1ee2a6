#include "colornamedesignerplugin.h"

#include "kvncolorname.h"

#include <QIcon>

using namespace Qt::StringLiterals;

namespace colorname {

ColorNameDesignerPlugin::ColorNameDesignerPlugin(QObject *parent) : QObject(parent) {}

QString ColorNameDesignerPlugin::name() const
{
    return u"colorname::kvnColorName"_s;
}

QString ColorNameDesignerPlugin::group() const
{
    return u"Halvera"_s;
}

QString ColorNameDesignerPlugin::toolTip() const
{
    return u"List of named web colours"_s;
}

QString ColorNameDesignerPlugin::whatsThis() const
{
    return u"Lists 90 named web colours; a click on a row reports the colour through "
           u"SelectColor."_s;
}

QString ColorNameDesignerPlugin::includeFile() const
{
    return u"kvncolorname.h"_s;
}

QIcon ColorNameDesignerPlugin::icon() const
{
    return {};
}

bool ColorNameDesignerPlugin::isContainer() const
{
    return false;
}

QWidget *ColorNameDesignerPlugin::createWidget(QWidget *parent)
{
    return new kvnColorName(parent);
}

QString ColorNameDesignerPlugin::domXml() const
{
    return uR"(<ui language="c++">
 <widget class="colorname::kvnColorName" name="kvnColorName">
  <property name="geometry">
   <rect><x>0</x><y>0</y><width>237</width><height>364</height></rect>
  </property>
 </widget>
</ui>
)"_s;
}

} // namespace colorname
