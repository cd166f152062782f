#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Watches the machine's optical drives through udev and turns media changes
// into the two device notices of the main window: DeviceArrival (0x8000)
// when a disc is inserted, DeviceRemoval (0x8004) when it is taken out or
// its drive goes away. The notices are emitted on the thread that owns the
// monitor (the user-interface thread).
class TDiscMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int DeviceArrival = 0x8000;
    static constexpr int DeviceRemoval = 0x8004;

    explicit TDiscMonitor(QObject *parent = nullptr);
    ~TDiscMonitor() override;

    // False when udev cannot be watched (no netlink socket in a container).
    bool IsWatching() const { return m_notifier != nullptr; }

    // One udev event of a block device: its action ("add", "change",
    // "remove") and properties. Emits the notice it stands for, if any.
    // The udev socket feeds this; tests call it directly.
    void HandleEvent(const QString &action, const QHash<QString, QString> &properties);

Q_SIGNALS:
    void DeviceChange(int event);

private:
    void ReadEvents();

    struct udev *m_udev = nullptr;
    struct udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    // Whether each drive (by device node) last held a disc, so that
    // repeated change events for the same state give one notice.
    QHash<QString, bool> m_hasMedia;
};
