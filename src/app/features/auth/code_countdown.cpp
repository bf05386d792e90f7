#include "features/auth/code_countdown.h"

namespace corvella {

CodeCountdown::CodeCountdown(std::chrono::milliseconds tick, QObject *parent) : QObject(parent)
{
    // Precise: the default coarse timer may run up to 5 % fast, and sixty ticks would add up.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(tick);
    connect(&m_timer, &QTimer::timeout, this, &CodeCountdown::onTick);
}

QString CodeCountdown::label() const
{
    return ready() ? QStringLiteral("获取验证码")
                   : QString::number(m_remaining) + QStringLiteral("秒后重新获取");
}

void CodeCountdown::start()
{
    m_remaining = kSeconds;
    m_timer.start();
    Q_EMIT changed();
}

void CodeCountdown::onTick()
{
    if (m_remaining > 0) {
        --m_remaining;
    }
    if (m_remaining == 0) {
        m_timer.stop();
    }
    Q_EMIT changed();
}

} // namespace corvella
