/*
 * Tests the plug-in contract through ProbePlugin, the smallest subclass, whose dialog writes a
 * fixed fragment. Start() blocks in the dialog's event loop, so each test first schedules an
 * action with whenDialogShows(), then calls Start(), which returns when that action closes the
 * dialog. Data-driven rows cover the buffer handed over by the host, how the dialog is closed, and
 * faults raised while creating the dialog or in its OK action. The generator buffer is static and
 * shared by every probe, as a library's buffer would be.
 */
#include "picturebutton.h"
#include "plugindialog.h"
#include "pluginobject.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Selects the failure a probe injects: when its dialog is created, or inside its OK action.
enum class Fault { None, CreateFails, OkRunsOutOfMemory, OkThrowsNonStandard };

// The two pieces that writeFragment appends, joined.
const QString probeFragment = u"<B>probe</B>\r\n"_s;

// The smallest plug-in: its dialog's OK writes a fixed fragment in two pieces.
class ProbeDialog : public plugin::PluginDialog
{
public:
    ProbeDialog(kvn::TextBuffer &generator, Fault fault)
        : PluginDialog(generator, nullptr), m_fault(fault)
    {
        setWindowTitle(u"Probe"_s);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLineEdit(this)); // an option
        // The OK picture is added after the line edit, so Tab reaches it last.
        layout->addWidget(okPicture());
        finishLoad();
    }

protected:
    // "<B>" is appended before either fault is thrown, so a failing OK leaves a partial fragment
    // in the generator that Start() must not hand over.
    void writeFragment(kvn::TextBuffer &out) override
    {
        out.Append(u"<B>"_s);
        if (m_fault == Fault::OkRunsOutOfMemory)
            throw std::bad_alloc();
        if (m_fault == Fault::OkThrowsNonStandard)
            throw 42;
        out.Append(u"probe</B>\r\n"_s);
    }

private:
    Fault m_fault;
};

class ProbePlugin : public plugin::PluginObject
{
public:
    ProbePlugin()
        : PluginObject(
              {u"cProbe"_s, u"Probe"_s, u"Writes a probe."_s, versionText(2, 0, 10), u"Halvera"_s},
              generator(), nullptr)
    {
    }

    // One function-local static shared by all probes, so a second object sees what the first left
    // behind unless Start() clears it.
    static kvn::TextBuffer &generator()
    {
        static kvn::TextBuffer buffer;
        return buffer;
    }

    // Public so that a test can switch faults between runs of the same object.
    Fault fault = Fault::None;

protected:
    std::unique_ptr<plugin::PluginDialog> createDialog(kvn::TextBuffer &buffer) override
    {
        // Fails before any dialog exists, so no whenDialogShows() is scheduled for this case.
        if (fault == Fault::CreateFails)
            throw std::runtime_error("no dialog today");
        return std::make_unique<ProbeDialog>(buffer, fault);
    }
    const QLoggingCategory &logCategory() const override
    {
        static const QLoggingCategory category("halvera.probe");
        return category;
    }
};

// Acts on the plug-in's dialog once Start() has shown it.
void whenDialogShows(const std::function<void(plugin::PluginDialog *)> &action)
{
    // Polls every 5 ms because Start() does not return until the dialog closes.
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        // Acts only on a shown plug-in dialog that is the active modal window, and otherwise waits
        // for the next tick.
        auto *dialog = qobject_cast<plugin::PluginDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action runs, so the action runs once even if it spins the event loop.
        timer->deleteLater();
        timer->stop();
        action(dialog);
        // A test that goes wrong must not leave Start() waiting for ever.
        QTimer::singleShot(10000, dialog, [dialog] { dialog->reject(); });
    });
    timer->start();
}

void pressOk(plugin::PluginDialog *dialog)
{
    QTest::mouseClick(dialog->okPicture(), Qt::LeftButton);
}

void closeByFrame(plugin::PluginDialog *dialog)
{
    // Closes the dialog as the frame's close box would, without pressing OK.
    dialog->close();
}

void escape(plugin::PluginDialog *dialog)
{
    // Escape goes to QDialog's own reject handling.
    QTest::keyClick(dialog, Qt::Key_Escape);
}

void enter(plugin::PluginDialog *dialog)
{
    // Return in the dialog activates the default button, which finishLoad() makes the OK picture.
    QTest::keyClick(dialog, Qt::Key_Return);
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestPluginObject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshObject();
    void dialogIsModalFixedFrameWithPictureOk();
    void runs_data();
    void runs();
    void laterObjectGetsNoEarlierFragment();
    void errorsAreCaught_data();
    void errorsAreCaught();
    void errorFieldsReadBackWhatWasWritten_data();
    void errorFieldsReadBackWhatWasWritten();
};

