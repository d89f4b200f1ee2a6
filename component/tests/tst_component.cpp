/*
 * Tests the component registry, the property bags, the probe plug-in and the halvera-host program.
 * The registry tests create probes by identifier, check the search folders and the winning
 * library, and check that scanning loads nothing. The probe tests drive members and a reference
 * argument through Qt's meta-object system, and the bag tests check how defaults are handled. The
 * host tests run the program as a process with the probe folder in its environment, then compare
 * its printed lines and exit code. initTestCase sets the component path and writes the scripts
 * those host rows use.
 */
#include "kvncomponentregistry.h"
#include "kvnpersistentcontrol.h"
#include "kvnvariantpropertybag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "kvnhostrun.h"
#include <QWidget>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The probe plug-in's path comes from the PROBE_PLUGIN macro; the folder holding it is the one the
// tests put on HALVERA_COMPONENT_PATH.
const QString probePlugin = QStringLiteral(PROBE_PLUGIN);
const QString probeFolder = QFileInfo(probePlugin).absolutePath();

/** Receives a signal with a by-reference parameter, as a C++ host of a component does. */
class Answerer : public QObject
{
    Q_OBJECT
public:
    QString m_question;
    // 42 makes the probe's Ask return true; any other value makes it return false.
    int m_answer = 42;

public Q_SLOTS:
    // The slot writes through the reference, which reaches the component's local variable because
    // the object lives in the same thread and the slot is called directly during the emission.
    void answer(const QString &text, int &answer)
    {
        m_question = text;
        answer = m_answer;
    }
};

/** Sets an environment variable for one scope. */
class EnvironmentGuard
{
public:
    // The old value is saved before the new one is set, and the destructor puts it back.
    EnvironmentGuard(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentGuard() { qputenv(m_name, m_old); }

private:
    const char *m_name;
    QByteArray m_old;
};

// Each call uses a fresh registry, so every call scans the folders again. On failure it logs the
// reason and returns null, which the caller's QVERIFY then rejects. The object has no parent, so
// the unique_ptr owns it.
std::unique_ptr<QObject> create(const QString &progId)
{
    kvn::ComponentRegistry registry;
    std::unique_ptr<QObject> object(registry.createObject(progId));
    if (!object)
        qWarning("%s", qPrintable(registry.errorString()));
    return object;
}

} // namespace

class TestComponent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void createsByIdentifier_data();
    void createsByIdentifier();
    void unknownIdentifierNamesEveryFolderSearched();
    void firstFolderWinsAndScanLoadsNothing();

    void drivesMembersByName();
    void handlerAnswersReferenceArgument();

    void propertyBagRead_data();
    void propertyBagRead();
    void propertyBagWrite_data();
    void propertyBagWrite();
    void controlPropertiesRoundTrip();

    void hostListsSortedIdentifiers();
    void hostRuns_data();
    void hostRuns();

private:
    // Holds the host scripts written by initTestCase; the host rows refer to this folder as
    // "@scripts@".
    QTemporaryDir m_scripts;
};

