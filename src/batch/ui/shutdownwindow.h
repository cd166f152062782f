#pragma once

#include <QDialog>
#include <chrono>

class QLabel;
class QPushButton;
class QTimer;

// The countdown shown before the computer is shut down after a run: closes
// with Accepted when the time is up, with Rejected on Cancel or Esc.
class TFormShutdown : public QDialog {
    Q_OBJECT
public:
    // `interval` is the length of one countdown step (one second in use).
    explicit TFormShutdown(QWidget *owner = nullptr, std::chrono::milliseconds interval = DefaultInterval);

    // The step length of windows created without one; tests shorten it.
    static std::chrono::milliseconds DefaultInterval;

    int SecondsLeft = 30;

    QLabel *LabelWarning = nullptr;
    QLabel *LabelShutdownDescription = nullptr;
    QLabel *LabelTimeOut = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QTimer *TimerShutdown = nullptr;

public Q_SLOTS:
    // One step of the countdown: 30, 29, ... 0 and then OK at the 31st step.
    void TimerShutdownTimer();

protected:
    void showEvent(QShowEvent *event) override;
};
