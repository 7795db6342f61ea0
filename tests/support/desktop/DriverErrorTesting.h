#pragma once

#include "desktop-driver/protocol/DriverError.h"

#include <QtTest>

#include <exception>
#include <functional>

namespace veltrune::driver {

// How QCOMPARE prints a DriverError.
inline char* toString(const DriverError& error) { return QTest::toString(QString::fromStdString(error.description())); }

// The DriverError the work throws; code "none" when it throws nothing, code "other" with the
// text when it throws something else.
inline DriverError thrownBy(const std::function<void()>& work) {
    try {
        work();
    } catch (const DriverError& error) {
        return error;
    } catch (const std::exception& error) {
        return DriverError("other", error.what());
    }
    return DriverError("none", "");
}

} // namespace veltrune::driver
