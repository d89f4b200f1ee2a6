#include "host.h"
#include "hostoptions.h"
#include "hostoutput.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    HostOptions options;
    if (!options.parse(arguments)) {
        HostOutput::error(options.errorString());
        std::fputs(qPrintable(HostOptions::usage()), stderr);
        return 1;
    }
    if (options.help) {
        std::fputs(qPrintable(HostOptions::usage()), stdout);
        return 0;
    }

    // A command-line host also runs where there is no display (a terminal, a build machine):
    // component windows then live off screen, as under the test suite.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // Components that show web pages load the browser engine after the application exists; it
    // needs OpenGL contexts shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // Listing needs no display; components may open windows.
    std::unique_ptr<QCoreApplication> app;
    if (options.list)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvera-host"));

    Host host;
    return host.run(options);
}
