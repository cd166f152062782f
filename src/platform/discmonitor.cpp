/*
 * Watches udev for block-disk events of optical drives and turns them into arrival and removal
 * notices. The constructor binds libudev, opens a netlink monitor filtered to block disks, records
 * which drives hold media now, and then hands the monitor's socket to a QSocketNotifier. Any
 * failure along the way leaves the notifier null, so IsWatching reports false. ReadEvents drains
 * the socket into property maps and passes each one to HandleEvent, which compares it with
 * m_hasMedia so that one notice is emitted per change.
 */
#include "platform/discmonitor.h"

#include "platform/delayedlibs.h"
#include "platform/logcategories.h"
#include "settings/errors.h"

#include <QSocketNotifier>

TDiscMonitor::TDiscMonitor(QObject *parent) : QObject(parent)
{
    // Without libudev no disc is watched, as without a udev daemon.
    const UdevLibrary *library = nullptr;
    try {
        // Udev() throws KError when libudev cannot be opened or lacks a function; construction
        // then ends with no monitor.
        library = &Udev();
    } catch (const KError &e) {
        qCInfo(lcPlatform, "Discs are not watched: %s", qUtf8Printable(e.message()));
        return;
    }
    const UdevLibrary &udev = *library;
    m_udev = udev.udev_new();
    if (!m_udev)
        return;
    m_monitor = udev.udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor)
        return;
    // On failure the monitor is released and cleared here, so the destructor only unrefs m_udev.
    if (udev.udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", "disk") < 0
        || udev.udev_monitor_enable_receiving(m_monitor) < 0) {
        udev.udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        return;
    }
    const int fd = udev.udev_monitor_get_fd(m_monitor);
    // Returning here leaves m_udev and m_monitor set but no notifier, so IsWatching is false while
    // the destructor still releases both.
    if (fd < 0)
        return;
    // Learn which drives hold a disc now, so the first change is told right.
    if (udev_enumerate *e = udev.udev_enumerate_new(m_udev)) {
        udev.udev_enumerate_add_match_subsystem(e, "block");
        // Only devices that udev marks ID_CDROM=1 are listed, and a drive without a device node is
        // skipped.
        udev.udev_enumerate_add_match_property(e, "ID_CDROM", "1");
        udev.udev_enumerate_scan_devices(e);
        for (udev_list_entry *entry = udev.udev_enumerate_get_list_entry(e); entry;
             entry = udev.udev_list_entry_get_next(entry)) {
            if (udev_device *dev = udev.udev_device_new_from_syspath(m_udev, udev.udev_list_entry_get_name(entry))) {
                const char *node = udev.udev_device_get_devnode(dev);
                const char *media = udev.udev_device_get_property_value(dev, "ID_CDROM_MEDIA");
                if (node)
                    m_hasMedia.insert(QString::fromLocal8Bit(node), media && qstrcmp(media, "1") == 0);
                udev.udev_device_unref(dev);
            }
        }
        udev.udev_enumerate_unref(e);
    }
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TDiscMonitor::ReadEvents);
}

TDiscMonitor::~TDiscMonitor()
{
    delete m_notifier;
    // Both exist only if the library was bound.
    if (m_monitor)
        Udev().udev_monitor_unref(m_monitor);
    if (m_udev)
        Udev().udev_unref(m_udev);
}

void TDiscMonitor::ReadEvents()
{
    const UdevLibrary &udev = Udev();
    // Loops until receive returns null, so one socket activation handles every queued event.
    while (udev_device *dev = udev.udev_monitor_receive_device(m_monitor)) {
        QHash<QString, QString> properties;
        for (udev_list_entry *entry = udev.udev_device_get_properties_list_entry(dev); entry;
             entry = udev.udev_list_entry_get_next(entry)) {
            properties.insert(QString::fromLocal8Bit(udev.udev_list_entry_get_name(entry)),
                              QString::fromLocal8Bit(udev.udev_list_entry_get_value(entry)));
        }
        const char *action = udev.udev_device_get_action(dev);
        const QString actionText = action ? QString::fromLatin1(action) : QString();
        // The action and properties were copied into Qt strings first, so HandleEvent never
        // touches the released device.
        udev.udev_device_unref(dev);
        HandleEvent(actionText, properties);
    }
}

void TDiscMonitor::HandleEvent(const QString &action, const QHash<QString, QString> &properties)
{
    // A missing SUBSYSTEM or DEVTYPE defaults to the matching value, so tests may leave them out;
    // ID_CDROM must be present and "1".
    if (properties.value(QStringLiteral("SUBSYSTEM"), QStringLiteral("block")) != QLatin1String("block")
        || properties.value(QStringLiteral("DEVTYPE"), QStringLiteral("disk")) != QLatin1String("disk")
        || properties.value(QStringLiteral("ID_CDROM")) != QLatin1String("1"))
        return;
    const QString node = properties.value(QStringLiteral("DEVNAME"));
    const bool hadMedia = m_hasMedia.value(node, false);
    bool hasMedia = properties.value(QStringLiteral("ID_CDROM_MEDIA")) == QLatin1String("1");
    // Example: a "change" with ID_CDROM_MEDIA=1 and DISK_EJECT_REQUEST=1 still counts as no disc.
    if (action == QLatin1String("remove") || properties.value(QStringLiteral("DISK_EJECT_REQUEST")) == QLatin1String("1"))
        hasMedia = false;
    // A removed drive's entry is dropped, so a later add starts from no disc.
    if (action == QLatin1String("remove"))
        m_hasMedia.remove(node);
    else
        m_hasMedia.insert(node, hasMedia);
    // A drive leaving the machine counts as a removal even if we never saw
    // its disc; otherwise only a change of state is a notice.
    if (hasMedia && (!hadMedia || properties.value(QStringLiteral("DISK_MEDIA_CHANGE")) == QLatin1String("1")))
        Q_EMIT DeviceChange(DeviceArrival);
    else if (!hasMedia && (hadMedia || action == QLatin1String("remove")))
        Q_EMIT DeviceChange(DeviceRemoval);
}