void TestComponent::initTestCase()
{
    // Run outside ctest as well.
    if (qEnvironmentVariableIsEmpty("HALVERA_COMPONENT_PATH"))
        qputenv("HALVERA_COMPONENT_PATH", QFile::encodeName(probeFolder));
    QVERIFY(QFileInfo::exists(probePlugin));
    QVERIFY(m_scripts.isValid());

    // QVERIFY inside the lambda returns only from the lambda, so a failed open skips that write
    // while initTestCase goes on.
    const auto write = [this](const char *name, const QByteArray &text) {
        QFile file(m_scripts.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The first script types a name into txtName in the dialog that AskName opens, then clicks
    // cmdOK. The second clicks a control that does not exist, and the "failing script" row expects
    // that to end with exit code 2.
    write("type_name.txt", "set txtName Ada Lovelace\nclick cmdOK\n");
    write("missing_control.txt", "click cmdNothing\n");
}

void TestComponent::createsByIdentifier_data()
{
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("isControl");

    QTest::newRow("class") << u"HalveraTest.cProbe"_s << u"probe::ProbeObject"_s << false;
    QTest::newRow("control") << u"HalveraTest.ucProbe"_s << u"probe::ProbeControl"_s << true;
    // Any spelling finds the class, because the registry's keys are lower-cased.
    QTest::newRow("identifier in another case")
        << u"halveratest.CPROBE"_s << u"probe::ProbeObject"_s << false;
}

void TestComponent::createsByIdentifier()
{
    QFETCH(QString, progId);
    QFETCH(QString, className);
    QFETCH(bool, isControl);

    const std::unique_ptr<QObject> object = create(progId);
    QVERIFY(object);
    // className() is the C++ class name with its namespace, which shows which factory branch ran.
    QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
    QCOMPARE(object->isWidgetType(), isControl);
    // Only the control implements PersistentControl, so the cast must succeed exactly when
    // isControl is true.
    QCOMPARE(qobject_cast<kvn::PersistentControl *>(object.get()) != nullptr, isControl);
}

void TestComponent::unknownIdentifierNamesEveryFolderSearched()
{
    kvn::ComponentRegistry registry;
    // The failed call still runs the scan, so searchPaths() afterwards holds the folders the error
    // names.
    QVERIFY(!registry.createObject(u"HalveraTest.cMissing"_s));

    const QStringList folders = registry.searchPaths();
    // The count is three only while the variable names one folder that differs from the other two;
    // a duplicate would be removed and the count would drop.
    QCOMPARE(folders.size(), 3); // the variable's folder, the install folder, the build tree
    QCOMPARE(folders.first(), probeFolder);
    const QString error = registry.errorString();
    QVERIFY2(error.contains(u"\"HalveraTest.cMissing\""_s), qPrintable(error));
    for (const QString &folder : folders)
        QVERIFY2(error.contains(folder), qPrintable(error));
}

void TestComponent::firstFolderWinsAndScanLoadsNothing()
{
    QTemporaryDir first;
    QVERIFY(first.isValid());
    // A copy of the probe sits in a folder listed before the probe's own, so both folders register
    // the same identifiers and the copy must win.
    const QString copy = first.filePath(u"libprobe_copy.so"_s);
    QVERIFY(QFile::copy(probePlugin, copy));
    // A file that looks like a library but is none is passed over.
    QFile junk(first.filePath(u"libjunk.so"_s));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();

    // The guard restores the variable when the test ends, so later registries see the original
    // path again.
    const EnvironmentGuard path("HALVERA_COMPONENT_PATH",
                                QFile::encodeName(first.path() + u':' + probeFolder));
    kvn::ComponentRegistry registry;
    QCOMPARE(registry.libraryPath(u"HalveraTest.cProbe"_s), copy);
    QStringList ids;
    for (const kvn::ComponentInfo &info : registry.availableComponents()) {
        if (info.progId.startsWith(u"HalveraTest."_s))
            ids << info.progId + u' ' + QFileInfo(info.libraryPath).fileName();
    }
    // Both identifiers resolve to the copy, so the probe folder's later entries were passed over.
    QCOMPARE(ids, QStringList({u"HalveraTest.cProbe libprobe_copy.so"_s,
                               u"HalveraTest.ucProbe libprobe_copy.so"_s}));

    // On Linux, /proc/self/maps lists the files mapped into the process; if the copy's path is
    // absent, the scan only read metadata.
    QFile maps(u"/proc/self/maps"_s);
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY2(!maps.readAll().contains(QFile::encodeName(copy)), "the scan loaded a library");
}

void TestComponent::drivesMembersByName()
{
    const std::unique_ptr<QObject> probe = create(u"HalveraTest.cProbe"_s);
    QVERIFY(probe);
    // setProperty returns true only for a declared property whose value converts, so these calls
    // also check the property names.
    QVERIFY(probe->setProperty("Name", u"Ada"_s));
    QVERIFY(probe->setProperty("Count", 3));

    int sum = 0;
    // invokeMethod finds Add by name in the meta-object, which Q_INVOKABLE makes possible; 2 + 5
    // gives 7.
    QVERIFY(QMetaObject::invokeMethod(probe.get(), "Add", Q_RETURN_ARG(int, sum), Q_ARG(int, 2),
                                      Q_ARG(int, 5)));
    QCOMPARE(sum, 7);
    QString description;
    QVERIFY(QMetaObject::invokeMethod(probe.get(), "Describe", Q_RETURN_ARG(QString, description)));
    // Describe formats Name and Count, so "Ada" and 3 give "Ada (3)".
    QCOMPARE(description, u"Ada (3)"_s);
    QCOMPARE(probe->property("Count").toInt(), 3);
}

void TestComponent::handlerAnswersReferenceArgument()
{
    const std::unique_ptr<QObject> probe = create(u"HalveraTest.cProbe"_s);
    QVERIFY(probe);
    // The lambda returns true only when the call succeeded and the component got 42 back from a
    // handler.
    const auto ask = [&probe] {
        bool agreed = false;
        const bool called = QMetaObject::invokeMethod(
            probe.get(), "Ask", Q_RETURN_ARG(bool, agreed), Q_ARG(QString, u"Go on?"_s));
        return called && agreed;
    };

    QVERIFY(!ask()); // nobody answers: the argument keeps the component's default

    Answerer answerer;
    // SIGNAL and SLOT name the signatures as text, here with the non-const int reference on both
    // sides.
    QVERIFY(QObject::connect(probe.get(), SIGNAL(Question(QString, int &)), &answerer,
                             SLOT(answer(QString, int &))));
    QVERIFY(ask());
    QCOMPARE(answerer.m_question, u"Go on?"_s);

    answerer.m_answer = 7;
    // With 7 written back, Ask compares 7 with 42 and returns false.
    QVERIFY(!ask());
}

void TestComponent::propertyBagRead_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("missing name gives the default")
        << QVariantMap() << QVariant(u"dflt"_s) << QVariant(u"dflt"_s);
    QTest::newRow("stored value") << QVariantMap{{u"Value"_s, 5}} << QVariant(0) << QVariant(5);
    // The stored string "7" converts to int because the default 0 is an int.
    QTest::newRow("stored text takes the default's type")
        << QVariantMap{{u"Value"_s, u"7"_s}} << QVariant(0) << QVariant(7);
    // "seven" does not convert to int, so the value comes back as the stored QString.
    QTest::newRow("text that does not convert is returned as stored")
        << QVariantMap{{u"Value"_s, u"seven"_s}} << QVariant(0) << QVariant(u"seven"_s);
}

void TestComponent::propertyBagRead()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, expected);

    const kvn::VariantPropertyBag bag(stored);
    const QVariant value = bag.readProperty(u"Value"_s, defaultValue);
    // The type is compared on its own, so a QString result cannot pass where an int is expected.
    QCOMPARE(value.metaType(), expected.metaType());
    QCOMPARE(value, expected);
}

