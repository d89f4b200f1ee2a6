#include "kvndesktopchecks.h"

// tavolo
#include "dsneditor.h"
#include "frmconexiones.h"
#include "frmexportoptions.h"
#include "frmimprimir.h"
#include "frminfo.h"
#include "frmmain.h"
#include "frmparameters.h"
#include "frmpreview.h"
#include "frmquery.h"
#include "frmstop.h"
#include "frmvisor.h"
#include "grid.h"
#include "tavolosettings.h"
// the libraries
#include "../../plugins/mediaembed/src/frmplugin.h"
#include "../../plugins/mediaobject/src/frmplugin.h"
#include "frmcategory.h"
#include "frmlanguage.h"
#include "frmsavecode.h"
#include "frmthumbs.h"
#include "frmviewtree.h"
#include "kvncolorname.h"
#include "kvnlanguageset.h"
#include "kvnprompt.h"
#include "librarystore.h"
#include "mdimain.h"
#include "ucprogressbar.h"

#include "kvntextbuffer.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// Makes one window of the family, not yet shown; everything it needs lives in the fixture.
using WindowFactory = std::function<QWidget *()>;
Q_DECLARE_METATYPE(WindowFactory)

class tst_DarkTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void checksSeeAFault();
    void windowTextIsReadable_data();
    void windowTextIsReadable();
    void progressBarTextIsReadable_data();
    void progressBarTextIsReadable();

private:
    tavolo::FrmMain *workbench();
    void saveShot(QWidget *window, const QString &name, const QString &scheme) const;

    QTemporaryDir m_home;
    QString m_shots;
    QString m_images;
    QString m_xml;
    std::unique_ptr<tavolo::FrmMain> m_main;
    std::unique_ptr<kvn::LanguageSet> m_xmlLanguages;
    kvn::TextBuffer m_generator;
};

namespace {

// The progress bar's styles, each a row of its own.
const QStringList BarStyles{QStringLiteral("Standard"),    QStringLiteral("Smooth"),
                            QStringLiteral("Search"),      QStringLiteral("OfficeXP"),
                            QStringLiteral("Pastel"),      QStringLiteral("JavT"),
                            QStringLiteral("MediaPlayer"), QStringLiteral("CustomBrush"),
                            QStringLiteral("Picture"),     QStringLiteral("Metallic")};

using Scrolling = kvnpgb::ucProgressBar::cScrolling;

/** A host form with one progress bar per style, each half full and showing its text. */
std::unique_ptr<QWidget> progressBarForm()
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName(QStringLiteral("frmProgressBars"));
    auto *grid = new QGridLayout(form.get());
    for (int style = 0; style < BarStyles.size(); ++style) {
        auto *label = new QLabel(BarStyles.at(style), form.get());
        auto *bar = new kvnpgb::ucProgressBar(form.get());
        bar->setObjectName(QStringLiteral("ucProgressBar_%1").arg(style));
        bar->setScrolling(Scrolling(style));
        bar->setShowText(true);
        bar->setValue(50);
        bar->setMinimumSize(220, 24);
        label->setBuddy(bar);
        grid->addWidget(label, style, 0);
        grid->addWidget(bar, style, 1);
    }
    return form;
}

/**
 * The contrast of a bar's text with what lies under it, inside the fill and outside it: the bar
 * is drawn with and without its text, and each pixel the text changed is measured against the
 * same pixel without text. The glyph cores give the best value; 0 where the part has no text.
 */
std::pair<double, double> barTextContrast(kvnpgb::ucProgressBar *bar)
{
    bar->setShowText(false);
    const QImage plain = bar->grab().toImage();
    bar->setShowText(true);
    const QImage text = bar->grab().toImage();
    const int fillEdge = plain.width() * bar->value() / 100;
    double inside = 0, outside = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb a = text.pixel(x, y), b = plain.pixel(x, y);
            if (a == b)
                continue;
            double &part = x < fillEdge ? inside : outside;
            part = std::max(part, kvn::testing::contrastRatio(a, b));
        }
    }
    return {inside, outside};
}

void writeImage(const QString &path, const QColor &colour)
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
}

} // namespace

