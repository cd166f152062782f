#include "app/application.h"
#include "app/dryrun.h"
#include "app/headlessquestions.h"
#include "app/instancechannel.h"
#include "app/mainwindow.h"
#include "app/programstyle.h"
#include "app/quitafterframe.h"
#include "app/startoptions.h"
#include "app/widgetquestions.h"
#include "platform/logind.h"
#include "settings/apppaths.h"

#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    DrawOffScreenWhenUnwatched(argc, argv);
    KeepQtNoticesOffUnwatchedStarts(argc, argv);
    KestrixApplication app(argc, argv);

    StartOptions options = ParseStartOptions(app.arguments());
    if (options.error.isEmpty() && !options.help && !options.version)
        options.error = CheckStartPaths(options, QDir::currentPath());
    if (!options.error.isEmpty()) {
        // The mistake and how the command line goes; --help says the rest.
        const QString usage = StartOptionsUsage().section(u'\n', 0, 0);
        std::fprintf(stderr, "kestrix: %s\n%s\nSee \"kestrix --help\" for every option and the exit statuses.\n",
                     qPrintable(options.error), qPrintable(usage));
        return 2;
    }
    if (options.help || options.version) {
        if (options.help)
            std::fputs(qPrintable(StartOptionsUsage()), stdout);
        else
            std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                        qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }

    AppPaths::init(QCoreApplication::applicationFilePath(),
                   QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (options.dryRun)
        return DryRun(options);

    // One program per user and program folder: a later start hands its files
    // and its run to the program that runs already, and ends.
    std::unique_ptr<TInstanceChannel> channel;
    if (HandsOverToRunningProgram(options)) {
        channel = std::make_unique<TInstanceChannel>(
            TInstanceChannel::SocketPath(TInstanceChannel::RuntimeFolder(), AppPaths::appDir()));
        QString message;
        switch (channel->claimOrHandOver(RequestFromStartOptions(options, QDir::currentPath()), &message)) {
        case TInstanceChannel::Outcome::HandedOver:
            return 0;
        case TInstanceChannel::Outcome::Listening:
            break;
        case TInstanceChannel::Outcome::Refused:
            // What the program cannot carry out, this start could not either.
            std::fprintf(stderr, "kestrix: the program already running refused the request: %s\n",
                         qPrintable(message));
            return 1;
        case TInstanceChannel::Outcome::NoAnswer:
            // The request is not lost: this start does the work itself.
            std::fprintf(stderr, "kestrix: the program already running did not take the request (%s); "
                                 "opening another window.\n",
                         qPrintable(message));
            channel.reset();
            break;
        case TInstanceChannel::Outcome::Unavailable:
            // Nothing was handed anywhere: this start runs on its own.
            std::fprintf(stderr, "kestrix: %s; this start runs on its own.\n", qPrintable(message));
            channel.reset();
            break;
        }
    }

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
    app.onTerminationSignals([&formMain](int signal, int count) { formMain.TerminationSignal(signal, count); });
    if (channel) {
        QObject::connect(channel.get(), &TInstanceChannel::requestReceived, &formMain,
                         &TFormMain::OpenHandedRequest);
        // Requests are read once start-up, and the run its own command line
        // asks for, have begun; they wait on the socket until then.
        QObject::connect(&formMain, &TFormMain::shownAndLoaded, channel.get(), [&channel] {
            QTimer::singleShot(0, channel.get(), &TInstanceChannel::startAccepting);
        });
        // A start after this one opens its own window: this one is ending.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, channel.get(), &TInstanceChannel::close);
    }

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