void TestComponent::propertyBagWrite_data()
{
    QTest::addColumn<QVariantMap>("before");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariantMap>("after");

    const QVariantMap five{{u"Value"_s, 5}};
    QTest::newRow("default stores nothing")
        << QVariantMap() << QVariant(0) << QVariant(0) << QVariantMap();
    QTest::newRow("default removes a stored value")
        << five << QVariant(0) << QVariant(0) << QVariantMap();
    QTest::newRow("other value is stored") << QVariantMap() << QVariant(5) << QVariant(0) << five;
    // An empty QString against a null QString default compares equal, so writing it drops the
    // stored "x".
    QTest::newRow("empty text against empty default")
        << QVariantMap{{u"Value"_s, u"x"_s}} << QVariant(u""_s) << QVariant(QString())
        << QVariantMap();
}

void TestComponent::propertyBagWrite()
{
    QFETCH(QVariantMap, before);
    QFETCH(QVariant, value);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariantMap, after);

    // Each row starts from its own map, so no write carries over into the next row.
    kvn::VariantPropertyBag bag(before);
    bag.writeProperty(u"Value"_s, value, defaultValue);
    QCOMPARE(bag.toMap(), after);
}

void TestComponent::controlPropertiesRoundTrip()
{
    const std::unique_ptr<QObject> saved = create(u"HalveraTest.ucProbe"_s);
    auto *savedControl = qobject_cast<kvn::PersistentControl *>(saved.get());
    QVERIFY(savedControl);
    // Only Caption changes here; Value stays at 0, its default.
    saved->setProperty("Caption", u"Totals"_s);

    kvn::VariantPropertyBag bag;
    savedControl->writeProperties(bag);
    // Value kept its default, so only Caption is saved.
    QCOMPARE(bag.toMap(), (QVariantMap{{u"Caption"_s, u"Totals"_s}}));

    const std::unique_ptr<QObject> loaded = create(u"HalveraTest.ucProbe"_s);
    auto *loadedControl = qobject_cast<kvn::PersistentControl *>(loaded.get());
    QVERIFY(loadedControl);
    // Setting 9 first proves that readProperties writes the default for a missing name, rather
    // than leaving the old value in place.
    loaded->setProperty("Value", 9); // reading a bag without Value restores its default
    // The bag is rebuilt from the map, as it would be when loaded from a file.
    loadedControl->readProperties(kvn::VariantPropertyBag(bag.toMap()));
    QCOMPARE(loaded->property("Caption").toString(), u"Totals"_s);
    QCOMPARE(loaded->property("Value").toInt(), 0);
}

