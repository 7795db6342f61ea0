/*
 * Checks that MachineOpsView, the combined answer carrying a machine's telemetry, keep-awake,
 * sentinel and provider-auth views, decodes from one realistic JSON answer. opsView rebuilds the
 * answer for each use, and test::withMember edits it, where an empty replacement removes the
 * member. Each case changes one place and expects either a value or DecodingError. Further cases
 * show that the nested views decode exactly as they do alone, that an empty provider list is
 * valid, and that equality looks into every nested part.
 */
#include "hosted/json/JSONDecoding.h"
#include "hosted/records/MachineOpsView.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

// Links in the answers below write their slashes as "\/" (a JSON escape for "/"): moc reads
// raw strings as plain ones and would take a "//" inside them for a comment.
// GET "/v1/machines/{id}/telemetry", with members the records do not model at every depth.
dec::Json opsView() {
    // The extra members sit at different depths and are an object, an array, null, a string and a
    // number; none has a field in the records. decodesARealisticAnswer passing shows they are
    // skipped whatever their type.
    return dec::parse(R"({
      "telemetry":{"machineId":"mac_7Q2c","machineName":"Studio Mac","revision":"t-88","powerState":"asleep",
                   "expectedWakeAt":"2024-05-02T10:00:00Z","lastSeenAt":"2024-05-02T09:14:03Z",
                   "telemetry":{"observedAt":"2024-05-02T09:14:00Z","powerSource":"ac","extra":{"a":1}},
                   "stale":true,"telemetrySupported":true,"extra":[]},
      "keepAwake":{"machineId":"mac_7Q2c","revision":"ka-12","minDurationSeconds":900,"maxDurationSeconds":28800,
                   "keepAwakeSupported":true,"scheduledWakeSupported":true,
                   "state":{"kind":"inactive","observedAt":"2024-05-02T09:14:00Z","extra":null}},
      "sentinel":{"machineId":"mac_7Q2c","revision":"s-5","presence":"stopped","supportedCommands":[],
                  "lastCommand":{"id":"cmd_1","kind":"restart_agent","state":"failed","requestedAt":"2024-05-02T08:00:00Z",
                                 "result":{"kind":"error","observedAt":"2024-05-02T08:00:02Z","extra":"x"}}},
      "providers":[
        {"machineId":"mac_7Q2c","providerInstallationId":"pi_claude","providerId":"claude-code",
         "displayLabel":"Claude Code","revision":"p-3","reauthSupported":true,
         "state":{"status":"authenticated","observedAt":"2024-05-02T09:10:00Z","extra":1}},
        {"machineId":"mac_7Q2c","providerInstallationId":"pi_codex","providerId":"codex",
         "displayLabel":"Codex","revision":"p-9","reauthSupported":true,"requestId":"req_77",
         "state":{"status":"expired","observedAt":"2024-05-02T09:10:00Z"},
         "challenge":{"kind":"device_code","userCode":"WDJB-MJHT","verificationUri":"https:\/\/auth.example.com\/device",
                      "expiresAt":"2024-05-02T09:25:00Z","interval":5}}],
      "generatedAt":"2024-05-02T09:14:05Z"})");
}

} // namespace

class MachineOpsViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesARealisticAnswer() {
        const auto ops = dec::value<MachineOpsView>(opsView());
        QCOMPARE(ops.telemetry.powerState, QStringLiteral("asleep"));
        QCOMPARE(ops.telemetry.expectedWakeAt, std::optional<QString>(QStringLiteral("2024-05-02T10:00:00Z")));
        QCOMPARE(ops.telemetry.telemetry->powerSource, std::optional<QString>(QStringLiteral("ac")));
        QVERIFY(ops.telemetry.stale);
        QCOMPARE(ops.keepAwake.state.kind, QStringLiteral("inactive"));
        QCOMPARE(ops.sentinel.presence, QStringLiteral("stopped"));
        QCOMPARE(ops.sentinel.lastCommand->result->kind, QStringLiteral("error"));
        QCOMPARE(ops.providers.size(), std::size_t(2));
        QCOMPARE(ops.providers[0].providerInstallationId, QStringLiteral("pi_claude"));
        // The first provider has no challenge member, so its challenge decodes to nullopt; the
        // second has one and also carries requestId.
        QCOMPARE(ops.providers[0].challenge, std::nullopt);
        QCOMPARE(ops.providers[1].requestId, std::optional<QString>(QStringLiteral("req_77")));
        QCOMPARE(ops.providers[1].challenge->userCode, std::optional<QString>(QStringLiteral("WDJB-MJHT")));
    }

    void theNestedRecordsDecodeAsOnTheirOwn() {
        const auto json = opsView();
        const auto ops = dec::value<MachineOpsView>(json);
        // Each nested view read from the combined answer must equal the same JSON decoded as that
        // view alone, so the combined record adds no rules of its own to its parts.
        QVERIFY(ops.telemetry == dec::value<MachineTelemetryView>(json["telemetry"]));
        QVERIFY(ops.keepAwake == dec::value<KeepAwakeView>(json["keepAwake"]));
        QVERIFY(ops.sentinel == dec::value<SentinelStatusView>(json["sentinel"]));
        QVERIFY(ops.providers == dec::value<std::vector<ProviderAuthView>>(json["providers"]));
    }

    void noProvidersDecodes() {
        // An empty providers array decodes to an empty vector rather than failing.
        QVERIFY(dec::value<MachineOpsView>(test::withMember(opsView(), "/providers", "[]")).providers.empty());
    }

    void breakagesFail_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QByteArray>("replacement");
        // Each of the four top-level members must be present, not null and of its own JSON type; a
        // string in place of an object or array throws.
        for (const char* key : {"telemetry", "keepAwake", "sentinel", "providers"}) {
            const QString pointer = QStringLiteral("/") + QLatin1String(key);
            QTest::addRow("%s missing", key) << pointer << QByteArray();
            QTest::addRow("%s null", key) << pointer << QByteArray("null");
            QTest::addRow("%s a string", key) << pointer << QByteArray(R"("x")");
        }
        QTest::addRow("providers an object") << QStringLiteral("/providers") << QByteArray("{}");
        // A required member missing from only the second provider fails the whole view, not just
        // that element.
        QTest::addRow("one provider without reauthSupported") << QStringLiteral("/providers/1/reauthSupported")
                                                              << QByteArray();
        // A null element in providers throws rather than being dropped.
        QTest::addRow("one provider null") << QStringLiteral("/providers/0") << QByteArray("null");
        // The rows below reach required members three and four levels down, so each nested record
        // keeps its own rules inside the combined one.
        QTest::addRow("challenge without expiresAt") << QStringLiteral("/providers/1/challenge/expiresAt") << QByteArray();
        QTest::addRow("reading without observedAt") << QStringLiteral("/telemetry/telemetry/observedAt") << QByteArray();
        QTest::addRow("telemetry without stale") << QStringLiteral("/telemetry/stale") << QByteArray();
        QTest::addRow("keep-awake state without observedAt") << QStringLiteral("/keepAwake/state/observedAt")
                                                             << QByteArray();
        QTest::addRow("sentinel result without kind") << QStringLiteral("/sentinel/lastCommand/result/kind")
                                                      << QByteArray();
    }
    void breakagesFail() {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, replacement);
        QVERIFY_THROWS_EXCEPTION(DecodingError, dec::value<MachineOpsView>(test::withMember(opsView(), pointer, replacement)));
    }

    void equalityReachesEveryPart() {
        const auto ops = dec::value<MachineOpsView>(opsView());
        // Two decodes of the same answer are equal. A change deep in one provider's state, or in
        // one keepAwake number, makes them unequal, so operator== reaches into nested records and
        // the contents of the provider vector.
        QVERIFY(ops == dec::value<MachineOpsView>(opsView()));
        QVERIFY(ops != dec::value<MachineOpsView>(test::withMember(opsView(), "/providers/1/state/status", R"("authenticated")")));
        QVERIFY(ops != dec::value<MachineOpsView>(test::withMember(opsView(), "/keepAwake/maxDurationSeconds", "3600")));
    }
};

QTEST_GUILESS_MAIN(MachineOpsViewTest)
#include "tst_MachineOpsView.moc"
