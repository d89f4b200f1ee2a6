#include "frmmain.h"
#include "settingsload.h"
#include "tavolosettings.h"

#include "kvnuiscript.h"
#include "kvnutility.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>

#include <memory>

namespace {

// --help and --version answer on the terminal, before anything asks for a display. Any other
// argument is left alone, as the toolkit's own options (-platform, -style) are.
void answerOnTerminal(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavolo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVOLO_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("SQL workbench for ODBC data sources and Access database files.\n"
                       "Its files (TAVOLO.INI, the history, saved sheets) are kept in the "
                       "program's folder when that can be written, otherwise in ~/.config/tavolo "
                       "and ~/.local/state/tavolo; TAVOLO_HOME names a folder for all of them."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Parsed, not processed: an option the workbench does not know is no error here.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help))
        parser.showHelp(); // exits
    if (parser.isSet(version))
        parser.showVersion(); // exits
}

} // namespace

int main(int argc, char *argv[])
{
    answerOnTerminal(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavolo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavolo"));
    QApplication::setApplicationVersion(QStringLiteral(TAVOLO_VERSION));
    // The name of the installed desktop entry: Wayland docks match the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVOLO_APP_ID));
    kvn::useIconTheme();
    // The installed icon when the theme has it, the one built in otherwise (a run from the build
    // tree), never the toolkit's logo.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("tavolo"), QIcon(QStringLiteral(":/tavolo/tavolo.svg"))));

    // The settings file is read once for the whole start, however long it is.
    auto startup = std::make_unique<tavolo::SettingsLoad>(tavolo::settingsFileName());
    tavolo::readStartupSettings(tavolo::settings());
    tavolo::FrmMain main;
    main.show();
    main.load();
    startup.reset();
    // Closing the main window ends the program once the exit save has run.
    kvn::UiScript::startFromEnvironment(kvn::UiScript::WhenDone::Quit);
    return kvn::UiScript::exitCode(QApplication::exec());
}
