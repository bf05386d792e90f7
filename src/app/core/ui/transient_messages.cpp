#include "core/ui/transient_messages.h"

namespace corvella {

TransientMessages::TransientMessages(std::chrono::milliseconds duration, QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(duration);
    connect(&m_timer, &QTimer::timeout, this, &TransientMessages::dismiss);
}

std::chrono::milliseconds TransientMessages::duration() const
{
    return m_timer.intervalAsDuration();
}

void TransientMessages::show(const QString &text, bool success)
{
    m_text = text;
    m_success = success;
    m_visible = true;
    ++m_serial;
    m_timer.start(); // a replacement gets its own full display time
    Q_EMIT changed();
}

void TransientMessages::dismiss()
{
    m_timer.stop();
    if (!m_visible) {
        return;
    }
    // The text stays so the host can fade it out; only visibility changes.
    m_visible = false;
    Q_EMIT changed();
}

} // namespace corvella
