/*
 * Loads the Qt Designer plugin from the path built in as DESIGNER_PLUGIN and checks what the
 * widget box needs from it. It then has the plugin create the control and checks, through the
 * meta-object, which properties Designer lists and stores in a form.
 */
#include <QMetaProperty>
#include <QPluginLoader>
#include <QTest>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

using namespace Qt::StringLiterals;

class TestProgressBarDesigner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pluginMakesTheControl();
};

void TestProgressBarDesigner::pluginMakesTheControl()
{
    QPluginLoader loader(QStringLiteral(DESIGNER_PLUGIN));
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    auto *plugin = qobject_cast<QDesignerCustomWidgetInterface *>(loader.instance());
    QVERIFY(plugin);
    QVERIFY(!plugin->isContainer());
    // domXml must name the class the plugin reports, so that a form saved by Designer refers to
    // that class.
    QVERIFY(plugin->domXml().contains(u"class=\"%1\""_s.arg(plugin->name())));
    // The widget box shows the control by its own icon.
    QVERIFY(!plugin->icon().pixmap(22, 22).isNull());

    QWidget parent;
    QWidget *control = plugin->createWidget(&parent);
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), plugin->name());
    QCOMPARE(control->objectName(), u"ucProgressBar"_s);
    const QMetaObject *meta = control->metaObject();
    // The saved properties go into the form; handles and error fields belong to the run.
    for (const char *name : {"BrushStyle", "Color", "Font", "Image", "Min", "Max", "Orientation",
                             "Scrolling", "ShowText", "Value"}) {
        // An unknown name gives index -1, and property(-1) is an invalid QMetaProperty, so the
        // isValid check catches a missing or misspelt property.
        const QMetaProperty property = meta->property(meta->indexOfProperty(name));
        QVERIFY2(property.isValid() && property.isDesignable() && property.isStored(), name);
    }
    for (const char *name : {"hwnd", "hdc", "ErrNumber", "ErrMessage"}) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(name));
        QVERIFY2(property.isValid() && !property.isDesignable() && !property.isStored(), name);
    }
}

QTEST_MAIN(TestProgressBarDesigner)
#include "tst_progressbar_designer.moc"
