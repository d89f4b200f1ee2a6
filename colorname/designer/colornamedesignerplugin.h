/*
 * Declares the Qt Designer plugin for kvnColorName, loaded as a QDesignerCustomWidgetInterface
 * plugin through Q_PLUGIN_METADATA.
 */
#pragma once

#include "kvndesignerwidget.h"

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace colorname {

/** Offers kvnColorName in Qt Designer's widget box. */
class ColorNameDesignerPlugin : public QObject, public kvn::DesignerWidget
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit ColorNameDesignerPlugin(QObject *parent = nullptr);

    // Called by Designer to build each kvnColorName placed on a form.
    QWidget *createWidget(QWidget *parent) override;
};

} // namespace colorname
