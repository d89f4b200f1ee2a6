#include "frmmain.h"
#include "tavolosettings.h"

#include "kvnuiscript.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavolo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavolo"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tavolo")));

    tavolo::readStartupSettings(tavolo::settings());
    tavolo::FrmMain main;
    main.show();
    main.load();
    // Closing the main window ends the program once the exit save has run.
    kvn::UiScript::startFromEnvironment(kvn::UiScript::WhenDone::Quit);
    return kvn::UiScript::exitCode(QApplication::exec());
}
