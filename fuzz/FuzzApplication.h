#pragma once

#include <QGuiApplication>

#include <cstdlib>

// Text documents want a GUI application; the fuzzers make one on the offscreen platform.
inline void makeFuzzApplication(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
}
