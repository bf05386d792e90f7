/*
 * Registers three shots of the home screen, one per value of its currentTab property: the default,
 * 1 and 2.
 */
#include "gallery.h"

#include <QTest>

namespace {

const bool registered = gallery::add({
    {QStringLiteral("home_messages"), gallery::screenUrl("HomeScreen"),
     [](QObject *, gallery::World &) { QTest::qWait(800); }},
    {QStringLiteral("home_contacts"), gallery::screenUrl("HomeScreen"),
     [](QObject *s, gallery::World &) {
         s->setProperty("currentTab", 1);
         QTest::qWait(800);
     }},
    {QStringLiteral("home_me"), gallery::screenUrl("HomeScreen"),
     [](QObject *s, gallery::World &w) {
         s->setProperty("currentTab", 2);
         // Shown through the window's shared message host, so the toast is in the picture.
         w.messages->showSuccess(QStringLiteral("保存成功"));
         QTest::qWait(800);
     }},
});

} // namespace
