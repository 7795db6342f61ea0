// What reading a request costs before its token is checked: a caller without the token
// must not make the driver allocate much more than the line it sent. This program counts
// every allocation through its own operator new.
#include "desktop-driver/protocol/Request.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

std::atomic<std::size_t> allocated{0};
std::atomic<std::size_t> peak{0};

void* allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    const std::size_t now = allocated += ::malloc_usable_size(block);
    std::size_t highest = peak.load();
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
    return block;
}

void release(void* block) noexcept {
    if (block != nullptr) {
        allocated -= ::malloc_usable_size(block);
        std::free(block);
    }
}

// The most allocated at any moment during `work`, beyond what was allocated before it.
template <typename Work>
std::size_t peakDuring(Work work) {
    const std::size_t before = allocated.load();
    peak = before;
    work();
    return peak.load() - before;
}

// `member` holding `count` copies of `value` in an array.
QByteArray lineWith(const QByteArray& member, const QByteArray& value, int count) {
    QByteArray values;
    values.reserve(count * (value.size() + 1));
    for (int index = 0; index < count; ++index) {
        values += (index == 0 ? "" : ",") + value;
    }
    return "{\"id\":\"m\",\"v\":1,\"token\":\"wrong\",\"op\":\"ping\",\"" + member + "\":[" + values + "]}";
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

class RequestMemoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readingTheMembersCostsNoMoreThanTheLine_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addRow("empty arrays in args") << lineWith("args", "[]", 300000);
        QTest::addRow("empty objects in another member") << lineWith("x", "{}", 300000);
        QTest::addRow("numbers in the version") << lineWith("v", "1", 500000);
        QTest::addRow("nested empty arrays") << lineWith("args", "[[[[]]]]", 100000);
    }
    void readingTheMembersCostsNoMoreThanTheLine() {
        QFETCH(QByteArray, line);
        const std::string text = line.toStdString();
        std::optional<veltrune::driver::Request> request;
        const std::size_t cost = peakDuring([&] { request = veltrune::driver::Request::parse(text); });
        QVERIFY(request.has_value());
        QVERIFY(!request->isAuthorizedBy(std::string(64, 'f')));
        // The parser keeps the raw text of a run of brackets and commas for its error
        // messages, in a buffer that grows by doubling: up to twice the line.
        QVERIFY2(cost <= 2 * text.size(), qPrintable(QString("%1 bytes for a line of %2").arg(cost).arg(text.size())));
    }
};

QTEST_GUILESS_MAIN(RequestMemoryTest)
#include "tst_RequestMemory.moc"
