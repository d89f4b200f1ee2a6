/*
 * Runs the host program on the browser component as a separate process, driven by a command
 * script, and checks what it prints. The test writes halvera.ini with CRLF lines naming a folder
 * of two images as Last Path and points HALVERA_HOME at it. It then calls StartBrowse, which is
 * expected to open that folder. The script waits for the fill, reads the caption and status panel,
 * clicks the second button, reads Imagen and closes the window. Standard output must then be
 * exactly one line per get plus the call's result.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestImageBrowserHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startBrowseShowsLastFolder();
};

void TestImageBrowserHost::startBrowseShowsLastFolder()
{
    QTemporaryDir home;
    QTemporaryDir pictures;
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QVERIFY(image.save(pictures.filePath(u"sun.jpg"_s), "jpg"));
    QVERIFY(image.save(pictures.filePath(u"wide.bmp"_s), "bmp"));
    QFile ini(home.filePath(u"halvera.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Main]\r\nLast Path=" + QFile::encodeName(pictures.path()) + "\r\n");
    ini.close();

    QFile script(home.filePath(u"browse.txt"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("wait-idle\nget frmThumbs Caption\nget sbrMain_2 text\n"
                 "click optThumb_1\nget frmThumbs Imagen\nclose frmThumbs\n");
    script.close();

    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"HALVERA_HOME"_s, home.path());
    environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
    // An existing HALVERA_COMPONENT_PATH is kept; otherwise COMPONENT_FOLDER is used.
    if (!environment.contains(u"HALVERA_COMPONENT_PATH"_s))
        environment.insert(u"HALVERA_COMPONENT_PATH"_s, QStringLiteral(COMPONENT_FOLDER));
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(HALVERA_HOST), {u"KVNImageBrowser.cImageBrowser"_s, u"--script"_s,
                                              script.fileName(), u"--call"_s, u"StartBrowse"_s});
    QVERIFY(host.waitForFinished(120000));
    const QString err = QString::fromUtf8(host.readAllStandardError());
    // Standard error becomes the failure message, so a crash or error in the host shows why.
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(err));
    const QStringList out =
        QString::fromUtf8(host.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QString folder = pictures.path() + u'/';
    // sun.jpg sorts first and is selected after the fill, so the status panel shows it. The click
    // on optThumb_1 then selects wide.bmp, and StartBrowse returns nothing after the arrow.
    QCOMPARE(out, QStringList({u"get frmThumbs.Caption = Image Browser : Images: 2"_s,
                               u"get sbrMain_2.text = "_s + folder + u"sun.jpg"_s,
                               u"get frmThumbs.Imagen = "_s + folder + u"wide.bmp"_s,
                               u"call StartBrowse -> "_s}));
}

QTEST_GUILESS_MAIN(TestImageBrowserHost)
#include "tst_imagebrowser_host.moc"
