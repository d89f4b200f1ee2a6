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
