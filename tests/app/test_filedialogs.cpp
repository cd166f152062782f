// The filters of the program's file dialogs as the dialog shows them: each
// name once with its patterns once, and the patterns the dialog filters by
// are the real ones, whatever notation a name uses for them.
#include "app/widgetquestions.h"
#include "batch/filelist.h"
#include "settings/questions.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

// The input types as kestrix.dat lists them.
const QStringList InputTypes = {S("Audio-Files=*.wav;*.aif;*.aiff;*.mp3"), S("Wave-Files (*.wav)=*.wav"),
                                S("MP3-Files (*.mp3)=*.mp3"), S("AIFF-Files (*.aif, *.aiff)=*.aif;*.aiff")};

TEST(FileDialogFilters, EachNameShowsItsPatternsOnce)
{
    struct Case {
        QString filter;
        const char *shown;
    };
    const Case cases[] = {
        // Names that carry their patterns, in the dialog's notation and in their own.
        {S("Log-Files (*.log)|*.log|Text-Files (*.txt)|*.txt|All Files (*.*)|*.*"),
         "Log-Files (*.log);;Text-Files (*.txt);;All Files (*.*)"},
        {BuildOpenFilter(InputTypes),
         "Audio-Files (*.wav *.aif *.aiff *.mp3);;Wave-Files (*.wav);;MP3-Files (*.mp3);;AIFF-Files (*.aif *.aiff);;"
         "All Files (*.*)"},
        {S("Disc images (*.cue;*.toc;*.nrg)|*.cue;*.toc;*.nrg|All Files (*.*)|*.*"),
         "Disc images (*.cue *.toc *.nrg);;All Files (*.*)"},
        {S("Skin files (*.mskn)|*.mskn"), "Skin files (*.mskn)"},
        // Names without patterns get theirs.
        {S("Kestrix Lame Options|*.kxo|All files|*.*"), "Kestrix Lame Options (*.kxo);;All files (*.*)"},
        {S("LAME|lame|All files (*)|*"), "LAME (lame);;All files (*)"},
        {S("All Support Graphics|*.bmp;*.jpg;*.jpeg;*.ico;*.png"),
         "All Support Graphics (*.bmp *.jpg *.jpeg *.ico *.png)"},
        // A name that is its pattern; brackets that hold no pattern are part of the name.
        {S("*.clt|*.clt"), "*.clt"},
        {S("Audio (lossless)|*.flac"), "Audio (lossless) (*.flac)"},
        // Blanks around parts, and a name without patterns, are dropped.
        {S(" Logs |*.log; *.txt|Nothing||"), "Logs (*.log *.txt)"},
        {QString(), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToQtFileFilter(c.filter), S(c.shown)) << c.filter.toStdString();
}

// The real open dialog: the names it lists, and what each one lets through.
TEST(FileDialogFilters, TheDialogFiltersByThePatternsItShows)
{
    QTemporaryDir dir;
    WidgetQuestions questions;
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFiles;
    request.directory = dir.path();
    request.filter = BuildOpenFilter(InputTypes);

    QStringList names;
    QList<QStringList> patterns;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *model = dialog->findChild<QFileSystemModel *>();
        ASSERT_NE(model, nullptr);
        names = dialog->nameFilters();
        for (const QString &name : std::as_const(names)) {
            dialog->selectNameFilter(name);
            patterns << model->nameFilters();
        }
        dialog->reject();
    });
    EXPECT_TRUE(questions.chooseFiles(request).isEmpty());
    EXPECT_EQ(names, (QStringList{S("Audio-Files (*.wav *.aif *.aiff *.mp3)"), S("Wave-Files (*.wav)"),
                                  S("MP3-Files (*.mp3)"), S("AIFF-Files (*.aif *.aiff)"), S("All Files (*.*)")}));
    EXPECT_EQ(patterns, (QList<QStringList>{{S("*.wav"), S("*.aif"), S("*.aiff"), S("*.mp3")},
                                            {S("*.wav")},
                                            {S("*.mp3")},
                                            {S("*.aif"), S("*.aiff")},
                                            {S("*.*")}}));
}

} // namespace
