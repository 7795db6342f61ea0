// Typing key by key into a field that takes keys as Chromium does: in order, each a little
// after the one before, sometimes held for a while (a pause), dropped, or typed as the
// character sent before it (the app read the spare key with its older map).
#include "desktop-driver/atspi/AtspiTyping.h"

#include <QtTest>

#include <chrono>
#include <deque>
#include <map>
#include <string>

using veltrune::driver::AtspiTyping;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What happens to one key string, by the number of the key string sent (from 0).
struct Fate {
    enum class Kind { taken, held, dropped, stale } kind = Kind::taken;
    int heldMilliseconds = 0;
};

class FakeField {
public:
    // Every key string sent, in order; the fates of some of them.
    std::vector<std::string> sent;
    std::map<int, Fate> fates;

    AtspiTyping::Field field() {
        return {[this] { return std::optional<std::string>(shown()); },
                [this] { return std::optional<long>(length(shown())); }};
    }

    AtspiTyping::Keys keys() {
        return {[this](const std::string& text) {
                    const int number = static_cast<int>(sent.size());
                    sent.push_back(text);
                    const auto found = fates.find(number);
                    const Fate fate = found == fates.end() ? Fate{} : found->second;
                    std::string typed = text;
                    if (fate.kind == Fate::Kind::dropped) {
                        return true;
                    }
                    if (fate.kind == Fate::Kind::stale && !m_lastSpare.empty()) {
                        typed = m_lastSpare;
                    }
                    if (static_cast<unsigned char>(text[0]) >= 0x80) {
                        m_lastSpare = text;
                    }
                    queue(typed, 0, milliseconds(fate.kind == Fate::Kind::held ? fate.heldMilliseconds : 0));
                    return true;
                },
                [this] {
                    queue(std::string(), 1, milliseconds(0));
                    return true;
                },
                [this] {
                    queue("\n", 0, milliseconds(0));
                    return true;
                }};
    }

    // The field's text once every key still on its way arrived.
    std::string settled() {
        while (!m_pending.empty()) {
            std::this_thread::sleep_until(m_pending.back().at);
            shown();
        }
        return m_text;
    }

private:
    struct Delivery {
        Clock::time_point at;
        std::string text;
        int backSpaces = 0;
    };

    static long length(const std::string& text) {
        long count = 0;
        for (const char byte : text) {
            count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
        }
        return count;
    }

    // Keys arrive in the order sent, each at least a step after the one before.
    void queue(std::string text, int backSpaces, milliseconds held) {
        Clock::time_point at = Clock::now() + step + held;
        if (!m_pending.empty()) {
            at = std::max(at, m_pending.back().at + step);
        }
        m_pending.push_back({at, std::move(text), backSpaces});
    }

    const std::string& shown() {
        while (!m_pending.empty() && m_pending.front().at <= Clock::now()) {
            Delivery& next = m_pending.front();
            m_text += next.text;
            for (int each = 0; each < next.backSpaces && !m_text.empty(); ++each) {
                while (!m_text.empty() && (static_cast<unsigned char>(m_text.back()) & 0xC0) == 0x80) {
                    m_text.pop_back();
                }
                m_text.pop_back();
            }
            m_pending.pop_front();
        }
        return m_text;
    }

    static constexpr milliseconds step{20};
    std::string m_text;
    std::string m_lastSpare;
    std::deque<Delivery> m_pending;
};

std::string cjk(int count) {
    std::string text;
    for (int index = 0; index < count; ++index) {
        const char32_t character = 0x4E00 + static_cast<char32_t>((index * 37) % 2000);
        text += static_cast<char>(0xE0 | (character >> 12));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    }
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Fate)

class AtspiTypingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typesExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<Fate>("fate");
        using K = Fate::Kind;
        const QString chinese = QString::fromStdString(cjk(12));

        QTest::addRow("every key taken") << chinese << 0 << Fate{};
        // Held past the first look: the key is sent again and both arrive, one after the other.
        QTest::addRow("a key held 0.3 s") << chinese << 4 << Fate{K::held, 300};
        // Held past several looks: sent again four times.
        QTest::addRow("a key held 1.8 s") << chinese << 4 << Fate{K::held, 1800};
        QTest::addRow("the last key held") << chinese << 11 << Fate{K::held, 300};
        QTest::addRow("a key held after ASCII") << QStringLiteral("run tests, then 修复 the 测试 now") << 2
                                                << Fate{K::held, 400};
        QTest::addRow("a key held before a line break") << QStringLiteral("修复\n测试") << 1 << Fate{K::held, 400};
        QTest::addRow("a key dropped") << chinese << 4 << Fate{K::dropped};
        QTest::addRow("a key read with the older map") << chinese << 4 << Fate{K::stale};
    }

    void typesExactly() {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(Fate, fate);
        FakeField fake;
        fake.fates[key] = fate;
        const std::string wanted = text.toStdString();

        const auto start = Clock::now();
        QVERIFY(AtspiTyping::type(wanted, fake.field(), fake.keys()));
        // A stray key is caught while typing, never by waiting out the stall limit.
        QVERIFY(Clock::now() - start < AtspiTyping::stallLimit / 3);
        QCOMPARE(QString::fromStdString(fake.settled()), text);
    }
};

QTEST_GUILESS_MAIN(AtspiTypingTest)
#include "tst_AtspiTyping.moc"
