#pragma once

#include <QDateTime>
#include <QString>

namespace corvella {

// The bubble's time label: hour and minute as the value holds them, "HH:mm". A UTC value (a
// server time that carried a zone) shows UTC figures, a local one local figures: the value is
// never converted, so a label matches the text the server sent.
QString formatMessageTime(const QDateTime &time);

// Whether the message at a position shows its time label: the last one always does, any other
// one when more than five whole minutes separate it from the next one.
bool showsTimeLabel(const QDateTime &createdAt, const QDateTime *nextCreatedAt);

} // namespace corvella
