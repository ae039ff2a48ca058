#pragma once

#include <QApplication>

namespace tolvanex::testing {

// The test program's one application object, made on first use. ctest runs the tests on the
// offscreen platform.
inline QApplication& Application() {
    static int argc = 1;
    static char name[] = "extras_tests";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

}  // namespace tolvanex::testing
