// The log window over the log a real run writes (the real encoder, the run
// engine): the files that failed come first, with their reasons, and the
// files that converted are not among them.
#include "app/batchruncontroller.h"
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "batch/ui/logwindow.h"
#include "settings/mp3settings.h"
#include "support/lamefixtures.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

TEST(RunLog, TheLogWindowListsTheFilesThatFailedWithTheirReasons)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain window;
    window.show();
    QDir().mkpath(dir.file(S("in")));
    const QString good = dir.file(S("in/good.wav"));
    ASSERT_TRUE(MakeTone(good, 1));
    const QString six = dir.file(S("in/six.wav"));
    ASSERT_TRUE(MakeTone(six, 0.5, 6));
    const QString text = dir.write(S("in/notes.wav"), QByteArray("this is no wave file\n").repeated(50));
    window.fileList().AddFiles({good, six, text});

    questions.allowUnexpected(); // the question at the end of the run, whatever it says: No
    questions.answerMessageBox(IDNO);
    window.batchRun().EncodeCommand();
    ASSERT_FALSE(GlobalVars.LogLines.isEmpty());

    QStringList listed;
    QString heading;
    QTimer::singleShot(0, [&] {
        auto *log = qobject_cast<TFormLog *>(QApplication::activeModalWidget());
        ASSERT_NE(log, nullptr);
        heading = log->LabelFailures->text();
        for (int i = 0; i < log->ListFailures->count(); ++i)
            listed << log->ListFailures->item(i)->text();
        log->ButtonOK->click();
    });
    window.ActionViewLog->trigger();

    EXPECT_EQ(heading, S("2 files were not converted:")) << GlobalVars.LogLines.join(u'\n').toStdString();
    ASSERT_EQ(listed.size(), 2) << listed.join(u'\n').toStdString();
    EXPECT_TRUE(listed.filter(S("six.wav: ")).size() == 1 && listed.filter(S("6 channels")).size() == 1)
        << listed.join(u'\n').toStdString();
    EXPECT_EQ(listed.filter(S("notes.wav: ")).size(), 1) << listed.join(u'\n').toStdString();
    EXPECT_TRUE(listed.filter(S("good.wav")).isEmpty());
}

} // namespace
