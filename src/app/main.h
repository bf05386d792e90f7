#pragma once

#include <QString>

class QQmlApplicationEngine;

namespace corvella {

// Entry of the app library, run by the host once its engine exists: applies the settings
// (server host, extra trusted CA), then loads the root view ParlomoApp. On failure returns
// false and says why in `error`; the host then exits with code 1.
bool startApp(QQmlApplicationEngine &engine, QString *error);

} // namespace corvella
