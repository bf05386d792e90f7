/*
 * Installs a callback in the log's capture hook that collects every line written while the object
 * lives, and filters them by prefix. The previous hook is kept and handed back on destruction.
 */
#pragma once

#include "core/log.h"

#include <QStringList>

// Collects the debug lines written while it lives; restores the previous sink afterwards.
class LogCapture {
public:
    LogCapture()
    {
        m_previous = corvella::log::setCapture([this](const QString &l) { lines << l; });
    }
    ~LogCapture() { corvella::log::setCapture(std::move(m_previous)); }
    // Copying is deleted because the installed callback captures this, and two copies would both
    // restore the same previous hook.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList withPrefix(const QString &prefix) const
    {
        QStringList out;
        for (const auto &l : lines) {
            if (l.startsWith(prefix)) {
                out << l;
            }
        }
        return out;
    }

    QStringList lines;

private:
    corvella::log::Capture m_previous;
};
