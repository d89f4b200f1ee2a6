/*
 * Makes ucProgressBar available to Qt Designer. The constructor gives kvn::DesignerWidget the
 * class name, header, descriptions, size and icon, and createWidget builds each bar the designer
 * places.
 */
#include "progressbardesignerplugin.h"

#include "ucprogressbar.h"

namespace kvnpgb {

ProgressBarDesignerPlugin::ProgressBarDesignerPlugin(QObject *parent)
    : QObject(parent),
      kvn::DesignerWidget(
          {QStringLiteral("kvnpgb::ucProgressBar"), QStringLiteral("ucProgressBar"),
           QStringLiteral("ucprogressbar.h"), QStringLiteral("Progress bar in ten drawing styles"),
           QStringLiteral(
               "A progress bar drawn flat, blocky, glossy, with a gradient, hatched, with a "
               "picture, as a search animation or metallic, horizontally or vertically."),
           QSize(200, 24), QStringLiteral(":/kvnpgbbar/ucprogressbar.svg")})
{
}

QWidget *ProgressBarDesignerPlugin::createWidget(QWidget *parent)
{
    // The bar is parented to the designer's widget, which then owns it.
    return new ucProgressBar(parent);
}

} // namespace kvnpgb
