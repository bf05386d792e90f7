#pragma once

#include <QString>

namespace corvella::phone_number {

// The number as the server wants it: surrounding white space trimmed, then every "+86" (the
// implied country code) and every space removed. "+86 138 0013 8000" -> "13800138000".
QString normalise(const QString &typed);

// Only the length counts (at least 11 characters); the server judges the rest, so letters pass.
bool isValid(const QString &normalised);

} // namespace corvella::phone_number
