#pragma once

#include "thumbnaildecoder.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QThreadPool>

#include <functional>

class QAbstractButton;
class QFileSystemModel;
class QLabel;
class QScrollBar;
class QStatusBar;
class QToolButton;
class QTreeView;
class QUrl;

namespace imagebrowser {

class ProgressStrip;

/**
 * The image browser window: a folder tree on the left, on the right a scrolling sheet of
 * thumbnail buttons for the images of the chosen folder. Thumbnails are decoded on a pool of
 * worker threads and placed in file order as they arrive, so the window stays live; choosing
 * another folder drops the running fill at once. The arrow keys, Page Up, Page Down, Home and
 * End move the selection, and the sheet scrolls to keep it in view.
 */
class FrmThumbs : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString Imagen READ imagen)
    Q_PROPERTY(QString folder READ folder)
    Q_PROPERTY(int selectedIndex READ selectedIndex)
    Q_PROPERTY(int thumbnailCount READ thumbnailCount)
    Q_PROPERTY(bool filling READ isFilling)

public:
    explicit FrmThumbs(QWidget *parent = nullptr);
    ~FrmThumbs() override;

    /** Shows the images of @p path. Writes "Last Path": @p path when it could be opened, the
     *  library's folder otherwise, in which case the folder shown before stays listed. */
    void browse(const QString &path);
    /** A folder chosen in the tree by its display name and file-system path; the desktop and
     *  "my computer" nodes go to their special folders. */
    void folderChosen(const QString &displayName, const QString &path);

    /** The folder the thumbnails come from, with a trailing "/". */
    QString folder() const;
    /** Full path of the last clicked image. */
    QString imagen() const { return m_imagen; }
    int selectedIndex() const { return m_selectedIndex; }
    /** Number of thumbnails made so far. */
    int thumbnailCount() const { return m_thumbnailCount; }
    bool isFilling() const { return m_filling; }
    /** Thumbnail button @p index, or nullptr. */
    QToolButton *thumbnail(int index) const;

    /** The settings file "halvera.ini" that "Last Path" goes to. */
    static QString settingsFile();
    /** The library's own folder, ending in "/". */
    static QString libraryFolder();

    /** Replaces the desktop's "open" (tests keep files from opening in real programs). */
    void setOpener(std::function<void(const QUrl &)> opener);

public Q_SLOTS:
    void done(int result) override;

Q_SIGNALS:
    /** A fill has placed its last thumbnail (not sent for a fill that was dropped). */
    void fillFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QToolButton *makeButton();
    void startFill();
    void takeReadyResults();
    void placeThumbnail(const ThumbnailDecoder::ImageFile &file, const QImage &image);
    void finishFill();
    void cancelFill();
    void clearThumbnails();
    void layoutWindow();
    void layoutSheet();
    void placeProgressStrip();
    void thumbnailClicked(QAbstractButton *button);
    void thumbnailDoubleClicked(QAbstractButton *button);
    bool moveSelection(int key);
    void scrollToSelection();
    void setFolder(const QString &folder);
    void writeLastPath(const QString &value);

    QTreeView *m_dirMain = nullptr;
    QFileSystemModel *m_folders = nullptr;
    QWidget *m_picFrame = nullptr;
    QWidget *m_picSlide = nullptr;
    QScrollBar *m_vsbSlide = nullptr;
    QStatusBar *m_sbrMain = nullptr;
    QLabel *m_panel1 = nullptr;
    QLabel *m_panel2 = nullptr;
    ProgressStrip *m_picProgress = nullptr;
    QList<QToolButton *> m_optThumb;

    QString m_folder;
    QString m_imagen;
    int m_selectedIndex = 0;
    int m_thumbnailCount = 0;
    bool m_activated = false;
    bool m_filling = false;

    QList<ThumbnailDecoder::ImageFile> m_files;
    qsizetype m_nextResult = 0;
    QThreadPool m_pool;
    QFuture<QImage> m_future;
    QFutureWatcher<QImage> *m_watcher = nullptr;
    std::function<void(const QUrl &)> m_opener;
};

} // namespace imagebrowser
