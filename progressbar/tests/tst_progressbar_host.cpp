/*
 * Drives the control from outside in two ways. One is the separate host program built in as
 * HALVERA_HOST: steps go on its command line, and its exit code, output and error text are
 * checked. The other is a kvn::ComponentRegistry in this process, which creates the control by its
 * identifier and sets properties by name. Both find components through HALVERA_COMPONENT_PATH set
 * to COMPONENT_FOLDER. The tests cover listing, creation values, refused writes and their error
 * numbers, and a picture given as a path, QImage or QPixmap being tiled into the drawn bar.
 */
#include "kvncomponentregistry.h"
#include "kvnerrorraiser.h"
#include "kvnhostrun.h"

#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each host run gets the component folder through HALVERA_COMPONENT_PATH, in an environment built
// here from an empty QProcessEnvironment.
kvn::testing::HostRun runHost(const QStringList &arguments)
{
    QProcessEnvironment environment;
    environment.insert(u"HALVERA_COMPONENT_PATH"_s, QStringLiteral(COMPONENT_FOLDER));
    return kvn::testing::runHost(QStringLiteral(HALVERA_HOST), arguments, environment, 60000);
}

// The tile is one flat colour, so counting pixels of that colour measures how much of the bar the
// picture covers.
const QRgb tileColor = qRgb(230, 120, 20);

QImage tile()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(tileColor);
    return image;
}

// Counts exact matches, alpha included; RGB32 images report alpha 255, as qRgb does, so callers
// convert to that format first.
int countPixels(const QImage &image, QRgb color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == color ? 1 : 0;
    return count;
}

} // namespace

class TestProgressBarHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsTheIdentifier();
    void drivenByName_data();
    void drivenByName();
    void refusedWriteFailsTheStep_data();
    void refusedWriteFailsTheStep();
    void refusedWriteKeepsTheOldValue();
    void imageSetByPathIsDrawn();
    void imageSetAsAPictureIsDrawn();
};

void TestProgressBarHost::listsTheIdentifier()
{
    const kvn::testing::HostRun run = runHost({u"--list"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Exactly one output line may contain the identifier followed by a tab.
    QVERIFY(run.out.filter(u"kvnprgbar.ucProgressBar\t"_s).size() == 1);
}

void TestProgressBarHost::drivenByName_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("out");
    // The host prints one "get Name = value" line per --get, enumerations by their names and
    // booleans as False or True.
    QTest::newRow("creation values")
        << QStringList{u"--get"_s, u"Max"_s,         u"--get"_s, u"Min"_s,
                       u"--get"_s, u"Value"_s,       u"--get"_s, u"Scrolling"_s,
                       u"--get"_s, u"Orientation"_s, u"--get"_s, u"ShowText"_s}
        << QByteArray("get Max = 100\nget Min = 0\nget Value = 0\n"
                      "get Scrolling = ccScrollingStandard\n"
                      "get Orientation = ccOrientationHorizontal\nget ShowText = False\n");
    // --set prints nothing, and --call prints the method name with an empty result after the
    // arrow, since DrawProgressBar returns nothing.
    QTest::newRow("Max 200, Value 50")
        << QStringList{u"--set"_s, u"Max=200"_s, u"--set"_s,  u"Value=50"_s,
                       u"--get"_s, u"Value"_s,   u"--call"_s, u"DrawProgressBar"_s}
        << QByteArray("get Value = 50\ncall DrawProgressBar -> \n");
    // Scrolling accepts an enumerator name. With Max 0, Value 5 leaves 11, Division by zero, in
    // ErrNumber, yet the run still exits with 0, because Value is not among the writes that are
    // raised.
    QTest::newRow("style by name, Value while Max is 0")
        << QStringList{u"--set"_s, u"Scrolling=ccScrollingMetallic"_s,
                       u"--get"_s, u"Scrolling"_s,
                       u"--set"_s, u"Max=0"_s,
                       u"--set"_s, u"Value=5"_s,
                       u"--get"_s, u"ErrNumber"_s,
                       u"--get"_s, u"ErrMessage"_s}
        << QByteArray("get Scrolling = ccScrollingMetallic\nget ErrNumber = 11\n"
                      "get ErrMessage = Division by zero\n");
}

void TestProgressBarHost::drivenByName()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, out);
    const kvn::testing::HostRun run = runHost(QStringList{u"kvnprgbar.ucProgressBar"_s} + steps);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.output, out);
}

