#include "hosted/store/FixedLoginItem.h"
#include "hosted/store/PasskeyError.h"
#include "hosted/store/UnavailablePasskeys.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

class PlatformFallbacksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unavailablePasskeysFailEveryCeremony();
    void fixedLoginItemKeepsItsStateUntilSwitched();
    void storeReadsTheLoginItemAtCreation();
};

void PlatformFallbacksTest::unavailablePasskeysFailEveryCeremony() {
    UnavailablePasskeys passkeys;
    QCOMPARE(passkeys.isAvailable(), false);
    try {
        // `runTask` rethrows the task's exception, so reaching `QFAIL` means the ceremony returned
        // normally.
        runTask(passkeys.assertPasskey(PasskeyAuthenticationOptions{}));
        QFAIL("the assertion did not fail");
    } catch (const PasskeyError& error) {
        QCOMPARE(error.kind(), PasskeyError::Kind::failed);
    }
    try {
        runTask(passkeys.registerPasskey(PasskeyRegistrationOptions{}));
        QFAIL("the registration did not fail");
    } catch (const PasskeyError& error) {
        QCOMPARE(error.kind(), PasskeyError::Kind::failed);
    }
}

void PlatformFallbacksTest::fixedLoginItemKeepsItsStateUntilSwitched() {
    FixedLoginItem item(LoginItemState::requiresApproval);
    QCOMPARE(item.state(), LoginItemState::requiresApproval);
    // Opening the settings does not change the state; only `setEnabled` does.
    item.openSystemSettings();
    QCOMPARE(item.state(), LoginItemState::requiresApproval);
    item.setEnabled(true);
    QCOMPARE(item.state(), LoginItemState::enabled);
    item.setEnabled(false);
    QCOMPARE(item.state(), LoginItemState::disabled);
}

void PlatformFallbacksTest::storeReadsTheLoginItemAtCreation() {
    StoreFixture fixture;
    Environment environment = fixture.environment();
    environment.loginItem = std::make_shared<FixedLoginItem>(LoginItemState::requiresApproval);
    environment.passkeys = std::make_shared<UnavailablePasskeys>();
    // The store is constructed directly from the altered copy of the fixture's environment, not
    // through the fixture's own store.
    SetupStore store(environment);
    QCOMPARE(store.loginItemState(), LoginItemState::requiresApproval);
}

QTEST_GUILESS_MAIN(PlatformFallbacksTest)
#include "tst_PlatformFallbacks.moc"
