#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace corvella {

// The short text shown at the bottom of the window. One instance lives on AppScope; any screen
// (or its state object) calls showError / showSuccess, and the one host view in the root
// window draws whatever is current. A newer message replaces the one on screen at once: the
// latest outcome is the one the user needs to read.
class TransientMessages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppScope")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool success READ success NOTIFY changed)
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    // Counts every message shown, so the host can restart its entry animation for a repeat
    // of the same text.
    Q_PROPERTY(int serial READ serial NOTIFY changed)
public:
    explicit TransientMessages(std::chrono::milliseconds duration, QObject *parent = nullptr);

    QString text() const { return m_text; }
    bool success() const { return m_success; }
    bool visible() const { return m_visible; }
    int serial() const { return m_serial; }
    std::chrono::milliseconds duration() const;

    Q_INVOKABLE void showError(const QString &text) { show(text, false); }
    Q_INVOKABLE void showSuccess(const QString &text) { show(text, true); }
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();

private:
    void show(const QString &text, bool success);

    QString m_text;
    bool m_success = false;
    bool m_visible = false;
    int m_serial = 0;
    QTimer m_timer;
};

} // namespace corvella