void TestProgressBarHost::refusedWriteFailsTheStep_data()
{
    QTest::addColumn<QStringList>("steps"); // %DIR% stands for a folder holding no_picture.png
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err");
    const QString invalid = u"raised error 380: Invalid property value (kvnprgbar.ucProgressBar)"_s;
    // Numbers are accepted too: 6 reads back as ccScrollingMediaPlayer, while 12 lies outside
    // cScrolling, is refused with 380, and the last --get never runs.
    QTest::newRow("Scrolling 12") << QStringList{u"--set"_s, u"Scrolling=6"_s,
                                                 u"--get"_s, u"Scrolling"_s,
                                                 u"--set"_s, u"Scrolling=12"_s,
                                                 u"--get"_s, u"Scrolling"_s}
                                  << QByteArray("get Scrolling = ccScrollingMediaPlayer\n")
                                  << u"Scrolling "_s + invalid;
    QTest::newRow("Orientation 2")
        << QStringList{u"--set"_s, u"Orientation=2"_s, u"--get"_s, u"Orientation"_s} << QByteArray()
        << u"Orientation "_s + invalid;
    QTest::newRow("BrushStyle -1")
        << QStringList{u"--set"_s, u"BrushStyle=-1"_s, u"--get"_s, u"BrushStyle"_s} << QByteArray()
        << u"BrushStyle "_s + invalid;
    // A missing file gives 53, and a file that exists but holds text gives 481.
    QTest::newRow("Image from a missing file")
        << QStringList{u"--set"_s, u"Image=%DIR%/missing.png"_s, u"--get"_s, u"ErrNumber"_s}
        << QByteArray() << u"Image raised error 53: File not found (kvnprgbar.ucProgressBar)"_s;
    QTest::newRow("Image from a file holding no picture")
        << QStringList{u"--set"_s, u"Image=%DIR%/no_picture.png"_s, u"--get"_s, u"ErrNumber"_s}
        << QByteArray() << u"Image raised error 481: Invalid picture (kvnprgbar.ucProgressBar)"_s;
}

void TestProgressBarHost::refusedWriteFailsTheStep()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    // The folder and the text file in it are removed when the QTemporaryDir goes out of scope.
    QTemporaryDir folder;
    QFile text(folder.filePath(u"no_picture.png"_s));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("plain text, no picture\n");
    text.close();
    // Every %DIR% is replaced before the run, so the paths point into this test's own folder.
    steps.replaceInStrings(u"%DIR%"_s, folder.path());

    const kvn::testing::HostRun run = runHost(QStringList{u"kvnprgbar.ucProgressBar"_s} + steps);
    // A refused write ends the host with exit code 1.
    QCOMPARE(run.exitCode, 1);
    // The steps after the refused write do not run.
    QCOMPARE(run.output, out);
    // Qt may say things of its own on the error stream; the host's lines start with its name.
    QStringList said = run.err.split(u'\n', Qt::SkipEmptyParts);
    said.removeIf([](const QString &line) { return !line.startsWith(u"halvera-host:"_s); });
    // Exactly one host line must remain: the property name followed by the raised error.
    QCOMPARE(said, QStringList{u"halvera-host: "_s + err});
}

void TestProgressBarHost::refusedWriteKeepsTheOldValue()
{
    // A late-bound caller in this process: the write fails with the raised error, the property
    // keeps its value and ErrNumber and ErrMessage tell the same error.
    qputenv("HALVERA_COMPONENT_PATH", COMPONENT_FOLDER);
    // No host process starts here, so the component path is put into this process's own
    // environment just above.
    kvn::ComponentRegistry registry;
    std::unique_ptr<QObject> control(registry.createObject(u"kvnprgbar.ucProgressBar"_s));
    QVERIFY2(control, qPrintable(registry.errorString()));
    auto *raiser = qobject_cast<kvn::ErrorRaiser *>(control.get());
    QVERIFY(raiser);

    // Each entry gives a value that must be accepted, a value that must be refused and the error
    // number the refusal raises.
    const struct
    {
        const char *property;
        QVariant held;
        QVariant refused;
        int number;
    } writes[] = {
        {"Scrolling", 6, 12, 380},
        {"Orientation", 1, 2, 380},
        {"BrushStyle", 6, -1, 380},
        {"Image", QVariant(QPixmap::fromImage(tile())), u"/nonexistent/tile.png"_s, 53},
        {"Image", QVariant(QPixmap::fromImage(tile())), QVariant(42), 380},
    };
    // The held write must raise nothing. The refused write must raise the listed number from the
    // control's identifier, and ErrNumber and ErrMessage must repeat that number and description.
    // A second take must then return 0, and the property must still hold the earlier value.
    for (const auto &write : writes) {
        QVERIFY(control->setProperty(write.property, write.held));
        QCOMPARE(raiser->takeRaisedError().number, 0);
        // The return value is not checked here; the outcome is read from the raised error instead.
        control->setProperty(write.property, write.refused);
        const kvn::RaisedError raised = raiser->takeRaisedError();
        QCOMPARE(raised.number, write.number);
        QCOMPARE(raised.source, u"kvnprgbar.ucProgressBar"_s);
        QCOMPARE(control->property("ErrNumber").toInt(), raised.number);
        QCOMPARE(control->property("ErrMessage").toString(), raised.description);
        QCOMPARE(raiser->takeRaisedError().number, 0); // taking cleared it
        // A picture is compared through one pixel of the tile, other properties as integers.
        if (write.held.metaType().id() == QMetaType::QPixmap)
            QCOMPARE(control->property(write.property).value<QPixmap>().toImage().pixel(1, 1),
                     tileColor);
        else
            QCOMPARE(control->property(write.property).toInt(), write.held.toInt());
    }
}