void TestPluginObject::freshObject()
{
    ProbePlugin probe;
    QCOMPARE(probe.ReturnString(), false);
    QCOMPARE(probe.ErrNumber(), 0);
    QCOMPARE(probe.ErrMessage(), QString());
    QCOMPARE(probe.OutputString(), nullptr);
    QCOMPARE(probe.Version(), u"2.0.10"_s);
    QCOMPARE(probe.property("Caption").toString(), u"Probe"_s);

    // Hosts find the members by name, in one order for every plug-in.
    const QMetaObject *meta = &plugin::PluginObject::staticMetaObject;
    QStringList properties;
    // Starting at propertyOffset() skips QObject's inherited objectName, leaving only the
    // contract's properties.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        properties << QString::fromLatin1(meta->property(i).name());
    QCOMPARE(properties, QStringList({u"OutputString"_s, u"ClassId"_s, u"ReturnString"_s,
                                      u"Autor"_s, u"Caption"_s, u"Description"_s, u"Version"_s,
                                      u"ErrNumber"_s, u"ErrMessage"_s}));
    for (const char *readOnly : {"ClassId", "ReturnString", "Autor", "Caption", "Version"})
        QVERIFY2(!meta->property(meta->indexOfProperty(readOnly)).isWritable(), readOnly);
    // Hosts call Start by name, so it must be a registered method returning bool.
    const int start = meta->indexOfMethod("Start()");
    QVERIFY(start >= 0);
    QCOMPARE(meta->method(start).returnMetaType(), QMetaType::fromType<bool>());
}

void TestPluginObject::dialogIsModalFixedFrameWithPictureOk()
{
    ProbePlugin probe;
    QPointer<plugin::PluginDialog> seen;
    bool modal = false;
    bool ownerless = false;
    bool pictureIsButton = false;
    QString okName;
    // Starts true so the check fails if the action never runs.
    bool okFirstTabStop = true;
    bool openAfterTakenBackPress = false;
    whenDialogShows([&](plugin::PluginDialog *dialog) {
        seen = dialog;
        modal = dialog->isModal();
        ownerless = dialog->parentWidget() == nullptr;
        // A picture to the eye, a button named OK to a screen reader, reached after the
        // options by Tab.
        pictureIsButton = qobject_cast<QAbstractButton *>(dialog->okPicture()) != nullptr &&
                          dialog->okPicture()->text().isEmpty() &&
                          !dialog->okPicture()->picture().isNull();
        okName = dialog->okPicture()->accessibleName();
        // The dialog's next focus stop is the line edit added first, not the OK picture.
        okFirstTabStop = dialog->nextInFocusChain() == dialog->okPicture();
        // A press that is let go outside the picture is taken back.
        QTest::mousePress(dialog->okPicture(), Qt::LeftButton);
        // The release point (-5, -5) lies outside the button, so no click is emitted and the
        // dialog stays open.
        QTest::mouseRelease(dialog->okPicture(), Qt::LeftButton, {}, QPoint(-5, -5));
        openAfterTakenBackPress = dialog->isVisible();
        // Space activates the focused button, which runs OK and closes the dialog so Start()
        // returns.
        QTest::keyClick(dialog->okPicture(), Qt::Key_Space);
    });
    QVERIFY(probe.Start());
    QVERIFY(modal);
    QVERIFY(ownerless);
    QVERIFY(pictureIsButton);
    QCOMPARE(okName, u"OK"_s);
    QVERIFY(!okFirstTabStop);
    QVERIFY(openAfterTakenBackPress);
    // Start() owned the dialog through a unique_ptr, so the QPointer is null once it returns.
    QVERIFY(!seen); // released once Start() is done
    QCOMPARE(probe.OutputString()->Text(), probeFragment);

    // Built outside Start() and never shown, only to read its names and window flags.
    const ProbeDialog dialog(ProbePlugin::generator(), Fault::None);
    QCOMPARE(dialog.objectName(), u"frmPlugin"_s);
    QCOMPARE(dialog.okPicture()->objectName(), u"cmdOk"_s);
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

void TestPluginObject::runs_data()
{
    QTest::addColumn<QString>("hostText");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("returnString");
    QTest::addColumn<QString>("output");

    // A null text means no host buffer, while u""_s in a row below hands over an empty one.
    const QString none; // no buffer handed over
    const QString f = probeFragment;
    QTest::newRow("closed without OK, host buffer untouched")
        << u"before"_s << QStringList{u"close"_s} << false << u"before"_s;
    QTest::newRow("closed without OK, no buffer made")
        << none << QStringList{u"close"_s} << false << none;
    QTest::newRow("OK, new buffer holds the fragment") << none << QStringList{u"ok"_s} << true << f;
    QTest::newRow("OK, fragment after the host's text")
        << u"before"_s << QStringList{u"ok"_s} << true << u"before"_s + f;
    // The second run clears the generator first and then closes without OK, so the output keeps
    // one fragment.
    QTest::newRow("OK then closed: flag kept, fragment not handed over again")
        << none << QStringList{u"ok"_s, u"close"_s} << true << f;
    // Each OK run appends its own fragment to the same host buffer, giving two copies.
    QTest::newRow("OK twice: each run delivers its own")
        << u""_s << QStringList{u"ok"_s, u"ok"_s} << true << f + f;
    QTest::newRow("closed then OK") << none << QStringList{u"close"_s, u"ok"_s} << true << f;
    QTest::newRow("Escape appends nothing")
        << u"before"_s << QStringList{u"escape"_s} << false << u"before"_s;
    QTest::newRow("Enter is OK") << none << QStringList{u"enter"_s} << true << f;
}

void TestPluginObject::runs()
{
    QFETCH(QString, hostText);
    QFETCH(QStringList, actions);
    QFETCH(bool, returnString);
    QFETCH(QString, output);

    ProbePlugin probe;
    kvn::TextBuffer host;
    // isNull rather than isEmpty, so an empty but non-null host text still hands over a buffer.
    if (!hostText.isNull()) {
        host.Append(hostText);
        probe.setOutputString(&host);
    }
    for (const QString &action : std::as_const(actions)) {
        const QHash<QString, void (*)(plugin::PluginDialog *)> acts{{u"ok"_s, pressOk},
                                                                    {u"close"_s, closeByFrame},
                                                                    {u"escape"_s, escape},
                                                                    {u"enter"_s, enter}};
        whenDialogShows(acts.value(action));
        QVERIFY(probe.Start());
        // After each Start() no modal window may remain, or the next action would find the wrong
        // dialog.
        QVERIFY(!QApplication::activeModalWidget());
    }
    QCOMPARE(probe.ReturnString(), returnString);
    QCOMPARE(probe.ErrNumber(), 0);
    if (output.isNull()) {
        QCOMPARE(probe.OutputString(), nullptr);
        return;
    }
    QVERIFY(probe.OutputString());
    QCOMPARE(probe.OutputString()->Text(), output);
    // The buffer the host handed over is kept, not replaced.
    if (!hostText.isNull())
        QCOMPARE(probe.OutputString(), &host);
}

void TestPluginObject::laterObjectGetsNoEarlierFragment()
{
    ProbePlugin first;
    whenDialogShows(pressOk);
    QVERIFY(first.Start());
    QCOMPARE(first.OutputString()->Text(), probeFragment);

    // The generator buffer belongs to the library, not to one object.
    ProbePlugin second;
    whenDialogShows(closeByFrame);
    QVERIFY(second.Start());
    QCOMPARE(second.ReturnString(), false);
    QCOMPARE(second.OutputString(), nullptr);
}

void TestPluginObject::errorsAreCaught_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");

    // A std::runtime_error maps to 5 with its own text.
    QTest::newRow("dialog cannot be made") << Fault::CreateFails << 5 << u"no dialog today"_s;
    QTest::newRow("OK runs out of memory") << Fault::OkRunsOutOfMemory << 7 << u"Out of memory"_s;
    QTest::newRow("OK throws something else")
        << Fault::OkThrowsNonStandard << 51 << u"Internal error"_s;
}

