// Not a check: pictures of the program's windows as a user sees them, in
// every shipped skin and with none, for people to look at and for the help
// manual. scripts/screenshots runs this under a virtual X server with a
// window manager, at scale 1 and 2; elsewhere it is skipped.
//   KESTRIX_SCREENSHOT_DIR  where the pictures go: <skin>/<window>-x<scale>.png
#include "app/playbackcontroller.h"
#include "app/batchruncontroller.h"
#include "app/formabout.h"
#include "app/formutils.h"
#include "app/helpwindow.h"
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "app/nowplayingstrip.h"
#include "app/selectskinform.h"
#include "app/widgetquestions.h"
#include "batch/batchdriver.h"
#include "batch/filerun.h"
#include "batch/infofile.h"
#include "batch/redirector.h"
#include "batch/ui/filelistmodel.h"
#include "batch/ui/logwindow.h"
#include "batch/ui/progresswindow.h"
#include "batch/ui/runsummarywindow.h"
#include "batch/ui/shutdownwindow.h"
#include "cd/ui/mediaplayers.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/ui/lameoptionsdialog.h"
#include "settings/ui/optionsdialog.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

// Lets the window manager frame and map the window and Qt paint it.
void settle(int ms = 400)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QTest::qWait(20);
}

class Shooter {
public:
    Shooter(const QString &folder, const QString &skin)
        : m_folder(QDir(folder).filePath(skin.toLower()))
        , m_scale(qEnvironmentVariable("QT_SCALE_FACTOR", S("1")))
    {
        QDir().mkpath(m_folder);
    }

    // The window with its frame, from the screen; `raise` false leaves the
    // activation alone, so that a menu open over the window stays open.
    void take(QWidget *window, const QString &name, bool raise = true)
    {
        if (raise) {
            window->raise();
            window->activateWindow();
        }
        QPixmap shot;
        // Until the window manager has framed it, a window grabs without its
        // frame, or as nothing.
        QElapsedTimer framing;
        framing.start();
        while (window->frameGeometry() == window->geometry() && framing.elapsed() < 2000)
            QTest::qWait(20);
        for (int attempt = 0; attempt < 5 && shot.isNull(); ++attempt) {
            settle();
            // What of it is on the screen: a window larger than the screen shows so.
            const QRect frame = window->frameGeometry().intersected(window->screen()->geometry());
            shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        }
        const QString file = QDir(m_folder).filePath(S("%1-x%2.png").arg(name, m_scale));
        EXPECT_TRUE(shot.save(file)) << file.toStdString() << " frame " << window->frameGeometry().x() << ","
                                     << window->frameGeometry().y() << " " << window->frameGeometry().width() << "x"
                                     << window->frameGeometry().height() << " geometry " << window->geometry().x() << ","
                                     << window->geometry().y() << " " << window->width() << "x" << window->height()
                                     << " screen " << window->screen()->geometry().width() << "x"
                                     << window->screen()->geometry().height();
    }

private:
    QString m_folder;
    QString m_scale;
};

QString tone(const ProgramDir &dir, const char *name, int seconds)
{
    const QString wav = dir.file(S(name));
    QProcess::execute(S("sox"), {S("-n"), S("-r"), S("44100"), S("-c"), S("2"), wav, S("synth"),
                                 QString::number(seconds), S("sine"), S("440"), S("vol"), S("0.2")});
    return wav;
}

// A run's log with two files that failed, as the log window shows it.
QStringList failedRunLog()
{
    return {
        S("Command: /usr/bin/lame -V 2 \"/home/user/Music/Live at the Hall.wav\" \"/home/user/Music/Live at the Hall.mp3\""),
        S("LAME 3.100 64bits (http://lame.sf.net)"),
        S("Using polyphase lowpass filter, transition band: 18671 Hz - 19205 Hz"),
        S("Encoding /home/user/Music/Live at the Hall.wav"),
        S("      to /home/user/Music/.kx-5jgfcr.part"),
        S("Encoding as 44.1 kHz j-stereo MPEG-1 Layer III VBR(q=2)"),
        S("-------------------------------------------------------------------------------"),
        S("   kbps        LR    MS  %     long switch short %"),
        S("  191.4       26.8  73.2        89.4   5.9   4.7"),
        S("Writing LAME Tag...done"),
        S("ReplayGain: -9.1dB"),
        S("Encoded 2310 frames in 0:03 (CPU: 0:02) (33.21x)"),
        S(""),
        S("\"/home/user/Music/surround.wav\" cannot be converted: it has 6 channels; only mono and stereo can be "
          "encoded."),
        S(""),
        S("Command: /usr/bin/lame -V 2 \"/home/user/Music/float.wav\" \"/home/user/Music/float.mp3\""),
        S("LAME 3.100 64bits (http://lame.sf.net)"),
        S("Unsupported data format: 0x0003"),
        S("The encoder ended with exit code 1."),
        S(""),
        S("Encoded one file in 0:00:04"),
        S("There were unexpected LAME messages for 2 files, please check log for error messages."),
    };
}

