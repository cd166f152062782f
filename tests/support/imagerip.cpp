/*
 * Writes the disc image, adds it as a drive of the paranoia library and selects that drive, so
 * that the rip reads the image and encodes with LAME.
 */
#include "support/imagerip.h"

#include "platform/lameenc.h"

#include <gtest/gtest.h>

ImageRip::ImageRip(const QList<DiscTrack> &tracks, int hidden, const QString &folder) : coder(LameEncLibrary())
{
    image = DiscImage::write(folder.isEmpty() ? dir.path() : folder, QStringLiteral("disc"), tracks, hidden);
    rip = std::make_unique<TCDRIP>(lib);
    QString error;
    drive = lib.AddImageDrive(image.cue, &error);
    // A negative index means the image was not added; the failure is reported, but construction
    // carries on.
    EXPECT_GE(drive, 0) << error.toStdString();
    rip->SelectDrive(drive);
    rip->SetCoder(&coder);
}
