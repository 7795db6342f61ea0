/*
 * Tests the settings-file key-value store by writing through one store and reading through another
 * on the same file, as a restart would. initTestCase points the config home at a temporary folder,
 * so the default file lands there, and most tests name their own file inside it. In the file a key
 * holds one value: a text and a flag replace each other, and removing the text clears the flag
 * too. A text such as TRUE, yes or 1 reads as a set flag.
 */
#include "hosted/client/SettingsKeyValueStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace veltrune;

class SettingsKeyValueStoreTest : public QObject {
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir config;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(config.isValid());
        // Set before any store is built, so the default path resolves under this folder.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }

    void livesInTheSettingsFolder() {
        SettingsKeyValueStore store;
        QCOMPARE(store.filePath(), config.path() + QStringLiteral("/veltrune/settings.ini"));
        store.setFlag(true, "veltrune.setup.finished");
        // Writing a flag creates the default file.
        QVERIFY(QFile::exists(store.filePath()));
    }

    void missingKeys() {
        SettingsKeyValueStore store(config.filePath("missing.ini"));
        QVERIFY(!store.text("never"));
        QVERIFY(!store.flag("never"));
        store.setText(std::nullopt, "never");
        QVERIFY(!store.text("never"));
    }

    void textsSurviveARestart_data() {
        // The rows hold texts an INI file could alter on the way back: separators, quotes and
        // escapes, non-ASCII and newlines, a flag word, and surrounding blanks.
        QTest::addColumn<QString>("text");
        QTest::addRow("plain") << "0f8fad5b-d9cb-469f-a165-70867728950e";
        QTest::addRow("commas") << "0,1,2,5";
        QTest::addRow("empty") << "";
        QTest::addRow("quotes and equals") << "a=\"b\"; c\\d";
        QTest::addRow("non-ASCII and newline") << QStringLiteral("\u00c5sa \U0001F600\nline two");
        QTest::addRow("looks like a flag") << "true";
        QTest::addRow("leading blanks") << "  padded  ";
    }
    void textsSurviveARestart() {
        QFETCH(QString, text);
        const QString path = config.filePath(QStringLiteral("texts.ini"));
        // Separate store objects write and read the same path.
        SettingsKeyValueStore(path).setText(text, "veltrune.hosted.refreshOperation");
        QCOMPARE(SettingsKeyValueStore(path).text("veltrune.hosted.refreshOperation"), std::optional(text));
    }

    void removingATextSurvivesARestart() {
        const QString path = config.filePath(QStringLiteral("remove.ini"));
        SettingsKeyValueStore(path).setText(QStringLiteral("x"), "key");
        SettingsKeyValueStore(path).setText(std::nullopt, "key");
        QVERIFY(!SettingsKeyValueStore(path).text("key"));
    }

    void flagsSurviveARestart() {
        const QString path = config.filePath(QStringLiteral("flags.ini"));
        {
            SettingsKeyValueStore store(path);
            store.setFlag(true, "on");
            store.setFlag(false, "off");
            QVERIFY(store.flag("on"));
            QVERIFY(!store.flag("off"));
        }
        SettingsKeyValueStore store(path);
        QVERIFY(store.flag("on"));
        QVERIFY(!store.flag("off"));
    }

    // What one key answers right after the writes and in a new store on the same file.
    void keyAnswersAlikeAfterARestart_data() {
        QTest::addColumn<QStringList>("writes");  // "flag:true", "flag:false", "text:<text>", "remove"
        QTest::addColumn<QString>("text");        // "-" for absent
        QTest::addColumn<bool>("flag");
        QTest::addRow("flag set") << QStringList{"flag:true"} << "-" << true;
        QTest::addRow("flag cleared") << QStringList{"flag:false"} << "-" << false;
        QTest::addRow("text true") << QStringList{"text:true"} << "true" << true;
        QTest::addRow("text false") << QStringList{"text:false"} << "false" << false;
        QTest::addRow("flag replaces a text") << QStringList{"text:abc", "flag:true"} << "-" << true;
        QTest::addRow("text replaces a flag") << QStringList{"flag:true", "text:no"} << "no" << false;
        QTest::addRow("removing the text of a flag") << QStringList{"flag:true", "remove"} << "-" << false;
        // A text spelled like a stored flag must still read back as that text, with a false flag.
        QTest::addRow("text that looks like a stored flag")
            << QStringList{"text:@ByteArray(true)"} << "@ByteArray(true)" << false;
    }
    void keyAnswersAlikeAfterARestart() {
        QFETCH(QStringList, writes);
        QFETCH(QString, text);
        QFETCH(bool, flag);
        const std::optional<QString> expectedText = text == "-" ? std::nullopt : std::optional(text);
        // Each row gets its own file, named after its data tag, so rows never see each other's
        // writes.
        const QString path = config.filePath(QStringLiteral("restart-%1.ini").arg(QTest::currentDataTag()));
        SettingsKeyValueStore writer(path);
        for (const QString& write : writes) {
            if (write == "remove") {
                writer.setText(std::nullopt, "key");
            } else if (write.startsWith("flag:")) {
                writer.setFlag(write == "flag:true", "key");
            } else {
                // Dropping the five characters of "text:" leaves the text to write.
                writer.setText(write.mid(5), "key");
            }
        }
        // The writing store must already answer as a new store on the file will.
        QCOMPARE(writer.text("key"), expectedText);
        QCOMPARE(writer.flag("key"), flag);
        // QSettings shares what it has read of a file within one process; a copy under another
        // name is read from the file, as the next process would read it.
        const QString copy = path + QStringLiteral(".next.ini");
        QVERIFY(QFile::copy(path, copy));
        const SettingsKeyValueStore reader(copy);
        QCOMPARE(reader.text("key"), expectedText);
        QCOMPARE(reader.flag("key"), flag);
    }

    // Files written before flags were kept apart hold them as plain texts.
    void flagWrittenAsPlainTextStillReads() {
        const QString path = config.filePath(QStringLiteral("plain.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nfinished=true\n");
        file.close();
        // A bare true written by hand reads as a set flag.
        QVERIFY(SettingsKeyValueStore(path).flag("finished"));
    }

    void flagOfAText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("flag");
        // The flag reading of a text ignores case and takes yes and 1 as set; any other text,
        // including an empty one, reads as unset.
        QTest::addRow("true") << "TRUE" << true;
        QTest::addRow("yes") << "yes" << true;
        QTest::addRow("one") << "1" << true;
        QTest::addRow("zero") << "0" << false;
        QTest::addRow("false") << "false" << false;
        QTest::addRow("other text") << "abc" << false;
        QTest::addRow("empty") << "" << false;
    }
    void flagOfAText() {
        QFETCH(QString, text);
        QFETCH(bool, flag);
        // All rows share one file; each row overwrites the key before the read.
        const QString path = config.filePath(QStringLiteral("mixed.ini"));
        SettingsKeyValueStore(path).setText(text, "key");
        QCOMPARE(SettingsKeyValueStore(path).flag("key"), flag);
    }
};

QTEST_GUILESS_MAIN(SettingsKeyValueStoreTest)
#include "tst_SettingsKeyValueStore.moc"
