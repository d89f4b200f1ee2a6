#include "kvnutility.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include <dlfcn.h>

namespace kvn {

QString withTrailingSeparator(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString result = path;
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    if (result != QLatin1String("/"))
        result += QLatin1Char('/');
    return result;
}

bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool folderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString valueOrDefault(const QString &value, const QString &defaultValue)
{
    return value.isEmpty() ? defaultValue : value;
}

QString specialFolder(int folder)
{
    switch (static_cast<SpecialFolder>(folder)) {
    case SpecialFolder::Desktop: {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        return folderExists(desktop) ? desktop : QDir::homePath();
    }
    case SpecialFolder::Drives:
        return QDir::rootPath();
    }
    return QString();
}

QString field(const QString &text, int n, const QString &delimiter)
{
    if (n < 1 || delimiter.isEmpty())
        return n == 1 ? text : QString();
    const QStringList fields = text.split(delimiter);
    return n <= fields.size() ? fields.at(n - 1) : QString();
}

QString errorText(const QString &operation, long long number, const QString &text)
{
    return QStringLiteral("%1 : %2 %3").arg(operation).arg(number).arg(text);
}

void suspendDrawing(QWidget *window, bool suspend)
{
    if (!window)
        return;
    window->setUpdatesEnabled(!suspend);
    if (!suspend)
        window->update();
}

void setUpWindow(QWidget *window, QObject *reserved)
{
    Q_UNUSED(reserved);
    if (!window)
        return;
    if (!window->testAttribute(Qt::WA_SetWindowIcon) && !QApplication::windowIcon().isNull())
        window->setWindowIcon(QApplication::windowIcon());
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

QString dataFolder(const char *overrideVariable, const QString &ownFolder, const QString &appName)
{
    const QString overridden = qEnvironmentVariable(overrideVariable);
    if (!overridden.isEmpty()) {
        QDir().mkpath(overridden);
        return withTrailingSeparator(QDir(overridden).absolutePath());
    }
    const QFileInfo own(ownFolder);
    if (own.isDir() && own.isWritable())
        return withTrailingSeparator(own.absoluteFilePath());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QLatin1Char('/') + appName;
    QDir().mkpath(config);
    return withTrailingSeparator(config);
}

QString moduleFolder(const void *address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return withTrailingSeparator(QCoreApplication::applicationDirPath());
    return withTrailingSeparator(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath());
}

} // namespace kvn
