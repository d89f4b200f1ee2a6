/*
 * Declares the Designer plugin. Q_PLUGIN_METADATA and Q_INTERFACES export it under the
 * custom-widget interface, and kvn::DesignerWidget supplies the descriptive members, so the class
 * itself overrides only createWidget.
 */
#pragma once

#include "kvndesignerwidget.h"

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace kvnpgb {

/** Offers ucProgressBar in Qt Designer's widget box. */
class ProgressBarDesignerPlugin : public QObject, public kvn::DesignerWidget
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit ProgressBarDesignerPlugin(QObject *parent = nullptr);

    QWidget *createWidget(QWidget *parent) override;
};

} // namespace kvnpgb