// Calls `act` with the modal dialog of type T once it is open.
template <class T> void onModal(const std::function<void(T &)> &act)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start(20);
}

// An encode run of the list with a damaged file on top: the list and the
// progress window (with and without its histogram) while the long file is
// a third done, the question at the end that names the failed file, and the
// list after the run. The encoder is held still while the pictures are taken.
void shootRun(TFormMain &w, ProgramDir &dir, ScriptedQuestions &questions, Shooter &shoot, const QString &longFile)
{
    GlobalVars.Encoder = S("/usr/bin/lame");
    GlobalVars.Jobs = 1;
    GlobalVars.EncoderTimeout = 0;
    MP3Settings.VbrEnabled = true;
    MP3Settings.VbrQuality = 2;
    const QString damaged = dir.write(S("Interlude (damaged).wav"), QByteArray("no sound in here\n").repeated(40));
    w.fileList().AddFiles({damaged});
    w.fileList().model()->moveRowsBefore({int(w.fileList().model()->list().indexOf(damaged))}, 0);

    bool shot = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TFormProgress *progress = w.batchRun().progressWindow();
        const std::vector<const TFileRun *> files = w.batchRun().driver().filesInFlight();
        if (shot || !progress || files.empty() || files.front()->input != longFile || files.front()->percent < 30
            || !progress->ButtonHistogram->isEnabled())
            return;
        shot = true;
        poll.stop();
        const auto child = pid_t(files.front()->redirector->ProcessInfo().processId);
        ::kill(child, SIGSTOP);
        // The list as the run shows it; hiding the window does not end the run.
        progress->hide();
        shoot.take(&w, S("main-running"));
        progress->show();
        shoot.take(progress, S("progress"));
        progress->ButtonHistogram->click();
        shoot.take(progress, S("progress-histogram"));
        progress->ButtonHistogram->click();
        ::kill(child, SIGCONT);
    });
    poll.start(10);
    questions.answerMessageBoxWith([&](const MessageBoxRequest &request) {
        onModal<QMessageBox>([&](QMessageBox &box) {
            shoot.take(&box, S("run-failed"));
            box.button(QMessageBox::No)->click();
        });
        return WidgetQuestions(&w).messageBox(request);
    });
    w.batchRun().EncodeCommand();
    EXPECT_TRUE(shot) << "the run ended before its pictures were taken";
    shoot.take(&w, S("main-after-run"));
}