namespace {

using kvn::testing::HostRun;

HostRun runHost(const QStringList &arguments)
{
    // Only two variables go into the environment: the probe folder as the component path, and 500
    // as HALVERA_UI_TIMEOUT.
    QProcessEnvironment environment;
    environment.insert(u"HALVERA_COMPONENT_PATH"_s, probeFolder);
    environment.insert(u"HALVERA_UI_TIMEOUT"_s, u"500"_s);
    return kvn::testing::runHost(QStringLiteral(HALVERA_HOST), arguments, environment, 60000);
}

} // namespace

void TestComponent::hostListsSortedIdentifiers()
{
    const HostRun run = runHost({u"--list"_s});
    QCOMPARE(run.exitCode, 0);
    // Each listed line pairs an identifier and its library with a tab, and both probe classes must
    // name the probe plug-in.
    QVERIFY(run.out.contains(u"HalveraTest.cProbe\t"_s + probePlugin));
    QVERIFY(run.out.contains(u"HalveraTest.ucProbe\t"_s + probePlugin));
    QStringList sorted = run.out;
    // A copy is sorted by the part before the tab, ignoring case, the same way the registry's
    // lower-case keys order it; if the output equals the copy, it was already sorted.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.section(u'\t', 0, 0).compare(b.section(u'\t', 0, 0), Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(run.out, sorted);
}

