#pragma once

// The tests of an area are built into one program (see VeltruneTest.cmake). QTEST_MAIN,
// QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN then register the test under the name of its file
// instead of defining main(); the program's main() (TestProgram.cpp) runs the one it is asked for.

#include <QtTest>

namespace veltrune::testing {

using TestMain = int (*)(int argc, char* argv[]);

// Registers the test of `file` (a path; the test is named by the file name without extension).
bool registerTestProgram(const char* file, TestMain main);

} // namespace veltrune::testing

// For a test that sets up more than QTEST_MAIN does: `VELTRUNE_TEST_MAIN { ... }` in place of
// `int main(int argc, char* argv[]) { ... }`.
#define VELTRUNE_TEST_MAIN                                                                         \
    static int veltruneTestMain(int argc, char* argv[]);                                           \
    [[maybe_unused]] static const bool veltruneTestRegistered =                                    \
        ::veltrune::testing::registerTestProgram(__FILE__, &veltruneTestMain);                     \
    static int veltruneTestMain(int argc, char* argv[])

// QTest's own main(), registered.
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                        \
    VELTRUNE_TEST_MAIN                                                                             \
    {                                                                                              \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                    \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        __VA_ARGS__                                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
