/*
 * Tests the in-memory key-value store. A missing key reads as no text and a false flag. An empty
 * text is kept as a value distinct from absent, and saving no text removes it. Each key keeps its
 * text and its flag apart, so setting or clearing one leaves the other as it was.
 */
#include "hosted/client/MemoryKeyValueStore.h"

#include <QtTest>

using namespace veltrune;

class MemoryKeyValueStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missingKeys() {
        MemoryKeyValueStore store;
        QVERIFY(!store.text("never"));
        QVERIFY(!store.flag("never"));
        store.setText(std::nullopt, "never");
        QVERIFY(!store.text("never"));
    }

    void textsAreStoredAndRemoved() {
        MemoryKeyValueStore store;
        store.setText(QStringLiteral("a"), "key");
        store.setText(QStringLiteral("b"), "key");
        QCOMPARE(store.text("key"), std::optional(QStringLiteral("b")));
        store.setText(QString(), "empty");
        QCOMPARE(store.text("empty"), std::optional(QString()));
        store.setText(std::nullopt, "key");
        QVERIFY(!store.text("key"));
    }

    void aKeyHoldsATextAndAFlagApart() {
        MemoryKeyValueStore store;
        store.setText(QStringLiteral("1,2"), "key");
        store.setFlag(true, "key");
        QCOMPARE(store.text("key"), std::optional(QStringLiteral("1,2")));
        QVERIFY(store.flag("key"));
        store.setFlag(false, "key");
        QVERIFY(!store.flag("key"));
        QCOMPARE(store.text("key"), std::optional(QStringLiteral("1,2")));
        // The flag still works after the key's text is removed.
        store.setText(std::nullopt, "key");
        store.setFlag(true, "key");
        QVERIFY(store.flag("key"));
    }
};

QTEST_GUILESS_MAIN(MemoryKeyValueStoreTest)
#include "tst_MemoryKeyValueStore.moc"
