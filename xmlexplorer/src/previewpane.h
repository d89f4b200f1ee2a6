#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>

namespace xmlexplorer {

class PreviewPanePrivate;

/**
 * The browser view of the explorer: shows the page found at a "file:" address, with
 * JavaScript off and nothing loaded from the network. The browser engine starts, and the page
 * loads, only when the pane is first shown; loading runs outside the window's event handling,
 * so a slow page never holds the window up; while it loads, a busy bar says so. A file larger
 * than LargeFileSize, which the engine takes minutes to show, waits behind a note with a
 * button that loads it anyway. Where the engine cannot run (as root without
 * QTWEBENGINE_DISABLE_SANDBOX=1, or in an application made without Qt::AA_ShareOpenGLContexts),
 * the pane says so instead.
 */
class PreviewPane : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QUrl loadedUrl READ loadedUrl)
    Q_PROPERTY(bool available READ isAvailable)
    Q_PROPERTY(bool loading READ isLoading)

public:
    explicit PreviewPane(QWidget *parent = nullptr);
    ~PreviewPane() override;

    /** Shows @p address: now when the pane is showing, otherwise when it is next shown. */
    void Navigate(const QUrl &address);
    /** The address last given. */
    QUrl url() const;
    /** The address the engine was last asked to load; empty until the pane was shown. */
    QUrl loadedUrl() const;
    /** Whether the engine is loading a page. */
    bool isLoading() const;
    /** Loads a large file that waits behind its note. */
    void renderAnyway();
    /** Whether the browser engine can run in this process. */
    static bool isAvailable();

    /** Files larger than this wait for renderAnyway(). */
    static constexpr qint64 LargeFileSize = 2 * 1024 * 1024;

Q_SIGNALS:
    void loadFinished(bool ok);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<PreviewPanePrivate> d;
};

} // namespace xmlexplorer
