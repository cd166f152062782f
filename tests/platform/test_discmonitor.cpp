/*
 * Drives TDiscMonitor directly through HandleEvent with udev-style action names and property maps,
 * and records the codes it emits on DeviceChange. The first test walks one monitor through a
 * series of drive events and expects 0x8000 or 0x8004 only where media comes or goes. The second
 * wires DeviceChange to TCDRipperPage::WMDeviceChange and checks that the track list empties on an
 * eject and refills from the disc image on the next media change.
 */
#include "cd/cdrip.h"
#include "cd/ui/ripperpage.h"
#include "platform/cdparanoia.h"
#include "platform/discmonitor.h"
#include "support/discimage.h"
#include "support/programdir.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
using Props = QHash<QString, QString>;

// Builds the properties of a CD drive at /dev/sr0. A null media leaves ID_CDROM_MEDIA out, so the
// drive reads as empty. Each extra pair is inserted last, so it either adds a key or replaces one
// of the four above.
Props Drive(const char *media, std::initializer_list<std::pair<const char *, const char *>> extra = {})
{
    Props p{{QStringLiteral("SUBSYSTEM"), QStringLiteral("block")},
            {QStringLiteral("DEVTYPE"), QStringLiteral("disk")},
            {QStringLiteral("DEVNAME"), QStringLiteral("/dev/sr0")},
            {QStringLiteral("ID_CDROM"), QStringLiteral("1")}};
    if (media)
        p.insert(QStringLiteral("ID_CDROM_MEDIA"), QString::fromLatin1(media));
    for (const auto &[k, v] : extra)
        p.insert(QString::fromLatin1(k), QString::fromLatin1(v));
    return p;
}
} // namespace

TEST(DiscMonitor, MediaChangesBecomeArrivalAndRemovalNotices)
{
    TDiscMonitor monitor;
    QList<int> notices;
    // Monitor and receiver context share a thread, so the lambda runs inside HandleEvent and
    // notices is complete when that call returns.
    QObject::connect(&monitor, &TDiscMonitor::DeviceChange, &monitor, [&](int e) { notices.append(e); });
    struct Step {
        const char *action;
        Props props;
        QList<int> expected;
    };
    Props disk = Drive(nullptr);
    disk.insert(QStringLiteral("ID_CDROM"), QStringLiteral("0")); // a hard disk
    Props partition = Drive("1");
    partition.insert(QStringLiteral("DEVTYPE"), QStringLiteral("partition"));
    // The steps share one monitor and run in order. Repeating the first drive state without
    // DISK_MEDIA_CHANGE expects silence, a non-CD disk and a partition are ignored, and a remove
    // is reported even with no media listed.
    const Step steps[] = {
        {"change", Drive("1", {{"DISK_MEDIA_CHANGE", "1"}}), {0x8000}},
        {"change", Drive("1"), {}},                                   // same state again
        {"change", Drive("1", {{"DISK_MEDIA_CHANGE", "1"}}), {0x8000}}, // swapped disc
        {"change", Drive(nullptr, {{"DISK_EJECT_REQUEST", "1"}}), {0x8004}},
        {"change", Drive(nullptr), {}},
        {"change", disk, {}},
        {"change", partition, {}},
        {"add", Drive("1"), {0x8000}},
        {"remove", Drive("1"), {0x8004}},
        {"remove", Drive(nullptr), {0x8004}},                         // a drive unplugged
    };
    for (const Step &s : steps) {
        // Cleared before each step so every expectation covers that one event alone.
        notices.clear();
        monitor.HandleEvent(QString::fromLatin1(s.action), s.props);
        EXPECT_EQ(notices, s.expected) << s.action;
    }
}

TEST(DiscMonitor, NoticesReachTheRipperPage)
{
    ProgramDir program;
    program.write(QStringLiteral("kestrix.ini"), "[MusicBrainz]\r\nLook Up=0\r\n");
    QTemporaryDir dir;
    const DiscImage first = DiscImage::write(dir.path(), QStringLiteral("disc"), {{75}, {75}, {75}});
    TCdParanoiaLibrary lib;
    TCDRIP rip(lib);
    TCDRipperPage page(&rip);
    ASSERT_TRUE(page.OpenDiscImage(lib, first.cue));
    TDiscMonitor monitor;
    QObject::connect(&monitor, &TDiscMonitor::DeviceChange, &page, &TCDRipperPage::WMDeviceChange);
    ASSERT_EQ(page.listbox1->topLevelItemCount(), 3);

    monitor.HandleEvent(QStringLiteral("change"), Drive("0", {{"DISK_EJECT_REQUEST", "1"}}));
    monitor.HandleEvent(QStringLiteral("change"), Drive("1", {{"DISK_MEDIA_CHANGE", "1"}}));
    EXPECT_EQ(page.listbox1->topLevelItemCount(), 3);
    monitor.HandleEvent(QStringLiteral("change"), Drive("0", {{"DISK_EJECT_REQUEST", "1"}}));
    EXPECT_EQ(page.listbox1->topLevelItemCount(), 0);
    // Rewriting the same cue with five tracks shows that the next media change reads the image
    // anew instead of keeping the old list.
    DiscImage::write(dir.path(), QStringLiteral("disc"), {{75}, {75}, {75}, {75}, {75}});
    monitor.HandleEvent(QStringLiteral("change"), Drive("1", {{"DISK_MEDIA_CHANGE", "1"}}));
    EXPECT_EQ(page.listbox1->topLevelItemCount(), 5);
}