TEST(Screenshots, EveryWindowInEverySkin)
{
    const QString shots = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
    if (shots.isEmpty() || QGuiApplication::platformName() != S("xcb"))
        GTEST_SKIP() << "set KESTRIX_SCREENSHOT_DIR and run under X (scripts/screenshots)";
    QStringList skins = {S("None")};
    for (const QString &file : QDir(SourceDir() + S("/data/Skins")).entryList({S("*.mskn")}, QDir::Files))
        skins << QFileInfo(file).completeBaseName();

    for (const QString &skin : skins) {
        SCOPED_TRACE(skin.toStdString());
        ProgramDir dir;
        dir.copyFromBuild(S("Skins"));
        dir.copyFromBuild(S("help"));
        IniFile(AppPaths::sondrikIniFile()).writeString(S("General"), S("Skin"), skin);
        ScriptedQuestions questions;
        questions.allowUnexpected();
        Shooter shoot(shots, skin);

        // The converter page with a list and a file paused in its strip.
        const QString played = tone(dir, "Overture (live).wav", 200);
        TFormMain w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.fileList().AddFiles({played, tone(dir, "Second movement.wav", 1), tone(dir, "Finale.wav", 1)});
        w.fileListView()->setCurrentIndex(w.fileList().model()->index(0, 0));
        w.toolButton(QStringLiteral("Please audio files"))->trigger();
        if (QTest::qWaitFor([&] { return w.playback().filePlayer()->LengthMs() > 0; }, 3000)) {
            w.playback().filePlayer()->SeekTo(83000);
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.playback().filePlayer()->PositionMs() >= 83000; }, 3000));
            w.playback().PauseCommand();
        }
        w.SetStatusText(1, S("3 files"));
        shoot.take(&w, S("main"));
        w.playback().StopCommand();

        // The menus that add a folder: the "Add" button's and the converter menu.
        if (auto *add = qobject_cast<QToolButton *>(w.toolBar()->widgetForAction(w.toolButton(S("Add audio files"))))) {
            add->menu()->popup(add->mapToGlobal(QPoint(0, add->height())));
            shoot.take(&w, S("main-add-menu"), false);
            add->menu()->hide();
        }
        for (QAction *top : w.menuBar()->actions()) {
            if (top->text() != S("Wav MP3 Converter"))
                continue;
            top->menu()->popup(w.menuBar()->mapToGlobal(w.menuBar()->actionGeometry(top).bottomLeft()));
            shoot.take(&w, S("main-converter-menu"), false);
            top->menu()->hide();
        }

        shootRun(w, dir, questions, shoot, played);

        // The windows that end a conversion and a rip.
        {
            GlobalVars.LogLines = failedRunLog();
            RunEndSummary conversion;
            conversion.done = 8;
            conversion.skipped = 2;
            conversion.elapsed = 72.0 / 86400.0;
            conversion.outputFolder = S("/home/user/Music/MP3");
            TFormRunSummary *summary = ShowRunSummaryWindow(&w, conversion);
            EXPECT_NE(summary, nullptr);
            if (summary) {
                shoot.take(summary, S("run-summary"));
                summary->close();
            }
            RunEndSummary rip;
            rip.kind = RunEndSummary::Kind::Rip;
            rip.done = 5;
            rip.accurate = 5;
            rip.outputFolder = S("/home/user/Music/The Kestrels/Songs of the Open Sky (Deluxe Edition, 2024)");
            summary = ShowRunSummaryWindow(&w, rip);
            EXPECT_NE(summary, nullptr);
            if (summary) {
                shoot.take(summary, S("rip-summary"));
                summary->close();
            }
        }

        // The log of a run with failed files.
        LoadInfoFile(dir.file(S("kestrix.dat")));
        {
            TFormLog log(&w);
            log.setLines(failedRunLog());
            log.show();
            shoot.take(&log, S("log"));
        }

        // Every page of the LAME options, with an output folder that keeps the tree.
        {
            MP3Settings.UseInputDir = false;
            MP3Settings.OutDir = S("/home/user/Music/MP3/");
            MP3Settings.KeepTree = true;
            // Placed as the "Option" command places it.
            TFormLameOptions lame(w.sideBar(), &w);
            lame.FillFromSettings();
            lame.adjustSize();
            CenterOver(&lame, &w);
            FitOnScreen(&lame);
            lame.show();
            for (int i = 0; i < lame.PageControl->count(); ++i) {
                lame.PageControl->setCurrentIndex(i);
                shoot.take(&lame, S("lame-options-%1").arg(i + 1));
            }
        }
        {
            TFormOptions options(&w);
            options.adjustSize();
            CenterOver(&options, &w);
            FitOnScreen(&options);
            options.show();
            shoot.take(&options, S("program-options"));
        }
        w.CustomItem11Click();
        shoot.take(w.SelectSkinForm(), S("skins"));
        w.SelectSkinForm()->CancelButton->click();
        w.CustomItem19Click();
        shoot.take(w.FormAbout(), S("about"));
        w.FormAbout()->close();
        {
            TFormShutdown shutdown(&w, std::chrono::hours(1));
            shutdown.show();
            shoot.take(&shutdown, S("shutdown"));
        }
        {
            THelpWindow help(AppPaths::helpFile(), &w);
            help.setAttribute(Qt::WA_DeleteOnClose, false);
            help.show();
            shoot.take(&help, S("help"));
        }
        w.close();
    }
}

} // namespace
