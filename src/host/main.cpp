#include "main.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    QString error;
    if (!corvella::startApp(engine, &error)) {
        std::fprintf(stderr, "parlomo: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
