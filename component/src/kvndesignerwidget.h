#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <utility>

namespace kvn {

/** What Qt Designer shows of one of the family's controls. */
struct DesignerWidgetInfo
{
    QString className;  ///< the widget's full class name, as forms name it
    QString objectName; ///< the name a new instance gets on a form
    QString includeFile;
    QString toolTip;
    QString whatsThis;
    QSize size;       ///< the size a new instance gets on a form
    QString iconFile; ///< the widget box's icon, a resource of the plug-in
};

/**
 * The part of a Qt Designer custom-widget plug-in that is the same for every control of the
 * family. A plug-in derives from QObject and this class, declares the plug-in metadata and
 * Q_INTERFACES(QDesignerCustomWidgetInterface), and makes the widget in createWidget().
 */
class DesignerWidget : public QDesignerCustomWidgetInterface
{
public:
    explicit DesignerWidget(DesignerWidgetInfo info) : m_info(std::move(info)) {}

    QString name() const override { return m_info.className; }
    QString group() const override { return QStringLiteral("Halvera"); }
    QString toolTip() const override { return m_info.toolTip; }
    QString whatsThis() const override { return m_info.whatsThis; }
    QString includeFile() const override { return m_info.includeFile; }
    QIcon icon() const override { return QIcon(m_info.iconFile); }
    bool isContainer() const override { return false; }
    QString domXml() const override
    {
        return QStringLiteral("<ui language=\"c++\">\n"
                              " <widget class=\"%1\" name=\"%2\">\n"
                              "  <property name=\"geometry\">\n"
                              "   <rect><x>0</x><y>0</y><width>%3</width><height>%4</height>"
                              "</rect>\n"
                              "  </property>\n"
                              " </widget>\n"
                              "</ui>\n")
            .arg(m_info.className, m_info.objectName)
            .arg(m_info.size.width())
            .arg(m_info.size.height());
    }

private:
    DesignerWidgetInfo m_info;
};

} // namespace kvn
