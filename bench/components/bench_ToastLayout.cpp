/*
 * Benchmarks how fast a toast host lays out a very long warning again while its content widget is
 * resized back and forth.
 */
#include "VeltruneSetup/components/VTToastHost.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QtTest>

using namespace veltrune;
using namespace veltrune::test;

class ToastLayoutBench : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void veryLongToastResize() {
        TestUiEnv env;
        // The sentence repeated 1700 times makes one very long message for the host to lay out.
        std::optional<VTToastMessage> toast = VTToastMessage(
            QStringLiteral("Veltrune could not finish because the agent answered at length. ").repeated(1700),
            QStringLiteral("exclamationmark.triangle"), VTRole::warning);
        QWidget content;
        content.resize(640, 420);
        // The getter and setter share `toast`, so anything the host clears is seen by its next
        // read.
        VTToastHost host(
            &content, [&toast] { return toast; }, [&toast](std::optional<VTToastMessage> v) { toast = std::move(v); });
        content.show();
        int step = 0;
        QBENCHMARK {
            content.resize(640 + (++step % 2) * 40, 420);
            QCoreApplication::processEvents();
        }
    }
};

QTEST_MAIN(ToastLayoutBench)
#include "bench_ToastLayout.moc"
