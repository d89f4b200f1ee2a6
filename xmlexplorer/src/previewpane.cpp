#include "previewpane.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <unistd.h>

namespace xmlexplorer {

namespace {

// Only the local file and what it names on disk may load.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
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
    QUrl url;
    QUrl loadedUrl;
    QWebEngineView *view = nullptr;
    QLabel *notice = nullptr;
    bool shown = false;
};

PreviewPane::PreviewPane(QWidget *parent)
    : QWidget(parent), d(std::make_unique<PreviewPanePrivate>())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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
    return qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0 ||
           qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
               .contains(QLatin1String("--no-sandbox"));
}

void PreviewPane::Navigate(const QUrl &address)
{
    d->url = address;
    if (d->shown && d->view) {
        d->loadedUrl = address;
        d->view->load(address);
    }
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
    if (d->shown)
        return;
    d->shown = true;
    if (!isAvailable()) {
        const QString why =
            !QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)
                ? tr("The preview needs a host application that shares OpenGL contexts "
                     "(Qt::AA_ShareOpenGLContexts).")
                : tr("The preview cannot run as root unless QTWEBENGINE_DISABLE_SANDBOX=1 is set.");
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
    layout()->addWidget(d->view);
    connect(d->view, &QWebEngineView::loadFinished, this, &PreviewPane::loadFinished);
    if (d->url.isValid()) {
        d->loadedUrl = d->url;
        d->view->load(d->url);
    }
}

} // namespace xmlexplorer
