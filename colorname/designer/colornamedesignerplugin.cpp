/*
 * Registers kvnColorName with Qt Designer: the constructor hands kvn::DesignerWidget the class
 * name, header, descriptions, default size and icon, and createWidget builds the widget that
 * Designer places.
 */
#include "colornamedesignerplugin.h"

#include "kvncolorname.h"

namespace colorname {

ColorNameDesignerPlugin::ColorNameDesignerPlugin(QObject *parent)
    : QObject(parent), kvn::DesignerWidget(
                           {QStringLiteral("colorname::kvnColorName"),
                            QStringLiteral("kvnColorName"), QStringLiteral("kvncolorname.h"),
                            QStringLiteral("List of named web colours"),
                            QStringLiteral("Lists 90 named web colours; a click on a row reports "
                                           "the colour through SelectColor."),
                            QSize(237, 364), QStringLiteral(":/kvncolorname/kvncolorname.svg")})
{
}

QWidget *ColorNameDesignerPlugin::createWidget(QWidget *parent)
{
    // The new widget is parented to the widget Designer passes in.
    return new kvnColorName(parent);
}

} // namespace colorname
