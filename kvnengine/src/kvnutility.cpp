/*
 * Qt widget helpers: pausing repaint, giving windows the application icon and a fitted size,
 * switching minimise and maximise buttons, making themed icons findable, and converting twips to
 * pixels from a screen's logical resolution. Each window helper returns at once on a null widget.
 * The overload that sets buttons runs the basic set-up first, then changes window flags only for
 * actual windows.
 */
#include "kvnutility.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

namespace kvn {

void suspendDrawing(QWidget *window, bool suspend)
{
    if (!window)
        return;
    window->setUpdatesEnabled(!suspend);
    // Restarting schedules a repaint so changes made while drawing was off appear. Suspending
    // paints nothing.
    if (!suspend)
        window->update();
}

void setUpWindow(QWidget *window, QObject *reserved)
{
    Q_UNUSED(reserved);
    if (!window)
        return;
    // An icon set explicitly on the window is kept, and nothing is set when the application has no
    // icon.
    if (!window->testAttribute(Qt::WA_SetWindowIcon) && !QApplication::windowIcon().isNull())
        window->setWindowIcon(QApplication::windowIcon());
    // WA_Resized marks a size given by the caller. Only top-level windows are fitted, so child
    // widgets keep their layout sizes.
    if (!window->testAttribute(Qt::WA_Resized) && window->isWindow())
        window->adjustSize();
}

void setUpWindow(QWidget *window, bool minimizeButton, bool maximizeButton, bool reserved1,
                 bool reserved2)
{
    Q_UNUSED(reserved1);
    Q_UNUSED(reserved2);
    if (!window)
        return;
    // The basic set-up also runs for child widgets; the flag changes below apply to windows only.
    setUpWindow(window);
    if (!window->isWindow())
        return;
    // Changing window flags hides a shown window; show it again.
    const bool wasVisible = window->isVisible();
    window->setWindowFlag(Qt::WindowMinimizeButtonHint, minimizeButton);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, maximizeButton);
    if (wasVisible)
        window->show();
}

void useIconTheme()
{
    // Platforms without a desktop theme (offscreen, a bare X server) search Qt's resources only.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList system =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    // System icon directories are appended after Qt's own paths, skipping duplicates, so existing
    // paths keep their priority.
    for (const QString &path : system) {
        if (!paths.contains(path))
            paths.append(path);
    }
    QIcon::setThemeSearchPaths(paths);
    const QString family = QStringLiteral("breeze");
    const QString theme = QIcon::themeName();
    // A named desktop theme other than hicolor is kept, and the fixed family still serves as its
    // fallback.
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        QIcon::setThemeName(family);
    QIcon::setFallbackThemeName(family);
}

// A null widget, or one without a screen, falls back to the primary screen, and to 96 dpi without
// any screen. Since 1440 twips make an inch, 1440 twips on a 96 dpi screen give 96 pixels.
int twipsToPixels(int twips, const QWidget *onScreenOf)
{
    const QScreen *screen = onScreenOf ? onScreenOf->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return twipsToPixels(twips, screen ? screen->logicalDotsPerInch() : 96.0);
}

} // namespace kvn
