#pragma once

// Driving a real view in tests: find an item by its objectName and click its centre.

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace testing_support {

inline QQuickItem *find(QObject *root, const char *name)
{
    return root->findChild<QQuickItem *>(QString::fromLatin1(name));
}

inline void click(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace testing_support