void TestComponent::hostRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<int>("exitCode");
    // A part of standard error; empty when nothing is expected there.
    QTest::addColumn<QString>("err");

    const QString probe = u"HalveraTest.cProbe"_s;
    // Output is never set in this row, so its text is the default buffer's empty text, printed as
    // "get Output = ".
    QTest::newRow("set then get each property type")
        << QStringList{probe,      u"--set"_s,     u"Name=Ada"_s, u"--set"_s, u"Count=5"_s,
                       u"--set"_s, u"Flag=true"_s, u"--get"_s,    u"Name"_s,  u"--get"_s,
                       u"Count"_s, u"--get"_s,     u"Flag"_s,     u"--get"_s, u"Output"_s}
        << QStringList{u"get Name = Ada"_s, u"get Count = 5"_s, u"get Flag = True"_s,
                       u"get Output = "_s}
        << 0 << QString();
    // "TRUE" and "0" pass the boolean rules, and the value is always printed back as True or
    // False.
    QTest::newRow("bool as word or digit in any case")
        << QStringList{probe,      u"--set"_s,  u"Flag=TRUE"_s, u"--get"_s, u"Flag"_s,
                       u"--set"_s, u"Flag=0"_s, u"--get"_s,     u"Flag"_s}
        << QStringList{u"get Flag = True"_s, u"get Flag = False"_s} << 0 << QString();
    // Names match in any case, and the host prints each name as typed.
    QTest::newRow("member names in any case")
        << QStringList{probe,         u"--set"_s, u"name=Ada"_s, u"--call"_s,
                       u"add(1,2)"_s, u"--get"_s, u"NAME"_s}
        << QStringList{u"call add -> 3"_s, u"get NAME = Ada"_s} << 0 << QString();
    // Spaces around the arguments do not matter, and quotes keep commas and escaped quotes inside
    // one argument. Fill runs with or without parentheses, and each call appends "filled", which
    // gives "filledfilled".
    QTest::newRow("calls with converted and quoted arguments")
        << QStringList{probe,
                       u"--call"_s,
                       u"Add( 2, 3 )"_s,
                       u"--call"_s,
                       u"Greet(\"Smith, Jane\")"_s,
                       u"--call"_s,
                       u"Greet(\"say \\\"hi\\\"\")"_s,
                       u"--call"_s,
                       u"Fill"_s,
                       u"--call"_s,
                       u"Fill()"_s,
                       u"--get"_s,
                       u"Output"_s}
        << QStringList{u"call Add -> 5"_s,
                       u"call Greet -> Hello, Smith, Jane"_s,
                       u"call Greet -> Hello, say \"hi\""_s,
                       u"call Fill -> "_s,
                       u"call Fill -> "_s,
                       u"get Output = filledfilled"_s}
        << 0 << QString();
    // Setting Output from text gives the object a new buffer holding "log:", and Fill then appends
    // to that buffer.
    QTest::newRow("text buffer handed in by the host")
        << QStringList{probe,     u"--set"_s, u"Output=log:"_s, u"--call"_s,
                       u"Fill"_s, u"--get"_s, u"Output"_s}
        << QStringList{u"call Fill -> "_s, u"get Output = log:filled"_s} << 0 << QString();
    // Describe is not a property, so get calls it; Count was never set, which gives "Ada (0)".
    QTest::newRow("get falls back to a member without arguments")
        << QStringList{probe, u"--set"_s, u"Name=Ada"_s, u"--get"_s, u"Describe"_s}
        << QStringList{u"get Describe = Ada (0)"_s} << 0 << QString();
    QTest::newRow("control") << QStringList{u"HalveraTest.ucProbe"_s, u"--set"_s, u"Caption=Hi"_s,
                                            u"--get"_s, u"Caption"_s}
                             << QStringList{u"get Caption = Hi"_s} << 0 << QString();

    // Each setter emits Changed with all three values: after Name=Ada, Count is 0 and Flag is
    // False, then Flag=1 gives True.
    QTest::newRow("events with their values")
        << QStringList{probe, u"--events"_s, u"--set"_s, u"Name=Ada"_s, u"--set"_s, u"Flag=1"_s}
        << QStringList{u"event Changed(Ada, 0, False)"_s, u"event Changed(Ada, 0, True)"_s} << 0
        << QString();
    // Naming the by-reference parameter "answer" fills it with 42, so Ask returns True; the event
    // line prints the values as they were before the answer was written.
    QTest::newRow("event answered by parameter name")
        << QStringList{probe,       u"--events"_s,       u"--on"_s, u"Question:answer=42"_s,
                       u"--call"_s, u"Ask(\"Go on?\")"_s}
        << QStringList{u"event Question(Go on?, 0)"_s, u"call Ask -> True"_s} << 0 << QString();
    // Here 2 is the parameter's position. Without --events, only the answered event is printed, so
    // the Changed event emitted by Count=1 does not appear.
    QTest::newRow("answer by position prints only that event")
        << QStringList{probe,        u"--on"_s,   u"Question:2=42"_s, u"--set"_s,
                       u"Count=1"_s, u"--call"_s, u"Ask(x)"_s}
        << QStringList{u"event Question(x, 0)"_s, u"call Ask -> True"_s} << 0 << QString();
    QTest::newRow("unanswered event keeps the default")
        << QStringList{probe, u"--events"_s, u"--call"_s, u"Ask(x)"_s}
        << QStringList{u"event Question(x, 0)"_s, u"call Ask -> False"_s} << 0 << QString();

    // The script answers the modal dialog that AskName shows while the call blocks.
    QTest::newRow("script works the modal window of a call")
        << QStringList{probe, u"--script"_s, u"@scripts@/type_name.txt"_s, u"--call"_s,
                       u"AskName"_s}
        << QStringList{u"call AskName -> Ada Lovelace"_s} << 0 << QString();
    // A script step that names a missing control ends with exit code 2 rather than 1, and the
    // error names the control.
    QTest::newRow("failing script")
        << QStringList{u"HalveraTest.ucProbe"_s, u"--script"_s, u"@scripts@/missing_control.txt"_s}
        << QStringList() << 2 << u"cmdNothing"_s;
    QTest::newRow("unreadable script") << QStringList{probe, u"--script"_s, u"@scripts@/none.txt"_s}
                                       << QStringList() << 1 << u"none.txt"_s;

    QTest::newRow("no identifier")
        << QStringList() << QStringList() << 1 << u"no programmatic identifier"_s;
    QTest::newRow("unknown identifier") << QStringList{u"HalveraTest.cMissing"_s} << QStringList()
                                        << 1 << u"\"HalveraTest.cMissing\""_s;
    QTest::newRow("unknown property") << QStringList{probe, u"--set"_s, u"Nope=1"_s}
                                      << QStringList() << 1 << u"no property Nope"_s;
    // Steps run in order and stop at the first failure, so Count is printed and Name never is.
    QTest::newRow("steps before a failing one have run")
        << QStringList{probe, u"--get"_s, u"Count"_s, u"--get"_s, u"Nope"_s, u"--get"_s, u"Name"_s}
        << QStringList{u"get Count = 0"_s} << 1 << u"no property Nope"_s;
    QTest::newRow("number that is not one")
        << QStringList{probe, u"--set"_s, u"Count=abc"_s} << QStringList() << 1 << u"\"abc\""_s;
    QTest::newRow("bool that is not one")
        << QStringList{probe, u"--set"_s, u"Flag=yes"_s} << QStringList() << 1 << u"\"yes\""_s;
    QTest::newRow("argument that does not convert")
        << QStringList{probe, u"--call"_s, u"Add(1,x)"_s} << QStringList() << 1
        << u"argument 2 of Add"_s;
    // Add takes two arguments, so a call with one finds no member with that count.
    QTest::newRow("wrong argument count")
        << QStringList{probe, u"--call"_s, u"Add(1)"_s} << QStringList() << 1
        << u"Add takes 2 argument(s), not 1"_s;
    QTest::newRow("unknown member")
        << QStringList{probe, u"--call"_s, u"Nope"_s} << QStringList() << 1 << u"no member Nope"_s;
    QTest::newRow("unterminated quote") << QStringList{probe, u"--call"_s, u"Greet(\"x)"_s}
                                        << QStringList() << 1 << u"unterminated quote"_s;
    QTest::newRow("unknown event")
        << QStringList{probe, u"--on"_s, u"Nope:1=2"_s} << QStringList() << 1 << u"no event Nope"_s;
    // The text parameter is a const QString reference, which the host rejects as not passed by
    // reference; only a reference parameter can be answered.
    QTest::newRow("answer to a parameter passed by value")
        << QStringList{probe, u"--on"_s, u"Question:text=x"_s} << QStringList() << 1
        << u"not passed by reference"_s;
    QTest::newRow("answer that does not convert")
        << QStringList{probe, u"--on"_s, u"Question:answer=many"_s} << QStringList() << 1
        << u"\"many\""_s;
}

void TestComponent::hostRuns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, out);
    QFETCH(int, exitCode);
    QFETCH(QString, err);

    // "@scripts@" becomes the temporary folder's path, so the rows name the scripts written in
    // initTestCase; "none.txt" is never written.
    arguments.replaceInStrings(u"@scripts@"_s, m_scripts.path());
    const HostRun run = runHost(arguments);
    // A negative exit code is taken to mean the host did not finish, and that is checked before
    // the output so a hang is reported as such.
    QVERIFY2(run.exitCode >= 0, "halvera-host did not finish");
    QCOMPARE(run.out, out);
    // QVERIFY2 is used instead of QCOMPARE so that standard error is printed when the exit code
    // differs.
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    // Standard error is checked only for rows that name a part of it.
    if (!err.isEmpty())
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
}

// QTEST_MAIN runs each private slot as a test; the moc file included after it holds the meta-code
// for Answerer and TestComponent, which are declared in this file.
QTEST_MAIN(TestComponent)

#include "tst_component.moc"
