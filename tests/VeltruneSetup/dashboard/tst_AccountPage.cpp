// The account page: the user card, the security rows and their loading, "Add a passkey" only
// where passkeys work, and "Sign out…" with its confirmation.
#include "tests/VeltruneSetup/dashboard/DashboardPageHarness.h"

#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/dashboard/AccountPage.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <functional>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::dashboard;

namespace {

// Holds the harness, the page and a latch on the security path; members initialise in declaration
// order, so g already exists when its gate is taken, and the latch lives as long as the Page.
struct Page {
    GatedHarness g;
    AccountPage* page = nullptr;
    Latch security = g.gate(securityPath);

    // The page is built only here, so a test can set up the store (user, security, passkey
    // availability) before the first build; 980 by 720 unless a test asks otherwise, as picture
    // does with 900.
    void show(QSize size = QSize(980, 720)) {
        page = new AccountPage(g.store());
        g.h.show(page, size);
    }
};

} // namespace

class AccountPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // No latch on the security path here, so the canned answer is served at once: showing the page
    // sends exactly one GET, and with no password upgrade pending the summary gives four rows, one
    // fewer than fullSecurity's five.
    void loadsTheSummaryWhileShown() {
        GatedHarness g;
        g.hosted->answers.insert(securityPath, QByteArrayLiteral(
            R"({"revision":"s","secondFactorEnabled":true,"passkeys":[],"recoveryCodes":{"total":0,"remaining":0},)"
            R"("passwordHashUpgrade":"","activeSessionCount":1})"));
        auto* page = new AccountPage(g.store());
        g.h.show(page);
        QCOMPARE(g.hosted->paths, QStringList{"GET " + securityPath});
        QVERIFY(g.store().security());
        QCOMPARE(page->securityRows().size(), 4);
    }

    // While the security request waits behind the latch, the skeleton stands in and there are no
    // rows; an error for the security area takes the skeleton's place.
    void skeletonErrorAndRows() {
        Page p;
        p.show();
        QVERIFY(isShown(p.page->securitySkeleton()));
        QCOMPARE(p.page->securityRows().size(), 0);
        ErrorCopy copy;
        copy.title = QStringLiteral("Couldn't load your security settings");
        p.g.store().setErrors({{StoreArea::security, copy}});
        p.g.h.settle();
        QVERIFY(!isShown(p.page->securitySkeleton()));
        QVERIFY(isShown(p.page->securityError()));
        // The error is cleared before the summary is given, so what is checked next is the rows
        // alone: five, the recovery-code row reading "3 of 10 left" with a divider, then the
        // password row last.
        p.g.store().setErrors({});
        p.g.store().setSecurity(fullSecurity());
        p.g.h.settle();
        const QList<VTRow*> rows = p.page->securityRows();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[1]->subtitleText()->text(), QStringLiteral("MacBook Pro, iPhone"));
        QVERIFY(rows[3]->showsDivider());
        QVERIFY(showsText(rows[3], QStringLiteral("3 of 10 left")));
        QCOMPARE(rows[4]->titleText()->text(), QStringLiteral("Update your password"));
    }

    // Availability is flipped on the fixture and the summary set again on the same page, so the
    // button is seen both ways; while passkeyAdd is busy a spinner takes the button's place.
    void passkeyButtonOnlyWherePasskeysWork() {
        Page p;
        p.g.h.fixture.passkeys->available = false;
        p.g.store().setSecurity(fullSecurity());
        p.show();
        QVERIFY(!isShown(p.page->addPasskeyButton()));
        p.g.h.fixture.passkeys->available = true;
        p.g.store().setSecurity(fullSecurity());
        p.g.h.settle();
        QVERIFY(isShown(p.page->addPasskeyButton()));
        p.g.store().setActivities({StoreActivity::passkeyAdd});
        p.g.h.settle();
        QVERIFY(!isShown(p.page->addPasskeyButton()));
        QVERIFY(isShown(byObjectName<QWidget>(p.page, "passkeySpinner")));
    }

    // Worked case: second factor off changes the first subtitle to ask for a passkey, and no
    // pending upgrade leaves four rows, so row 3 is now last and shows no divider, unlike the
    // five-row case above.
    void secondFactorOff() {
        Page p;
        AccountSecuritySummary security = fullSecurity();
        security.secondFactorEnabled = false;
        security.passwordHashUpgrade.clear();
        p.g.store().setSecurity(security);
        p.show();
        const QList<VTRow*> rows = p.page->securityRows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0]->subtitleText()->text(), QStringLiteral("Add a passkey to protect risky actions."));
        QVERIFY(!rows[3]->showsDivider());
    }

    // The default user is Ada, shown as the initial A; with no user the card falls back to V,
    // "Signed out" and an empty address.
    void userCard() {
        Page p;
        p.show();
        QCOMPARE(p.page->avatarText()->text(), QStringLiteral("A"));
        QCOMPARE(p.page->nameText()->text(), QStringLiteral("Ada"));
        QCOMPARE(static_cast<QLabel*>(p.page->emailText())->text(), QStringLiteral("ada@example.com"));
        p.g.store().setUser(std::nullopt);
        p.g.h.settle();
        QCOMPARE(p.page->avatarText()->text(), QStringLiteral("V"));
        QCOMPARE(p.page->nameText()->text(), QStringLiteral("Signed out"));
        QCOMPARE(static_cast<QLabel*>(p.page->emailText())->text(), QString());
    }

    // The card is one element that speaks the name and the address; the avatar and its initial
    // are not read.
    void userCardIsOneElement() {
        Page p;
        p.show();
        auto* card = byObjectName<QWidget>(p.page, QStringLiteral("userCard"));
        QList<QAccessibleInterface*> named;
        // Walks the whole accessible subtree under the card depth first and collects every node
        // with a non-empty name; std::function is used so the lambda can call itself.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                if (QAccessibleInterface* child = node->child(i)) {
                    if (!child->text(QAccessible::Name).isEmpty()) named.append(child);
                    walk(child);
                }
            }
        };
        walk(QAccessible::queryAccessibleInterface(card));
        // Exactly one named node, whose name joins the name and the address with a comma, and
        // which has no children that could be read on their own.
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.first()->text(QAccessible::Name), QStringLiteral("Ada, ada@example.com"));
        QCOMPARE(named.first()->childCount(), 0);
        // Both the initial and the widget holding it are hidden, so neither is reached on its own.
        QVERIFY(isHiddenFromAccessibility(p.page->avatarText()));
        QVERIFY(isHiddenFromAccessibility(p.page->avatarText()->parentWidget()));
    }

    // Clicking only asks through the harness's alerts; Cancel leaves the user signed in. The busy
    // and error states are then driven straight through the store rather than through the alert.
    void signOutAsksFirst() {
        Page p;
        p.show();
        click(p.page->signOutButton());
        QCOMPARE(p.g.h.alerts().last().message, QStringLiteral("Sign out and stop sharing this Mac?"));
        QVERIFY(p.g.h.alerts().choose(QStringLiteral("Cancel")));
        p.g.h.settle();
        QVERIFY(p.g.store().user());
        p.g.store().setActivities({StoreActivity::signOut});
        p.g.h.settle();
        QVERIFY(!isShown(p.page->signOutButton()));
        QVERIFY(isShown(byObjectName<QWidget>(p.page, "signOutSpinner")));
        ErrorCopy copy;
        copy.title = QStringLiteral("Couldn't sign out");
        p.g.store().setErrors({{StoreArea::account, copy}});
        p.g.h.settle();
        QVERIFY(isShown(p.page->accountError()));
    }

    // A full-name user, passkeys available and a full summary, at 980 by 900, saved as the
    // dashboard-account picture.
    void picture() {
        Page p;
        p.g.h.fixture.passkeys->available = true;
        p.g.store().setUser(HostedUser{QStringLiteral("user-1"), QStringLiteral("ada@example.com"),
                                       QStringLiteral("Ada Lovelace")});
        p.g.store().setSecurity(fullSecurity());
        p.show(QSize(980, 900));
        p.g.h.snapshot(QStringLiteral("dashboard-account"));
    }
};

// Runs each private slot as a test; the moc include below is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(AccountPageTest)
#include "tst_AccountPage.moc"
