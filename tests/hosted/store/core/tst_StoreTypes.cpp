/*
 * Pins the value semantics of the store's small types. Activity and area positions are fixed,
 * because they feed hashing and the stored order. Activities carrying a payload are keyed by that
 * object, and the others drop it. Areas and connection states hash by position. Toasts and
 * signed-out notices are told apart by an id created with each one. Equality for the pairing,
 * enrollment, release and step-up types covers each field the tests vary.
 */
#include "hosted/store/EnrollmentState.h"
#include "hosted/store/PairingState.h"
#include "hosted/store/ReleaseState.h"
#include "hosted/store/SignedOutNotice.h"
#include "hosted/store/StepUpPrompt.h"
#include "hosted/store/StoreActivity.h"
#include "hosted/store/StoreArea.h"
#include "hosted/store/ConnectionState.h"
#include "hosted/store/VTToastMessage.h"

#include <QSet>
#include <QTest>

#include <unordered_set>

using namespace veltrune;

class StoreTypesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void activityPositions();
    void payloadActivitiesAreKeyedByTheirObject();
    void payloadIsDroppedForCasesWithoutOne();
    void equalActivitiesHashAlike();
    void areasAndConnectionStatesHashByPosition();
    void toastsAndNoticesHaveTheirOwnIdentity();
    void pairingStates();
    void enrollmentStates();
    void releaseStates();
    void stepUpPromptWithAFreshChallenge();
};

// There are 33 activity cases and 15 areas; the payload cases providerSignIn, providerCancel and
// revokeSession sit at 11, 12 and 24.
void StoreTypesTest::activityPositions() {
    // The position is part of the hash and of the stored order: pin the ends and the payload cases.
    QCOMPARE(std::size_t(StoreActivity::createAccount), std::size_t(0));
    QCOMPARE(std::size_t(StoreActivity::providerSignIn), std::size_t(11));
    QCOMPARE(std::size_t(StoreActivity::providerCancel), std::size_t(12));
    QCOMPARE(std::size_t(StoreActivity::checkUpdate), std::size_t(19));
    QCOMPARE(std::size_t(StoreActivity::revokeSession), std::size_t(24));
    QCOMPARE(std::size_t(StoreActivity::revokeSetupCommand), std::size_t(27));
    QCOMPARE(std::size_t(StoreActivity::setUpMac), std::size_t(32));
    QCOMPARE(StoreActivity::caseCount, std::size_t(33));
    QCOMPARE(std::size_t(StoreArea::account), std::size_t(0));
    QCOMPARE(std::size_t(StoreArea::general), std::size_t(14));
    QCOMPARE(storeAreaCount, std::size_t(15));
}

// The set ends with three members: the sign-in for "a" and the two revocations, which differ only
// by session.
void StoreTypesTest::payloadActivitiesAreKeyedByTheirObject() {
    QSet<StoreActivity> busy;
    busy.insert(StoreActivity(StoreActivity::providerSignIn, QStringLiteral("a")));
    QVERIFY(busy.contains(StoreActivity(StoreActivity::providerSignIn, QStringLiteral("a"))));
    QVERIFY(!busy.contains(StoreActivity(StoreActivity::providerSignIn, QStringLiteral("b"))));
    // A sign-in and its cancellation are different members.
    QVERIFY(!busy.contains(StoreActivity(StoreActivity::providerCancel, QStringLiteral("a"))));

    busy.insert(StoreActivity(StoreActivity::revokeSession, QStringLiteral("s1")));
    busy.insert(StoreActivity(StoreActivity::revokeSession, QStringLiteral("s2")));
    QCOMPARE(busy.size(), 3);
    // revokeOthers is built from its case alone and is not any of the stored revokeSession
    // members.
    QVERIFY(!busy.contains(StoreActivity::revokeOthers));
}

void StoreTypesTest::payloadIsDroppedForCasesWithoutOne() {
    // signIn carries no payload, so the "x" is dropped and the two activities compare equal.
    QCOMPARE(StoreActivity(StoreActivity::signIn, QStringLiteral("x")), StoreActivity(StoreActivity::signIn));
    QVERIFY(StoreActivity(StoreActivity::signIn) != StoreActivity(StoreActivity::signOut));
}

// qHash with a seed and std::hash both agree for equal activities. The unordered set therefore
// keeps a and b as one member, and refresh, converted from its case, as the second.
void StoreTypesTest::equalActivitiesHashAlike() {
    const StoreActivity a(StoreActivity::revokeSetupCommand, QStringLiteral("cmd"));
    const StoreActivity b(StoreActivity::revokeSetupCommand, QStringLiteral("cmd"));
    QCOMPARE(qHash(a, 7), qHash(b, 7));
    QCOMPARE(std::hash<StoreActivity>()(a), std::hash<StoreActivity>()(b));
    std::unordered_set<StoreActivity> set{a, b, StoreActivity::refresh};
    QCOMPARE(set.size(), std::size_t(2));
}

// The second offline collapses into the first, which leaves two states.
void StoreTypesTest::areasAndConnectionStatesHashByPosition() {
    QCOMPARE(qHash(StoreArea::security), qHash(StoreArea::security));
    QVERIFY(qHash(StoreArea::security) != qHash(StoreArea::devices));
    QHash<StoreArea, int> table{{StoreArea::account, 1}, {StoreArea::general, 2}};
    QCOMPARE(table.value(StoreArea::general), 2);
    QSet<ConnectionState> states{ConnectionState::unknown, ConnectionState::offline, ConnectionState::offline};
    QCOMPARE(states.size(), 2);
}

