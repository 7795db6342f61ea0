/*
 * Checks decoding of the provider installation list, one record per element, and the record's
 * equality. The sample holds a full entry and a sparse one with a null engine version and empty
 * arrays. Members outside the record, such as installPath and a model's contextWindow, are left
 * out of the expected values. Breakage rows change one member of the first element and expect
 * DecodingError, and a single broken element makes the whole list fail.
 */
#include "hosted/json/JSONDecoding.h"
#include "hosted/records/ProviderInstallation.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

// GET "/v1/machines/{id}/providers".
dec::Json providerList() {
    return dec::parse(R"([
      {"id":"pi_claude","machineId":"mac_7Q2c","providerId":"claude-code","displayLabel":"Claude Code",
       "health":"ready","observedAt":"2024-05-02T09:10:00.250Z","engineVersion":"1.0.31",
       "capabilities":["chat","resume","tools"],
       "models":[{"id":"opus","name":"Opus","contextWindow":200000},{"id":"sonnet","name":"Sonnet"}],
       "installPath":"/usr/local/bin/claude"},
      {"id":"pi_gemini","machineId":"mac_7Q2c","providerId":"gemini-cli","displayLabel":"Gemini CLI",
       "health":"auth_required","observedAt":"2024-05-02T09:10:00Z","engineVersion":null,
       "capabilities":[],"models":[]}])");
}

} // namespace

class ProviderInstallationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesARealisticList() {
        const auto installations = dec::value<std::vector<ProviderInstallation>>(providerList());
        // Models keep only id and name, so the first model's contextWindow is dropped. The null
        // engineVersion in the second entry decodes to an empty optional.
        const std::vector<ProviderInstallation> expected{
            ProviderInstallation{"pi_claude", "mac_7Q2c", "claude-code", "Claude Code", "ready", "2024-05-02T09:10:00.250Z",
                                 QStringLiteral("1.0.31"), {"chat", "resume", "tools"}, {{"opus", "Opus"}, {"sonnet", "Sonnet"}}},
            ProviderInstallation{"pi_gemini", "mac_7Q2c", "gemini-cli", "Gemini CLI", "auth_required",
                                 "2024-05-02T09:10:00Z", std::nullopt, {}, {}},
        };
        QVERIFY(installations == expected);
    }

    void engineVersionMissingIsAbsent() {
        // A missing engineVersion decodes the same as a null one, to an empty optional.
        const auto json = test::withMember(providerList()[0], "/engineVersion", QByteArray());
        QCOMPARE(dec::value<ProviderInstallation>(json).engineVersion, std::nullopt);
    }

    void breakagesFail_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QByteArray>("replacement");
        // Eight required members, each missing and null, give 16 rows.
        for (const char* key : {"id", "machineId", "providerId", "displayLabel", "health", "observedAt", "capabilities",
                                "models"}) {
            const QString pointer = QStringLiteral("/") + QLatin1String(key);
            QTest::addRow("%s missing", key) << pointer << QByteArray();
            QTest::addRow("%s null", key) << pointer << QByteArray("null");
        }
        // engineVersion is optional but must be text when present. Arrays must hold the right
        // element types, and each model needs both id and name.
        QTest::addRow("engineVersion a number") << QStringLiteral("/engineVersion") << QByteArray("1");
        QTest::addRow("capabilities a string") << QStringLiteral("/capabilities") << QByteArray(R"("chat")");
        QTest::addRow("capability a number") << QStringLiteral("/capabilities/2") << QByteArray("3");
        QTest::addRow("models an object") << QStringLiteral("/models") << QByteArray("{}");
        QTest::addRow("model without name") << QStringLiteral("/models/1/name") << QByteArray();
        QTest::addRow("model id null") << QStringLiteral("/models/0/id") << QByteArray("null");
        QTest::addRow("model a string") << QStringLiteral("/models/0") << QByteArray(R"("opus")");
    }
    void breakagesFail() {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, replacement);
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 dec::value<ProviderInstallation>(test::withMember(providerList()[0], pointer, replacement)));
    }

    void everyMemberIsChecked_data() {
        QTest::addColumn<QByteArray>("text");
        // The first element is dumped back to text so that decodeRecord can parse it;
        // engineVersion is the one optional pointer.
        test::addBreakages(QByteArray::fromStdString(providerList()[0].dump()),
                           {"/id", "/machineId", "/providerId", "/displayLabel", "/health", "/observedAt", "/capabilities",
                            "/capabilities/0", "/models", "/models/0", "/models/0/id", "/models/0/name"},
                           {"/engineVersion"});
    }
    void everyMemberIsChecked() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, test::decodeRecord<ProviderInstallation>(text));
    }

    void oneBrokenElementFailsTheList() {
        // Only the second element loses health, yet decoding the vector must throw, so no partial
        // list is returned.
        QVERIFY_THROWS_EXCEPTION(
            DecodingError,
            dec::value<std::vector<ProviderInstallation>>(test::withMember(providerList(), "/1/health", QByteArray())));
    }

    void unknownHealthDecodesUnchanged() {
        // health is kept as raw text, so a value outside the sample's set passes through
        // unchanged.
        const auto json = test::withMember(providerList()[0], "/health", R"("degraded")");
        QCOMPARE(dec::value<ProviderInstallation>(json).health, QStringLiteral("degraded"));
    }

    // Swapping the two models breaks equality, so models are compared in order. A changed model
    // name breaks it as well.
    void equalityComparesModelsInOrder() {
        const auto installation = dec::value<ProviderInstallation>(providerList()[0]);
        auto swapped = installation;
        std::swap(swapped.models[0], swapped.models[1]);
        QVERIFY(installation != swapped);
        QVERIFY(installation != dec::value<ProviderInstallation>(test::withMember(providerList()[0], "/models/1/name", R"("Sonnet 4")")));
    }
};

QTEST_GUILESS_MAIN(ProviderInstallationTest)
#include "tst_ProviderInstallation.moc"