void TestProgressBarHost::imageSetByPathIsDrawn()
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(u"tile.png"_s);
    QVERIFY(tile().save(picture));
    const QString shot = folder.filePath(u"bar.png"_s);
    QFile script(folder.filePath(u"shot.txt"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script waits until the host is idle, then writes a screenshot to bar.png in the same
    // folder.
    script.write("wait-idle\nscreenshot " + shot.toUtf8() + '\n');
    script.close();

    // The picture is set by path, then Scrolling switches to the picture style and Value 100 fills
    // the whole bar.
    const kvn::testing::HostRun run =
        runHost({u"kvnprgbar.ucProgressBar"_s, u"--set"_s, u"Image="_s + picture, u"--get"_s,
                 u"ErrNumber"_s, u"--set"_s, u"Scrolling=ccScrollingPicture"_s, u"--set"_s,
                 u"Value=100"_s, u"--script"_s, script.fileName()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The first output line is the ErrNumber get, and 0 shows that the path was accepted.
    QCOMPARE(run.out.first(), u"get ErrNumber = 0"_s);
    const QImage drawn(shot);
    QVERIFY2(!drawn.isNull(), run.output.constData());
    // The full bar is tiled with the picture inside its 2-pixel edge.
    const int inside = (drawn.width() - 4) * (drawn.height() - 4);
    QVERIFY2(countPixels(drawn.convertToFormat(QImage::Format_RGB32), tileColor) >= inside * 9 / 10,
             qPrintable(QString::number(countPixels(drawn, tileColor))));
}

void TestProgressBarHost::imageSetAsAPictureIsDrawn()
{
    // A host that binds late in this process: the registry's object, reached by name only.
    qputenv("HALVERA_COMPONENT_PATH", COMPONENT_FOLDER);
    kvn::ComponentRegistry registry;
    std::unique_ptr<QObject> control(registry.createObject(u"kvnprgbar.ucProgressBar"_s));
    QVERIFY2(control, qPrintable(registry.errorString()));
    auto *widget = qobject_cast<QWidget *>(control.get());
    QVERIFY(widget);
    widget->resize(120, 20);

    // Both a QImage and a QPixmap must be accepted as Image.
    for (const QVariant &picture : {QVariant(tile()), QVariant(QPixmap::fromImage(tile()))}) {
        // Clearing with an invalid variant first makes sure the picture read back is the one this
        // pass sets.
        QVERIFY(control->setProperty("Image", QVariant()));
        QVERIFY(control->setProperty("Image", picture));
        QCOMPARE(control->property("ErrNumber").toInt(), 0);
        QCOMPARE(control->property("Image").value<QPixmap>().toImage().pixel(1, 1), tileColor);
        QVERIFY(control->setProperty("Scrolling", 8));
        QVERIFY(control->setProperty("Value", 100));
        QVERIFY(QMetaObject::invokeMethod(control.get(), "DrawProgressBar"));
        const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The same 90 percent rule applies inside the 2-pixel edge: (120 - 4) * (20 - 4) * 9 / 10
        // = 1670 pixels.
        QVERIFY(countPixels(drawn, tileColor) >= (120 - 4) * (20 - 4) * 9 / 10);
    }
}

QTEST_MAIN(TestProgressBarHost)
#include "tst_progressbar_host.moc"