// Each toast gets its own id when constructed, and equality includes that id, so two toasts with
// the same text, symbol and role still differ.
void StoreTypesTest::toastsAndNoticesHaveTheirOwnIdentity() {
    const VTToastMessage first(QStringLiteral("Saved"), QStringLiteral("checkmark"), VTRole::success);
    const VTToastMessage second(QStringLiteral("Saved"), QStringLiteral("checkmark"), VTRole::success);
    QVERIFY(first != second);
    QVERIFY(first.id != second.id);
    QCOMPARE(first, first);

    const SignedOutNotice one(QStringLiteral("Signed out"), QStringLiteral("m"));
    const SignedOutNotice two(QStringLiteral("Signed out"), QStringLiteral("m"));
    QVERIFY(one != two);
    // Passing the same id explicitly makes two notices with equal text equal.
    const QUuid id = QUuid::createUuid();
    QCOMPARE(SignedOutNotice(QStringLiteral("t"), QStringLiteral("m"), id),
             SignedOutNotice(QStringLiteral("t"), QStringLiteral("m"), id));
}

// A link set to an empty string differs from the default, so the default is no link rather than an
// empty one.
void StoreTypesTest::pairingStates() {
    QCOMPARE(PairingState(), PairingState());
    PairingState empty;
    empty.link = QString();
    QVERIFY(empty != PairingState());
    PairingState device;
    device.connectedDevice = QStringLiteral("Phone");
    QVERIFY(device != PairingState());
}

// Failed states compare their whole error copy, including the informational flag. A default state
// equals idle, and as<Failed>() gives back the copy the state was built with.
void StoreTypesTest::enrollmentStates() {
    ErrorCopy copy{QStringLiteral("Failed"), QStringLiteral("Body"), ErrorCopy::Fix::tryAgain, QStringLiteral("x"), false};
    ErrorCopy informational = copy;
    informational.informational = true;
    QCOMPARE(EnrollmentState::failed(copy), EnrollmentState::failed(copy));
    QVERIFY(EnrollmentState::failed(copy) != EnrollmentState::failed(informational));
    QVERIFY(EnrollmentState() != EnrollmentState::failed(copy));
    QCOMPARE(EnrollmentState(), EnrollmentState::idle());
    QVERIFY(EnrollmentState::working() != EnrollmentState::connected());
    QCOMPARE(EnrollmentState::failed(copy).as<EnrollmentState::Failed>()->copy, copy);
}

void StoreTypesTest::releaseStates() {
    // Release timestamps compare to the millisecond, so checks 1 ms apart are different states.
    const QDateTime at(QDate(2025, 3, 4), QTime(5, 6, 7, 100), Qt::UTC);
    QCOMPARE(ReleaseState::upToDate(at), ReleaseState::upToDate(at));
    // Within the same second, still two checks.
    QVERIFY(ReleaseState::upToDate(at) != ReleaseState::upToDate(at.addMSecs(1)));

    // The third field is the optional installer URL; setting it on a copy makes the two releases
    // differ.
    const ReleaseInfo info{QStringLiteral("1.4.2"), QUrl(QStringLiteral("https://veltrune.test/notes")), std::nullopt};
    ReleaseInfo other = info;
    other.installerURL = QUrl(QStringLiteral("https://veltrune.test/pkg"));
    QCOMPARE(ReleaseState::available(info), ReleaseState::available(info));
    QVERIFY(ReleaseState::available(info) != ReleaseState::available(other));
    QVERIFY(ReleaseState::available(info) != ReleaseState::downloading(info));
    QCOMPARE(ReleaseState::requested(QStringLiteral("1.4.2")), ReleaseState::requested(QStringLiteral("1.4.2")));
    QVERIFY(ReleaseState::requested(QStringLiteral("1.4.2")) != ReleaseState::requested(QStringLiteral("1.4.3")));
    QCOMPARE(ReleaseState(), ReleaseState::idle());
    QVERIFY(ReleaseState::idle() != ReleaseState::checking());
}

// Prompt equality covers the nested challenge id and the error text, and a changed challenge keeps
// the prompt's id.
void StoreTypesTest::stepUpPromptWithAFreshChallenge() {
    StepUpChallenge challenge;
    challenge.challengeId = QStringLiteral("c1");
    challenge.operation = QStringLiteral("machine.remove");
    StepUpPrompt prompt{QUuid::createUuid(), QStringLiteral("machine.remove"), QStringLiteral("remove"), challenge,
                        std::nullopt, false, true};
    const StepUpPrompt before = prompt;
    QCOMPARE(prompt, before);
    prompt.challenge.challengeId = QStringLiteral("c2");
    QVERIFY(prompt != before);
    QCOMPARE(prompt.id, before.id);
    StepUpPrompt withError = before;
    withError.error = QStringLiteral("Wrong code");
    QVERIFY(withError != before);
}

QTEST_GUILESS_MAIN(StoreTypesTest)
#include "tst_StoreTypes.moc"
