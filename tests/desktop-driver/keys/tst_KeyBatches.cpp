// Which characters go to which spare keycodes, in which batch: every character of the text is
// typeable when its batch's keys go out, batches are as few as the spare keycodes allow, and a
// character still bound keeps its keycode.
#include "desktop-driver/keys/KeyBatches.h"

#include <QtTest>

#include <map>
#include <set>

using namespace veltrune::driver;

namespace {

// ASCII letters stand in for characters the map types, capitals for those it lacks.
bool inMap(std::uint32_t keysym) { return !(keysym >= 'A' && keysym <= 'Z'); }

std::vector<std::uint32_t> keysymsOf(const QString& text) {
    std::vector<std::uint32_t> keysyms;
    for (const QChar character : text) {
        keysyms.push_back(character.unicode());
    }
    return keysyms;
}

// Walks the plan as the typing does and fails the test where a character could not be typed.
void checkTypeable(const std::vector<std::uint32_t>& keysyms, const std::vector<keyBatches::Batch>& batches,
                   const std::vector<std::uint8_t>& spare) {
    std::map<std::uint8_t, std::uint32_t> bound;
    std::size_t next = 0;
    for (const keyBatches::Batch& batch : batches) {
        QCOMPARE(batch.begin, next);
        QVERIFY(batch.end > batch.begin);
        for (const keyBatches::Binding& binding : batch.bindings) {
            QVERIFY(std::find(spare.begin(), spare.end(), binding.keycode) != spare.end());
            bound[binding.keycode] = binding.keysym;
        }
        std::set<std::uint32_t> boundKeysyms;
        for (const auto& [keycode, keysym] : bound) {
            QVERIFY2(boundKeysyms.insert(keysym).second, "a character bound to two keycodes");
        }
        for (std::size_t index = batch.begin; index < batch.end; ++index) {
            QVERIFY(inMap(keysyms[index]) || boundKeysyms.count(keysyms[index]) > 0);
        }
        next = batch.end;
    }
    QCOMPARE(next, keysyms.size());
}

} // namespace

class KeyBatchesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plansBatches_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("spare");
        QTest::addColumn<int>("batches");
        QTest::addColumn<int>("bindings");  // keycodes bound over the whole text

        QTest::addRow("the empty text") << "" << 4 << 0 << 0;
        QTest::addRow("only characters of the map") << "hello world" << 4 << 1 << 0;
        QTest::addRow("only characters of the map, no spare keycode") << "hello" << 0 << 1 << 0;
        QTest::addRow("fewer distinct characters than spare keycodes") << "aXbYcXdY" << 4 << 1 << 2;
        QTest::addRow("as many as spare keycodes") << "XYZW xyz" << 4 << 1 << 4;
        QTest::addRow("one more than spare keycodes") << "XYZWV" << 4 << 2 << 5;
        QTest::addRow("each character twice as many as spare keycodes") << "XYZWVU" << 2 << 3 << 6;
        QTest::addRow("one spare keycode, alternating") << "XYXY" << 1 << 4 << 4;
        // The second batch needs X again: it keeps its keycode, and only Z is bound.
        QTest::addRow("a character still bound keeps its keycode") << "XY XZ" << 2 << 2 << 3;
    }

    void plansBatches() {
        QFETCH(QString, text);
        QFETCH(int, spare);
        QFETCH(int, batches);
        QFETCH(int, bindings);
        std::vector<std::uint8_t> spareKeycodes;
        for (int index = 0; index < spare; ++index) {
            spareKeycodes.push_back(static_cast<std::uint8_t>(93 + 7 * index));
        }
        const std::vector<std::uint32_t> keysyms = keysymsOf(text);
        const auto planned = keyBatches::plan(keysyms, inMap, spareKeycodes);
        QVERIFY(planned);
        QCOMPARE(static_cast<int>(planned->size()), batches);
        int bound = 0;
        for (const auto& batch : *planned) {
            bound += static_cast<int>(batch.bindings.size());
        }
        QCOMPARE(bound, bindings);
        checkTypeable(keysyms, *planned, spareKeycodes);
    }

    void noSpareKeycodeForACharacterBeyondTheMap() {
        QCOMPARE(keyBatches::plan(keysymsOf("abcX"), inMap, {}), std::nullopt);
    }

    void keysyms_data() {
        QTest::addColumn<uint>("character");
        QTest::addColumn<uint>("keysym");
        QTest::addRow("ASCII") << uint('a') << uint('a');
        QTest::addRow("Latin-1") << 0xE9u << 0xE9u;
        QTest::addRow("a control character of Latin-1") << 0x85u << 0x01000085u;
        QTest::addRow("CJK") << 0x4FEEu << 0x01004FEEu;
        QTest::addRow("emoji") << 0x1F680u << 0x0101F680u;
    }
    void keysyms() {
        QFETCH(uint, character);
        QFETCH(uint, keysym);
        QCOMPARE(keyBatches::keysymOf(static_cast<char32_t>(character)), static_cast<std::uint32_t>(keysym));
    }

    void codePoints_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("count");
        QTest::addRow("ASCII") << QByteArray("abc") << true << 3;
        QTest::addRow("every length") << QByteArray("a\xC3\xA9\xE4\xBF\xAE\xF0\x9F\x9A\x80") << true << 4;
        QTest::addRow("a stray continuation byte") << QByteArray("a\x80") << false << 0;
        QTest::addRow("a cut sequence") << QByteArray("\xE4\xBF") << false << 0;
        QTest::addRow("an overlong form") << QByteArray("\xC0\xAF") << false << 0;
        QTest::addRow("a surrogate") << QByteArray("\xED\xA0\x80") << false << 0;
        QTest::addRow("beyond Unicode") << QByteArray("\xF4\x90\x80\x80") << false << 0;
    }
    void codePoints() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(int, count);
        const auto points = keyBatches::codePoints(std::string_view(text.constData(), text.size()));
        QCOMPARE(points.has_value(), valid);
        if (points) {
            QCOMPARE(static_cast<int>(points->size()), count);
        }
    }
};

QTEST_GUILESS_MAIN(KeyBatchesTest)
#include "tst_KeyBatches.moc"
