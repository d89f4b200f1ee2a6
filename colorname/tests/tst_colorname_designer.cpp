/*
 * Loads the Designer plugin and checks how it presents the control: not a container, its XML
 * naming its class, and an icon. It then creates the control and checks its class and object
 * names, and that none of the five selection properties is designable or stored.
 */
#include <QPluginLoader>
#include <QTest>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

using namespace Qt::StringLiterals;

class TestColorNameDesigner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pluginMakesTheControl();
};

void TestColorNameDesigner::pluginMakesTheControl()
{
    // DESIGNER_PLUGIN is the plugin path passed in at build time; the load error is printed when
    // loading fails.
    QPluginLoader loader(QStringLiteral(DESIGNER_PLUGIN));
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    auto *plugin = qobject_cast<QDesignerCustomWidgetInterface *>(loader.instance());
    QVERIFY(plugin);
    QVERIFY(!plugin->isContainer());
    // The widget XML must name the same class that name() reports, so Designer builds forms with
    // the right class.
    QVERIFY(plugin->domXml().contains(u"class=\"%1\""_s.arg(plugin->name())));
    // The widget box shows the control by its own icon.
    QVERIFY(!plugin->icon().pixmap(22, 22).isNull());

    QWidget parent;
    QWidget *control = plugin->createWidget(&parent);
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), plugin->name());
    QCOMPARE(control->objectName(), u"kvnColorName"_s);
    // The selection is the running program's business, never part of a saved form.
    const QMetaObject *meta = control->metaObject();
    // indexOfProperty returns -1 for a missing name, which gives an invalid property, so isValid
    // also catches a misspelt or absent property.
    for (const char *name : {"ColorName", "ColorValue", "RedValue", "GreenValue", "BlueValue"}) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(name));
        QVERIFY2(property.isValid() && !property.isDesignable() && !property.isStored(), name);
    }
}

QTEST_MAIN(TestColorNameDesigner)
#include "tst_colorname_designer.moc"
