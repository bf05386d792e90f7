#pragma once

#include "core/timings.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace corvella {

// The wait before another verification code may be requested, shown on the code button.
// It lives as long as its screen: leaving the screen destroys it and the ticking ends.
class CodeCountdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a screen state")
    Q_PROPERTY(int remaining READ remaining NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
public:
    static constexpr int kSeconds = 60;

    explicit CodeCountdown(std::chrono::milliseconds tick = Timings{}.countdownTick,
                           QObject *parent = nullptr);

    int remaining() const { return m_remaining; }
    bool ready() const { return m_remaining == 0; }
    QString label() const;

    void setTick(std::chrono::milliseconds tick) { m_timer.setInterval(tick); }
    std::chrono::milliseconds tick() const { return m_timer.intervalAsDuration(); }

    // Restarts the wait from kSeconds.
    void start();

Q_SIGNALS:
    void changed();

private:
    void onTick();

    int m_remaining = 0;
    QTimer m_timer;
};

} // namespace corvella