void TestPluginObject::errorsAreCaught()
{
    QFETCH(Fault, fault);
    QFETCH(int, number);
    QFETCH(QString, message);

    ProbePlugin probe;
    kvn::TextBuffer host;
    host.Append(u"before"_s);
    probe.setOutputString(&host);
    whenDialogShows(pressOk);
    // A first, successful run gives the failing run below earlier results that must survive.
    QVERIFY(probe.Start());

    probe.fault = fault;
    // Without a dialog, a scheduled action would stay pending and fire on a later test's dialog.
    if (fault != Fault::CreateFails)
        whenDialogShows(pressOk);
    // A host that does not read the error fields still finds it in the log.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(u"^Start failed with error %1: "_s.arg(number) +
                                            QRegularExpression::escape(message) + u'$'));
    QCOMPARE(probe.Start(), false);
    QCOMPARE(probe.ErrNumber(), number);
    QCOMPARE(probe.ErrMessage(), message);
    QVERIFY(!QApplication::activeModalWidget());
    // What the failed run began is not handed over; earlier results stay.
    QCOMPARE(probe.ReturnString(), true);
    QCOMPARE(probe.OutputString(), &host);
    // The "<B>" written before the fault does not reach the host.
    QCOMPARE(host.Text(), u"before"_s + probeFragment);

    // The error stays until the next one or until the host writes the fields.
    probe.fault = Fault::None;
    whenDialogShows(closeByFrame);
    QVERIFY(probe.Start());
    // A successful run does not reset the error fields.
    QCOMPARE(probe.ErrNumber(), number);
}

void TestPluginObject::errorFieldsReadBackWhatWasWritten_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");

    QTest::newRow("7") << 7 << u"Out of memory"_s;
    // The extremes of int must survive the round trip through the text kept in m_errNumber.
    QTest::newRow("most negative") << int(-2147483647 - 1) << QString();
    // Checks that text outside Latin-1 is kept as written.
    QTest::newRow("largest, text beyond Latin-1") << 2147483647 << u"Fehler – ошибка"_s;
}

void TestPluginObject::errorFieldsReadBackWhatWasWritten()
{
    QFETCH(int, number);
    QFETCH(QString, message);

    ProbePlugin probe;
    QVERIFY(probe.setProperty("ErrNumber", number));
    QVERIFY(probe.setProperty("ErrMessage", message));
    QCOMPARE(probe.property("ErrNumber").toInt(), number);
    QCOMPARE(probe.property("ErrMessage").toString(), message);
}

QTEST_MAIN(TestPluginObject)
#include "tst_pluginobject.moc"