void tst_DarkTheme::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_shots = qEnvironmentVariable("KVN_SHOT_DIR");
    if (!m_shots.isEmpty())
        QVERIFY(QDir().mkpath(m_shots));
    // Fusion draws with the palette it is given, as the desktop's own styles do.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    kvn::Prompt::useScripted();

    // The workbench and the libraries keep their files in the fixture's folder.
    const QString home = m_home.path();
    qputenv("TAVOLO_HOME", QFile::encodeName(home));
    qputenv("HALVERA_HOME", QFile::encodeName(home));
    qputenv("ODBCINI", QFile::encodeName(m_home.filePath(QStringLiteral("odbc.ini"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
    tavolo::readStartupSettings(tavolo::settings());

    // A small library, folder of images and document for the windows to show.
    QVERIFY(QDir().mkpath(home + QStringLiteral("/library/DATA/Java/Io")));
    QFile snippet(home + QStringLiteral("/library/DATA/Java/Io/read.java"));
    QVERIFY(snippet.open(QIODevice::WriteOnly));
    snippet.write("// Reads a file in one go.\nclass Read\n{\n    int size = 10;\n}\n");
    snippet.close();
    codelibrary::LibraryStore::setDataPath(home + QStringLiteral("/library/"));
    codelibrary::LibraryStore::setLanguagePath(home + QStringLiteral("/languages/"));
    m_images = home + QStringLiteral("/images");
    QVERIFY(QDir().mkpath(m_images));
    writeImage(m_images + QStringLiteral("/red.bmp"), Qt::red);
    writeImage(m_images + QStringLiteral("/sky.jpg"), QColor(0x87, 0xce, 0xeb));
    m_xml = home + QStringLiteral("/books.xml");
    QFile xml(m_xml);
    QVERIFY(xml.open(QIODevice::WriteOnly));
    xml.write("<?xml version=\"1.0\"?>\n<books n=\"2\">\n  <book>Ten</book>\n</books>\n");
    xml.close();
    m_xmlLanguages = std::make_unique<kvn::LanguageSet>(kvn::LanguageSet::Variant::XmlExplorer);
}

void tst_DarkTheme::cleanupTestCase()
{
    tavolo::FrmStop::release();
    if (m_main)
        m_main->setQuitting(); // closing the fixture is no exit
    m_main.reset();
}

// The workbench the tavolo windows belong to, made on first use, with its first sheet.
tavolo::FrmMain *tst_DarkTheme::workbench()
{
    if (!m_main) {
        m_main = std::make_unique<tavolo::FrmMain>();
        m_main->show();
        m_main->load();
    }
    return m_main.get();
}

void tst_DarkTheme::saveShot(QWidget *window, const QString &name, const QString &scheme) const
{
    if (m_shots.isEmpty())
        return;
    const QString base = m_shots + QLatin1Char('/') + name + QLatin1Char('-') + scheme;
    QVERIFY(window->grab().save(base + QStringLiteral(".png")));
    // The same window at twice the density, as on a high-density screen.
    QPixmap dense(window->size() * 2);
    dense.setDevicePixelRatio(2);
    window->render(&dense);
    QVERIFY(dense.save(base + QStringLiteral("@2x.png")));
}

// The contrast check finds what it is for, on a small window made to fail it (the keyboard and
// screen-reader walk is checked in the accessibility test).
void tst_DarkTheme::checksSeeAFault()
{
    QDialog dialog;
    auto *box = new QVBoxLayout(&dialog);
    auto *label = new QLabel(QStringLiteral("Unreadable"), &dialog);
    label->setStyleSheet(QStringLiteral("color: #777; background: #666"));
    box->addWidget(label);
    box->addWidget(new QLineEdit(&dialog));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(kvn::testing::contrastProblems(&dialog).size(), 1);
}

void tst_DarkTheme::windowTextIsReadable_data()
{
    QTest::addColumn<WindowFactory>("make");
    using namespace tavolo;
    const auto add = [](const char *name, WindowFactory make) {
        QTest::newRow(name) << std::move(make);
    };

    add("tavolo-main-with-sheet", [this]() -> QWidget * { return workbench(); });
    add("tavolo-connect", [this] { return new FrmConexiones(workbench()); });
    add("tavolo-datasource-editor", [] { return new DsnEditor(); });
    add("tavolo-print", [this] { return new FrmImprimir(workbench()); });
    add("tavolo-quick-info", [this] {
        return new FrmVisor(QStringLiteral("A value of the grid\r\nsecond line"), workbench());
    });
    add("tavolo-export-options", [] { return new FrmExportOptions(ExportOptions{}); });
    add("tavolo-parameters", [] {
        return new FrmParameters(
            QStringList{QStringLiteral("id"), QStringLiteral("name")},
            QHash<QString, QVariant>{{QStringLiteral("id"), QStringLiteral("7")}});
    });
    add("tavolo-stop", [this] {
        FrmStop *stop = FrmStop::instance(workbench());
        stop->setRowCount(1234);
        return stop;
    });
    add("tavolo-please-wait", [this] { return FrmInfo::instance(workbench()); });
    add("tavolo-preview", [this] {
        auto *preview = new FrmPreview(workbench());
        preview->lHwnd = workbench()->activeSheet()->grid()->hwnd();
        return preview;
    });

    add("codelibrary-browser", [this] {
        auto *browser = new codelibrary::MdiMain();
        browser->setLanguageText(QStringLiteral("Java"));
        browser->showSnippet(m_home.filePath(QStringLiteral("library/DATA/Java/Io/read.java")));
        return browser;
    });
    add("codelibrary-language-manager", [] { return new codelibrary::FrmLanguage(); });
    add("codelibrary-category-manager", [] { return new codelibrary::FrmCategory(); });
    add("codelibrary-save-code", [] { return new codelibrary::FrmSaveCode(); });

    add("xmlexplorer", [this] {
        auto *window = new xmlexplorer::FrmViewTree(m_xmlLanguages.get());
        window->loadFile(m_xml);
        return window;
    });

    add("mediaobject", [this] { return new mediaobject::FrmPlugin(m_generator); });
    add("mediaembed", [this] { return new mediaembed::FrmPlugin(m_generator); });

    add("imagebrowser", [this] {
        auto *window = new imagebrowser::FrmThumbs();
        window->show(); // the sheet lays its thumbnails out for the size it is shown at
        QSignalSpy finished(window, &imagebrowser::FrmThumbs::fillFinished);
        window->browse(m_images);
        if (finished.isEmpty())
            finished.wait(60000);
        return window;
    });

    add("progressbar-styles", [] { return progressBarForm().release(); });
    add("colorname", [] {
        auto *form = new QWidget();
        form->setObjectName(QStringLiteral("frmColours"));
        auto *box = new QVBoxLayout(form);
        box->addWidget(new colorname::kvnColorName(form));
        form->resize(420, 480);
        return form;
    });
}

// Every window of the family, made and shown in a dark colour scheme, shows each label and
// button text at a contrast of 4.5 : 1 at least. With KVN_SHOT_DIR set, each window is saved
// there in the dark scheme and in the style's own light one, at normal and double density.
void tst_DarkTheme::windowTextIsReadable()
{
    QFETCH(WindowFactory, make);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QPalette light = QApplication::style()->standardPalette();
    const QString icons = QIcon::themeName();
    const auto cleanup = qScopeGuard([light, icons] {
        QApplication::setPalette(light);
        QIcon::setThemeName(icons);
    });

    for (const bool dark : {true, false}) {
        // A desktop's dark scheme comes with its icon theme's dark variant.
        QIcon::setThemeName(dark ? QStringLiteral("breeze-dark") : QStringLiteral("breeze"));
        QApplication::setPalette(dark ? kvn::testing::darkPalette() : light);
        QPointer<QWidget> window = make();
        {
            const auto dispose = qScopeGuard([this, window] {
                // The single-instance windows go as the workbench lets them go; it stays.
                if (qobject_cast<tavolo::FrmStop *>(window))
                    tavolo::FrmStop::release();
                else if (qobject_cast<tavolo::FrmInfo *>(window))
                    tavolo::FrmInfo::release();
                else if (window != m_main.get())
                    delete window.data();
            });
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            saveShot(window, name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
            if (dark) {
                const QStringList problems = kvn::testing::contrastProblems(window, 4.5);
                QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
            }
        }
        if (window != m_main.get())
            QTRY_VERIFY(!window); // a window that closes itself goes at the next turn
    }
}

void tst_DarkTheme::progressBarTextIsReadable_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<uint>("colour"); // 0: the desktop's highlight, as a new bar has it
    const QList<std::pair<const char *, uint>> colours{
        {"highlight", 0}, {"navy", 0x800000}, {"pale yellow", 0x99FFFF}};
    for (int style = 0; style < BarStyles.size(); ++style) {
        for (const auto &[name, colour] : colours)
            QTest::addRow("%s, %s", qPrintable(BarStyles.at(style)), name) << style << colour;
    }
}

// The bars paint their own text: measured against what is under it, in and beside the fill,
// on the desktop's highlight colour and on a dark and a light colour a host may choose.
void tst_DarkTheme::progressBarTextIsReadable()
{
    QFETCH(int, style);
    QFETCH(uint, colour);
    QApplication::setPalette(kvn::testing::darkPalette());
    const auto cleanup =
        qScopeGuard([] { QApplication::setPalette(QApplication::style()->standardPalette()); });
    kvnpgb::ucProgressBar bar;
    bar.setScrolling(Scrolling(style));
    if (colour != 0)
        bar.setColor(colour);
    bar.resize(220, 24);
    bar.setValue(50);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const auto [inside, outside] = barTextContrast(&bar);
    const QString measured =
        QStringLiteral("over the fill %1 : 1, beside it %2 : 1").arg(inside).arg(outside);
    QVERIFY2(inside == 0 || inside >= 4.5, qPrintable(measured));
    QVERIFY2(outside == 0 || outside >= 4.5, qPrintable(measured));
}

QTEST_MAIN(tst_DarkTheme)
#include "tst_darktheme.moc"
