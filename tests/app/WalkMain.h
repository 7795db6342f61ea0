#pragma once

#include "tests/support/TestProgram.h"

#include <QGuiApplication>
#include <QTest>

// The entry of a test that walks an app on the test's own display: it reads the screen (so it
// runs on the xcb platform, whatever the test command set), and it is no accessible app itself.
#define VELTRUNE_WALK_MAIN(TestClass)                                                                        \
    VELTRUNE_TEST_MAIN {                                                                                     \
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {                                                        \
            std::fputs("no display: run under tests/app/with-app-desktop\n", stderr);                        \
            return 77;                                                                                       \
        }                                                                                                    \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                                   \
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");                                                       \
        QGuiApplication app(argc, argv);                                                                     \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
