/*
 * Checks decoding of a provider sign-in view that may carry a challenge, and the rule that picks
 * the challenge's sign-in link. Each test starts from authView, then test::withMember replaces or
 * drops the member at a JSON pointer before dec::value decodes it; the rows labelled missing pass
 * an empty replacement. Required members must throw DecodingError when missing, null or mistyped,
 * while the listed optional ones may be absent or null. The signInURL rows show that the first
 * present text among verificationUriComplete, verificationUri and url is chosen, and becomes a
 * link only when it is https with a host.
 */
#include "hosted/json/JSONDecoding.h"
#include "hosted/records/ProviderAuthView.h"
#include "tests/support/OptionalMember.h"
#include "tests/support/RecordBreakages.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

// Links in the answers below write their slashes as "\/" (a JSON escape for "/"): moc reads
// raw strings as plain ones and would take a "//" inside them for a comment.
// POST "/v1/provider-installations/{id}/reauth" while the sign-in waits for the user.
dec::Json authView() {
    // startedBy is not part of the expected record, and challenge has no url member, which
    // completeView adds.
    return dec::parse(R"({
      "machineId":"mac_7Q2c","providerInstallationId":"pi_codex","providerId":"codex","displayLabel":"Codex",
      "revision":"p-10","requestId":"req_78","reauthSupported":true,
      "state":{"status":"expired","expiresAt":"2024-04-30T00:00:00Z","detail":"Sign-in lapsed",
               "observedAt":"2024-05-02T09:10:00Z"},
      "challenge":{"kind":"device_code","userCode":"WDJB-MJHT","verificationUri":"https:\/\/auth.example.com\/device",
                   "verificationUriComplete":"https:\/\/auth.example.com\/device?user_code=WDJB-MJHT",
                   "expiresAt":"2024-05-02T09:25:00Z","interval":5},
      "startedBy":"user_1"})");
}

// The same answer with every optional member present.
QByteArray completeView() {
    // Adds challenge/url so that every pointer in optionalMembers is present before each one is
    // tested for removal.
    dec::Json json = authView();
    json["challenge"]["url"] = "https://auth.example.com/sign-in";
    return QByteArray::fromStdString(json.dump());
}

// The whole /challenge is listed along with its inner optional links and the two optional state
// members.
const char* const optionalMembers[] = {"/challenge",
                                       "/requestId",
                                       "/state/expiresAt",
                                       "/state/detail",
                                       "/challenge/userCode",
                                       "/challenge/verificationUri",
                                       "/challenge/verificationUriComplete",
                                       "/challenge/url"};

// A null pointer maps to an empty optional, so table rows can write text(nullptr) for an absent
// link.
std::optional<QString> text(const char* value) {
    return value == nullptr ? std::nullopt : std::optional<QString>(QString::fromUtf8(value));
}

} // namespace

class ProviderAuthViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesARealisticAnswer() {
        // Designated initialisers must follow declaration order. url is empty because the sample
        // has none. state lists status, expiresAt, detail and observedAt in that order.
        const ProviderAuthView expected{
            .machineId = QStringLiteral("mac_7Q2c"),
            .providerInstallationId = QStringLiteral("pi_codex"),
            .providerId = QStringLiteral("codex"),
            .displayLabel = QStringLiteral("Codex"),
            .revision = QStringLiteral("p-10"),
            .state = {QStringLiteral("expired"), QStringLiteral("2024-04-30T00:00:00Z"), QStringLiteral("Sign-in lapsed"),
                      QStringLiteral("2024-05-02T09:10:00Z")},
            .challenge = ProviderAuthChallenge{
                .kind = QStringLiteral("device_code"),
                .userCode = QStringLiteral("WDJB-MJHT"),
                .verificationUri = QStringLiteral("https://auth.example.com/device"),
                .verificationUriComplete = QStringLiteral("https://auth.example.com/device?user_code=WDJB-MJHT"),
                .url = std::nullopt,
                .expiresAt = QStringLiteral("2024-05-02T09:25:00Z"),
            },
            .requestId = QStringLiteral("req_78"),
            .reauthSupported = true,
        };
        QVERIFY(dec::value<ProviderAuthView>(authView()) == expected);
    }

    void aViewWithoutChallengeDecodes_data() {
        QTest::addColumn<QByteArray>("replacement");
        // A missing challenge and an explicit null both decode to an empty optional.
        QTest::addRow("missing") << QByteArray();
        QTest::addRow("null") << QByteArray("null");
    }
    void aViewWithoutChallengeDecodes() {
        QFETCH(QByteArray, replacement);
        const auto view = dec::value<ProviderAuthView>(test::withMember(authView(), "/challenge", replacement));
        QCOMPARE(view.challenge, std::nullopt);
    }

    void breakagesFail_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QByteArray>("replacement");
        // Each of these seven required members gets a missing row and a null row, so this loop
        // makes 14 rows.
        for (const char* key : {"machineId", "providerInstallationId", "providerId", "displayLabel", "revision", "state",
                                "reauthSupported"}) {
            const QString pointer = QStringLiteral("/") + QLatin1String(key);
            QTest::addRow("%s missing", key) << pointer << QByteArray();
            QTest::addRow("%s null", key) << pointer << QByteArray("null");
        }
        // Wrong types fail even on optional members: text for a bool, a number for requestId, an
        // array for detail, a number for a link, and a string for the challenge object.
        QTest::addRow("reauthSupported as text") << QStringLiteral("/reauthSupported") << QByteArray(R"("yes")");
        QTest::addRow("requestId a number") << QStringLiteral("/requestId") << QByteArray("78");
        // Inside state, status and observedAt are required while expiresAt and detail are not.
        // Inside challenge, kind and expiresAt are required.
        QTest::addRow("state without observedAt") << QStringLiteral("/state/observedAt") << QByteArray();
        QTest::addRow("state without status") << QStringLiteral("/state/status") << QByteArray();
        QTest::addRow("state detail an array") << QStringLiteral("/state/detail") << QByteArray("[]");
        QTest::addRow("challenge without kind") << QStringLiteral("/challenge/kind") << QByteArray();
        QTest::addRow("challenge without expiresAt") << QStringLiteral("/challenge/expiresAt") << QByteArray();
        QTest::addRow("challenge url a number") << QStringLiteral("/challenge/verificationUri") << QByteArray("1");
        QTest::addRow("challenge a string") << QStringLiteral("/challenge") << QByteArray(R"("device_code")");
    }
    void breakagesFail() {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, replacement);
        QVERIFY_THROWS_EXCEPTION(DecodingError,
                                 dec::value<ProviderAuthView>(test::withMember(authView(), pointer, replacement)));
    }

    void everyMemberIsChecked_data() {
        QTest::addColumn<QByteArray>("text");
        // Required pointers go first and optional ones second, on the view that has every member
        // present; every resulting row must throw.
        test::addBreakages(completeView(),
                           {"/machineId", "/providerInstallationId", "/providerId", "/displayLabel", "/revision", "/state",
                            "/state/status", "/state/observedAt", "/reauthSupported", "/challenge/kind",
                            "/challenge/expiresAt"},
                           optionalMembers);
    }
    void everyMemberIsChecked() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, test::decodeRecord<ProviderAuthView>(text));
    }

    void optionalMembersMayBeMissingOrNull_data() {
        QTest::addColumn<QString>("pointer");
        test::addPointerRows(optionalMembers);
    }
    void optionalMembersMayBeMissingOrNull() {
        QFETCH(QString, pointer);
        // A row passes only when isOptionalMember returns true for its pointer on the complete
        // view.
        QVERIFY(test::isOptionalMember<ProviderAuthView>(dec::parse(completeView()), pointer));
    }

    void unknownStatusDecodesUnchanged() {
        // status is kept as raw text, so a value outside the sample's set decodes as written
        // instead of failing.
        const auto view = dec::value<ProviderAuthView>(test::withMember(authView(), "/state/status", R"("revoked")"));
        QCOMPARE(view.state.status, QStringLiteral("revoked"));
    }

    // Columns are verificationUriComplete, verificationUri, url and the expected link. An empty
    // expected value means signInURL returns nothing.
    void signInURL_data() {
        QTest::addColumn<std::optional<QString>>("complete");
        QTest::addColumn<std::optional<QString>>("plain");
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<std::optional<QString>>("expected");
        // Precedence: the complete link wins over the plain one, and the plain one wins over url.
        QTest::addRow("complete before plain")
            << text("https://auth.example.com/device?user_code=AB") << text("https://auth.example.com/device")
            << text("https://other.example.com/") << text("https://auth.example.com/device?user_code=AB");
        QTest::addRow("plain before url") << text(nullptr) << text("https://auth.example.com/device")
                                          << text("https://other.example.com/") << text("https://auth.example.com/device");
        QTest::addRow("only url") << text(nullptr) << text(nullptr) << text("https://claude.example.com/oauth?state=x")
                                  << text("https://claude.example.com/oauth?state=x");
        QTest::addRow("none") << text(nullptr) << text(nullptr) << text(nullptr) << text(nullptr);
        // Presence alone decides which text is chosen. An empty or unparsable chosen value gives
        // no link, even when a later member holds a good one.
        QTest::addRow("empty chosen text is not skipped")
            << text("") << text("https://auth.example.com/device") << text(nullptr) << text(nullptr);
        QTest::addRow("invalid chosen text is not skipped")
            << text(nullptr) << text("https://auth example com/") << text("https://other.example.com/") << text(nullptr);
        // Only https is accepted. Rows for http, javascript, file, a custom scheme and a relative
        // path all expect no link.
        QTest::addRow("http is absent") << text("http://auth.example.com/device") << text(nullptr) << text(nullptr)
                                        << text(nullptr);
        QTest::addRow("non-https chosen text is not skipped")
            << text(nullptr) << text("http://auth.example.com/device") << text("https://other.example.com/") << text(nullptr);
        QTest::addRow("javascript is absent") << text(nullptr) << text(nullptr) << text("javascript:alert(1)") << text(nullptr);
        QTest::addRow("file is absent") << text(nullptr) << text(nullptr) << text("file:///etc/passwd") << text(nullptr);
        QTest::addRow("custom scheme is absent") << text(nullptr) << text(nullptr) << text("veltrune://pair?v=2&s=x")
                                                 << text(nullptr);
        QTest::addRow("relative path is absent") << text(nullptr) << text(nullptr) << text("/device") << text(nullptr);
        QTest::addRow("https without host is absent") << text(nullptr) << text(nullptr) << text("https:/device")
                                                      << text(nullptr);
        QTest::addRow("https with an empty host is absent") << text(nullptr) << text(nullptr) << text("https://")
                                                            << text(nullptr);
        // A leading space is not trimmed, so this text gives no link.
        QTest::addRow("surrounding space is not trimmed") << text(" https://auth.example.com/device") << text(nullptr)
                                                          << text(nullptr) << text(nullptr);
        // Scheme case is ignored, and the returned link reads with a lower-case scheme, as QUrl
        // lowers schemes.
        QTest::addRow("upper-case scheme is https") << text("HTTPS://auth.example.com/device") << text(nullptr)
                                                    << text(nullptr) << text("https://auth.example.com/device");
    }
    void signInURL() {
        QFETCH(std::optional<QString>, complete);
        QFETCH(std::optional<QString>, plain);
        QFETCH(std::optional<QString>, url);
        QFETCH(std::optional<QString>, expected);
        // kind and expiresAt are fixed; only the three link members change between rows.
        const ProviderAuthChallenge challenge{
            .kind = QStringLiteral("oauth"),
            .userCode = std::nullopt,
            .verificationUri = plain,
            .verificationUriComplete = complete,
            .url = url,
            .expiresAt = QStringLiteral("2024-05-02T09:25:00Z"),
        };
        const std::optional<QUrl> link = challenge.signInURL();
        // Presence must match first, and the text is compared only when a link is expected.
        QCOMPARE(link.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(link->toString(), *expected);
        }
    }

    // A null link in the answer is an absent one, so the next link is chosen.
    void aNullLinkIsNotChosen() {
        auto json = test::withMember(authView(), "/challenge/verificationUriComplete", "null");
        const auto challenge = dec::value<ProviderAuthView>(json).challenge;
        QCOMPARE(challenge->signInURL(), std::optional<QUrl>(QUrl(QStringLiteral("https://auth.example.com/device"))));
    }

    void equalityReachesTheChallenge() {
        const auto view = dec::value<ProviderAuthView>(authView());
        // Equality must reach nested members: a changed user code inside the challenge, or a
        // dropped state detail, each make the views unequal.
        QVERIFY(view != dec::value<ProviderAuthView>(test::withMember(authView(), "/challenge/userCode", R"("WDJB-MJHX")")));
        QVERIFY(view != dec::value<ProviderAuthView>(test::withMember(authView(), "/state/detail", QByteArray())));
    }
};

QTEST_GUILESS_MAIN(ProviderAuthViewTest)
#include "tst_ProviderAuthView.moc"
