/*
 * Checks the AX helpers against in-memory fixture trees: how walk orders its visits, obeys the
 * visitor's descend, skipChildren and stop answers and caps both the number of elements and the
 * depth. It also checks that all and first include the root and that first stops at its match, and
 * that readableText drops repeats and cuts at a limit counted in characters. Attribute reads are
 * checked on numbers, missing names and gone elements, whose reads fall back to empty or default
 * answers. wait is driven by a VirtualClock so that sleeps and elapsed time are counted without
 * real waiting, and key posting is observed through a recording KeySender.
 */
#include "FixtureTree.h"
#include "VirtualClock.h"

#include "desktop-driver/ax/AX.h"

#include <QtTest>

using namespace veltrune::driver;

namespace {

// Counts the reads of the elements it owns.
class ReadCounter final : public FixtureNode::Owner {
public:
    // Each refresh of an owned node counts as one read, so a test can prove that nodes past a
    // stopping point were never read.
    void refresh() override { ++reads; }
    int reads = 0;
};

class RecordingKeys final : public KeySender {
public:
    // Records every key and always reports it as posted.
    Outcome post(std::uint16_t keyCode, std::int32_t pid, std::uint64_t flags) override {
        posted.push_back({keyCode, pid, flags});
        return Outcome::posted;
    }
    std::vector<std::tuple<std::uint16_t, std::int32_t, std::uint64_t>> posted;
};

std::shared_ptr<FixtureNode> text(const std::string& value) {
    auto node = FixtureNode::make("AXStaticText");
    node->value(value);
    return node;
}

// at() throws when index is past the last child, so a fixture with fewer children fails loudly.
AxElement child(const AxElement& root, std::size_t index) { return AX::children(root).at(index); }

} // namespace

class AXTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Even when the visitor always descends, the walk ends after 40000 visits on a tree with more
    // elements than that.
    void walkVisitsAtMostFortyThousandElements() {
        const auto root = FixtureTree::wide(50000);
        int visits = 0;
        AX::walk(root, [&](const AxElement&, int) {
            ++visits;
            return AX::Visit::descend;
        });
        QCOMPARE(visits, 40000);
    }

    // The chain's titles are its depths; depths 0 to 160 are visited, which is 161 visits, and
    // nothing below 160 is read.
    void walkStopsReadingChildrenAtDepth160() {
        const auto root = FixtureTree::chain(200);
        int visits = 0;
        int deepest = -1;
        std::string deepestTitle;
        AX::walk(root, [&](const AxElement& element, int depth) {
            ++visits;
            if (depth > deepest) {
                deepest = depth;
                deepestTitle = AX::title(element);
            }
            return AX::Visit::descend;
        });
        QCOMPARE(deepest, 160);
        QCOMPARE(deepestTitle, std::string("160"));
        QCOMPARE(visits, 161);
    }

    // Each entry is the title followed by the depth: a's children a1 and a2 come before its
    // sibling b.
    void walkIsPreOrderInTheAppsChildOrder() {
        const auto root = FixtureTree::fromJson(nlohmann::json::parse(
            R"({"title": "r", "children": [{"title": "a", "children": [{"title": "a1"}, {"title": "a2"}]}, {"title": "b"}]})"));
        std::string order;
        AX::walk(root, [&](const AxElement& element, int depth) {
            order += AX::title(element) + std::to_string(depth) + " ";
            return AX::Visit::descend;
        });
        QCOMPARE(order, std::string("r0 a1 a12 a22 b1 "));
    }

    void skipChildrenAtTheRootVisitsOnlyTheRoot() {
        const auto root = FixtureTree::wide(10);
        int visits = 0;
        AX::walk(root, [&](const AxElement&, int) {
            ++visits;
            return AX::Visit::skipChildren;
        });
        QCOMPARE(visits, 1);
    }

    void stopEndsTheWalk() {
        const auto root = FixtureTree::wide(10);
        int visits = 0;
        AX::walk(root, [&](const AxElement&, int) { return ++visits == 3 ? AX::Visit::stop : AX::Visit::descend; });
        QCOMPARE(visits, 3);
    }

    // A wide(5) tree has five elements counting the root, and all returns the root first; first
    // gives nullptr when nothing matches.
    void allAndFirstIncludeTheRoot() {
        const auto root = FixtureTree::wide(5);
        const AxElements found = AX::all(root, [](const AxElement&) { return true; });
        QCOMPARE(found.size(), std::size_t(5));
        QVERIFY(found.front() == root);
        QVERIFY(AX::first(root, [](const AxElement&) { return true; }) == root);
        QVERIFY(AX::first(root, [](const AxElement& e) { return AX::role(e) == "AXButton"; }) == nullptr);
    }

    // Only the node after the match has the counter as owner, so zero reads shows that the walk
    // stopped at the match.
    void firstEndsTheWalkAtTheMatch() {
        ReadCounter counter;
        auto root = FixtureNode::make("AXGroup");
        auto match = text("match");
        auto after = text("after");
        after->setOwner(&counter);
        root->append(match);
        root->append(after);
        QVERIFY(AX::first(root, [](const AxElement& e) { return AX::value(e) == "match"; }) == match);
        QCOMPARE(counter.reads, 0);
    }

    void readableTextDropsConsecutiveRepeats() {
        // Only adjacent repeats are dropped, so a second A after B is kept.
        QCOMPARE(AX::readableText(FixtureTree::load("readable-text.json")), std::string("A\nB\nA"));
    }

    // With a limit of 3, the cut falls inside Hello and World is never read; 11 is Hello, one
    // newline and World exactly, and 8 keeps 5 + 1 + 2 characters.
    void readableTextStopsAtTheLimit() {
        ReadCounter counter;
        auto root = FixtureNode::make("AXGroup");
        root->append(text("Hello"));
        auto later = text("World");
        later->setOwner(&counter);
        root->append(later);
        QCOMPARE(AX::readableText(root, 3), std::string("Hel"));
        QCOMPARE(counter.reads, 0);
        QCOMPARE(AX::readableText(root, 11), std::string("Hello\nWorld"));
        QCOMPARE(AX::readableText(root, 8), std::string("Hello\nWo"));
    }

    // e plus a combining accent counts as one character: é, t, é, space and the emoji make five,
    // so only the final ! is cut.
    void readableTextCountsCharactersNotBytes() {
        auto root = FixtureNode::make("AXGroup");
        root->append(text("e\u0301te\u0301 \U0001F600!"));
        QCOMPARE(AX::readableText(root, 5), std::string("e\u0301te\u0301 \U0001F600"));
    }

    // A numeric AXValue reads as the string "1" through string but gives no value through value; a
    // missing attribute and a non-string one such as AXChildren both read as empty.
    void stringAndValueOfANumber() {
        const auto root = FixtureTree::load("attributes.json");
        QCOMPARE(AX::string(child(root, 0), "AXValue"), std::string("1"));
        QCOMPARE(AX::value(child(root, 0)), std::optional<std::string>());
        QCOMPARE(AX::string(child(root, 1), "AXValue"), std::string("0.5"));
        QCOMPARE(AX::string(child(root, 0), "AXNothing"), std::string());
        QCOMPARE(AX::string(child(root, 0), "AXChildren"), std::string());
    }

    void labelsAndEnabled() {
        const auto root = FixtureTree::load("attributes.json");
        QCOMPARE(AX::label(child(root, 2)), std::string("Plain"));
        QCOMPARE(AX::label(child(root, 3)), std::string("Described"));
        QCOMPARE(AX::label(child(root, 4)), std::string("Empty description"));
        QVERIFY(AX::enabled(child(root, 2)));
        QVERIFY(!AX::enabled(child(root, 3)));
        auto odd = FixtureNode::make("AXButton");
        odd->set("AXEnabled", std::string("no"));
        // An AXEnabled that holds the string "no" instead of a boolean leaves the element enabled.
        QVERIFY(AX::enabled(odd));
    }

    // A defunct element reads as an empty role, enabled, with no children and no parent, and
    // pressing or setting a value fails; a null element also has no children.
    void readsOfAGoneElementFallBack() {
        auto gone = FixtureNode::make("AXButton");
        gone->title("x").enabled(false);
        gone->append(text("child"));
        gone->setDefunct(true);
        QCOMPARE(AX::role(gone), std::string());
        QVERIFY(AX::enabled(gone));
        QVERIFY(AX::children(gone).empty());
        QVERIFY(AX::parent(gone) == nullptr);
        QVERIFY(!AX::press(gone));
        QVERIFY(!AX::setValue(gone, "v"));
        QVERIFY(AX::children(nullptr).empty());
    }

    void parentAndActions() {
        auto root = FixtureNode::make("AXGroup");
        auto field = FixtureNode::make("AXTextField");
        root->append(field);
        QVERIFY(AX::parent(field) == root);
        // focus, setValue and press each succeed on a live field; setValue is read back through
        // value, and press is counted on the node.
        QVERIFY(AX::focus(field));
        QVERIFY(AX::setValue(field, "typed"));
        QCOMPARE(AX::value(field), std::optional<std::string>("typed"));
        QCOMPARE(AX::attribute(field, "AXFocused").has_value(), true);
        QVERIFY(AX::press(field));
        QCOMPARE(field->presses, 1);
    }

    void waitTrueAtOnceDoesNotSleep() {
        VirtualClock clock;
        QVERIFY(AX::wait(clock, 5, [] { return true; }));
        QCOMPARE(clock.sleeps(), 0);
    }

    // The condition turns true after 0.35 s; four sleeps that reach at least 0.35 s and stay under
    // 0.45 s fit a poll step near 0.1 s.
    void waitPollsUntilTheConditionHolds() {
        VirtualClock clock;
        const double start = clock.now();
        QVERIFY(AX::wait(clock, 6, [&] { return clock.now() - start >= 0.35; }));
        QVERIFY(clock.now() - start < 0.45);
        QCOMPARE(clock.sleeps(), 4);
    }

    void waitGivesUpAfterTheTimeout() {
        VirtualClock clock;
        int tests = 0;
        const double start = clock.now();
        // With a 2 s timeout, the wait ends after at least 2 s and before 2.2 s, having tested at
        // least 20 times.
        QVERIFY(!AX::wait(clock, 2, [&] {
            ++tests;
            return false;
        }));
        QVERIFY(clock.now() - start >= 2);
        QVERIFY(clock.now() - start < 2.2);
        QVERIFY(tests >= 20);
    }

    void zeroTimeoutTestsTwiceWithOneSleep() {
        VirtualClock clock;
        int tests = 0;
        // A zero timeout still tests, sleeps once and tests a last time before giving up.
        QVERIFY(!AX::wait(clock, 0, [&] {
            ++tests;
            return false;
        }));
        QCOMPARE(tests, 2);
        QCOMPARE(clock.sleeps(), 1);
    }

    void keyGoesToTheSender() {
        RecordingKeys keys;
        // The test expects escape to post code 53 and returnKey code 36; the fourth argument
        // arrives as the flags.
        AX::key(keys, AX::escape, 42);
        AX::key(keys, AX::returnKey, 42, 8);
        QCOMPARE(keys.posted.size(), std::size_t(2));
        QCOMPARE(std::get<0>(keys.posted[0]), std::uint16_t(53));
        QCOMPARE(std::get<0>(keys.posted[1]), std::uint16_t(36));
        QCOMPARE(std::get<2>(keys.posted[1]), std::uint64_t(8));
    }
};

QTEST_GUILESS_MAIN(AXTest)
#include "tst_AX.moc"
