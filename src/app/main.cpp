#include "app/application.h"
#include "app/headlessquestions.h"
#include "app/mainwindow.h"
#include "app/programstyle.h"
#include "app/quitafterframe.h"
#include "app/startoptions.h"
#include "app/widgetquestions.h"
#include "platform/logind.h"
#include "settings/apppaths.h"

#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    KestrixApplication app(argc, argv);

    const StartOptions options = ParseStartOptions(app.arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(options.error), qPrintable(StartOptionsUsage()));
        return 2;
    }

    AppPaths::init(QCoreApplication::applicationFilePath(),
                   QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));

    // The program's style is set before any window exists, so that no widget
    // is told of a style change while start-up builds it.
    UseProgramStyle();

    // A run nobody watches asks nothing: a question would wait for ever.
    WidgetQuestions questions;
    HeadlessQuestions headless;
    SetQuestions(options.headless ? static_cast<IQuestions *>(&headless) : &questions);
    InstallBusyCursor();

    TFormMain formMain(options);
    questions.setOwner(&formMain);
    if (formMain.terminateRequested())
        return 1;
    app.onTerminationSignals([&formMain](int count) { formMain.TerminationSignal(count); });

    // Power actions and the sleep inhibitor go through logind; "close the
    // program" closes the main window so its close sequence runs.
    LogindPowerActions power([&formMain] { formMain.close(); });
    SetPowerActions(&power);

    // Start-up measurements end the program once its window is on the screen.
    if (qEnvironmentVariableIsSet("KESTRIX_QUIT_WHEN_SHOWN"))
        QObject::connect(&formMain, &TFormMain::shownAndLoaded, &formMain,
                         [&formMain] { new QuitAfterFirstFrame(&formMain, &formMain); });

    const int status = app.exec();
    return status != 0 ? status : formMain.exitStatus();
}
