/*
 * Shows a local XML file as the browser renders it, in a web engine view built only the first time
 * the pane is shown. Navigate records the address and load() decides what to show: an unconfirmed
 * local file above LargeFileSize gets a note with a "Render Anyway" button, and anything else goes
 * to the view. The view's off-the-record profile blocks requests that are not file or data, and
 * turns off scripts, plugins and remote access. A busy bar is visible while a load runs.
 */
#include "previewpane.h"

#include "xmlexplorerlogging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <unistd.h>

namespace xmlexplorer {

// Info and warnings are on by default, and debug messages only when logging rules enable them; the
// tree window logs under this category too.
Q_LOGGING_CATEGORY(lcXmlExplorer, "halvera.xmlexplorer", QtInfoMsg)

namespace {

// Only the local file and what it names on disk may load.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Called for each request made through the profile: a file or data URL passes, and any other
    // scheme, such as https for a stylesheet the XML names, is blocked.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("file") && scheme != QLatin1String("data"))
            info.block(true);
    }
};

} // namespace

class PreviewPanePrivate
{
public:
    PreviewPane *q = nullptr;
    // The address last given to Navigate, loaded or not; loadedUrl is the one last handed to the
    // view.
    QUrl url;
    QUrl loadedUrl;
    QUrl confirmedUrl; ///< a large file the user chose to load
    QWebEngineView *view = nullptr;
    QLabel *notice = nullptr;
    QWidget *largeNote = nullptr;
    QLabel *largeText = nullptr;
    QProgressBar *busy = nullptr;
    // Set by the first showEvent; until then load() does nothing, so calling Navigate before the
    // pane is shown only records the address.
    bool shown = false;
    bool loading = false;

    // Returns the file size when the note should show, else -1: non-local URLs, the confirmed URL,
    // missing paths and files of at most LargeFileSize all give -1.
    qint64 largeSize() const
    {
        if (!url.isLocalFile() || url == confirmedUrl)
            return -1;
        const QFileInfo file(url.toLocalFile());
        return file.isFile() && file.size() > PreviewPane::LargeFileSize ? file.size() : -1;
    }
    void load();
    void setLoading(bool on)
    {
        loading = on;
        busy->setVisible(on);
    }
};

void PreviewPanePrivate::load()
{
    if (!shown || !view)
        return;
    const qint64 size = largeSize();
    if (size >= 0) {
        // Stops a load of an earlier address that is still running, so it does not carry on behind
        // the note.
        if (loading)
            view->stop();
        setLoading(false);
        largeText->setText(
            PreviewPane::tr("%1 is %2. The browser view may take minutes to show a file "
                            "this large; the tree and the source are ready now.")
                .arg(QFileInfo(url.toLocalFile()).fileName(), QLocale().formattedDataSize(size)));
        view->hide();
        largeNote->show();
        return;
    }
    largeNote->hide();
    view->show();
    loadedUrl = url;
    // An invalid address, such as an empty QUrl, leaves the busy bar hidden.
    setLoading(url.isValid());
    view->load(url);
}

PreviewPane::PreviewPane(QWidget *parent)
    : QWidget(parent), d(std::make_unique<PreviewPanePrivate>())
{
    d->q = this;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    d->busy = new QProgressBar(this);
    d->busy->setObjectName(QStringLiteral("prgPreview"));
    d->busy->setRange(0, 0); // the engine's own progress stands still on a large file
    d->busy->setFormat(tr("Loading..."));
    d->busy->setTextVisible(true);
    d->busy->hide();
    layout->addWidget(d->busy);

    d->largeNote = new QWidget(this);
    auto *noteLayout = new QVBoxLayout(d->largeNote);
    d->largeText = new QLabel(d->largeNote);
    d->largeText->setObjectName(QStringLiteral("lblLargeFile"));
    d->largeText->setWordWrap(true);
    d->largeText->setAlignment(Qt::AlignCenter);
    auto *renderButton = new QPushButton(tr("Render Anyway"), d->largeNote);
    renderButton->setObjectName(QStringLiteral("cmdRenderAnyway"));
    renderButton->setAutoDefault(false);
    connect(renderButton, &QPushButton::clicked, this, &PreviewPane::renderAnyway);
    noteLayout->addStretch(1);
    noteLayout->addWidget(d->largeText);
    noteLayout->addWidget(renderButton, 0, Qt::AlignCenter);
    noteLayout->addStretch(1);
    d->largeNote->hide();
    layout->addWidget(d->largeNote, 1);
}

PreviewPane::~PreviewPane()
{
    // The page goes before the profile it was made with.
    delete d->view;
}

bool PreviewPane::isAvailable()
{
    // Loaded into a host whose application was made without shared OpenGL contexts, the engine
    // crashes on its first page.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
        return false;
    // The engine aborts the whole process when its sandbox cannot start, which it cannot as
    // root; running it without one is the user's explicit choice.
    if (geteuid() != 0)
        return true;
    // As root, a non-zero QTWEBENGINE_DISABLE_SANDBOX or --no-sandbox anywhere in
    // QTWEBENGINE_CHROMIUM_FLAGS counts as that choice.
    return qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0 ||
           qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
               .contains(QLatin1String("--no-sandbox"));
}

void PreviewPane::Navigate(const QUrl &address)
{
    d->url = address;
    d->load();
}

void PreviewPane::renderAnyway()
{
    // Only one address is exempt at a time: confirming another replaces it, while returning to
    // this one later loads it without the note.
    d->confirmedUrl = d->url;
    d->load();
}

bool PreviewPane::isLoading() const
{
    return d->loading;
}

QUrl PreviewPane::url() const
{
    return d->url;
}

QUrl PreviewPane::loadedUrl() const
{
    return d->loadedUrl;
}

void PreviewPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Setup runs once; later shows only pass the event on.
    if (d->shown)
        return;
    d->shown = true;
    if (!isAvailable()) {
        const QString why =
            !QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)
                ? tr("The preview needs a host application that shares OpenGL contexts "
                     "(Qt::AA_ShareOpenGLContexts).")
                : tr("The preview cannot run as root unless QTWEBENGINE_DISABLE_SANDBOX=1 is set.");
        // The notice stands where the view would be; view stays null, so load() returns early from
        // now on.
        d->notice = new QLabel(why, this);
        d->notice->setObjectName(QStringLiteral("lblPreview"));
        d->notice->setAlignment(Qt::AlignCenter);
        d->notice->setWordWrap(true);
        layout()->addWidget(d->notice);
        return;
    }
    auto *profile = new QWebEngineProfile(this); // off the record: nothing kept on disk
    profile->setUrlRequestInterceptor(new LocalOnlyInterceptor(profile));
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);

    d->view = new QWebEngineView(profile, this);
    static_cast<QVBoxLayout *>(layout())->addWidget(d->view, 1);
    // Loads the view starts on its own, such as following a link, also show the busy bar.
    connect(d->view, &QWebEngineView::loadStarted, this, [this] { d->setLoading(true); });
    connect(d->view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        d->setLoading(false);
        if (!ok)
            qCWarning(lcXmlExplorer, "preview of %s did not load",
                      qUtf8Printable(d->view->url().toDisplayString()));
        Q_EMIT loadFinished(ok);
    });
    // Loads an address given by Navigate before the first show.
    if (d->url.isValid())
        d->load();
}

} // namespace xmlexplorer
