// The action walk's table, in the order the rows run: each row starts where the one before left
// the app. Included once, by AppActionWalkTest.cpp.

namespace {

using W = AppActionWalkTest;

// The text shown beside the pairing code. Rows wait for it before moving the focus, and the
// step-up rows accept it as a place the focus may land once the code shows.
const QString pairingCode = QStringLiteral("Pairing code. Scan it with your phone's camera.");
// The any-folder switch's name. It is kept in one constant because one row presses it and the next
// expects the focus back on it after Escape, so both must spell it the same.
const QString anyFolderSwitch = QStringLiteral("Let my phone open any folder on this Mac");
// The opening of the error a wrong confirmation link brings. It is expected as speech in one row,
// and the Change email row then asserts it is gone, so both must use the same text.
const QString linkError = QStringLiteral("That confirmation link");

// Builds a FocusTarget from roles and a list of names. The one-name overload below wraps the name
// in a one-element list, and the matching rules for "*" and for empty lists are FocusTarget's.
FocusTarget on(QStringList roles, QStringList names) { return FocusTarget{std::move(roles), std::move(names)}; }
FocusTarget on(QStringList roles, const QString& name) { return FocusTarget{std::move(roles), {name}}; }
// Any control of these roles.
FocusTarget onAny(QStringList roles) { return FocusTarget{std::move(roles), {}}; }

// The most common row: Space on a button, and where the focus should land.
ActionRow spaceOn(const QString& tag, const QString& button, FocusTarget focus, const QString& spoken = {}) {
    // Designated initializers leave every other field of the row at its default. For example,
    // spaceOn("x", "Hide", target) presses space on the button "Hide" and expects the focus on
    // target, with `spoken` left empty unless given.
    return {.tag = tag,
            .controlRoles = buttons,
            .control = button,
            .key = QStringLiteral("space"),
            .byAction = true,
            .focus = std::move(focus),
            .spoken = spoken};
}

// Signs in to the account form with the typed password.
Step signInWith(const QString& password) {
    // The password is captured by value, so the returned Step still holds it after the caller's
    // string is gone. It only types into Email and then Password; the rows using it press Return
    // through their own `.key`.
    return [password](W& w) {
        WALK(w.typeInto(QStringLiteral("Email"), userEmail));
        WALK(w.typeInto(QStringLiteral("Password"), password));
    };
}

// Fills the create-account form.
void fillAccountForm(W& w) {
    // Fields are filled in the order Name, Email, Password. Submitting is left to each row's
    // Return key, so the same helper serves both "Create account" rows.
    WALK(w.typeInto(QStringLiteral("Name"), userName));
    WALK(w.typeInto(QStringLiteral("Email"), userEmail));
    WALK(w.typeInto(QStringLiteral("Password"), userPassword));
}

// Types a code into the authenticator code field that has the focus; a full code sends itself.
Step typeCode(const QString& code) {
    // The code is captured by value, and the W& is unused. The rows built on this set no `.key`,
    // because a complete code submits itself.
    return [code](W&) { QVERIFY(AccessibleApp::type(code)); };
}


// The first folder added from the toolbar's "Add folder…" while there is none.
std::vector<ActionRow> firstFolderFromToolbar(const QString& pass) {
    // `pass` only prefixes the tags: empty in the first pass and "dark pass: " later. This keeps
    // the two runs' tags distinct. The first row shows section 2, and the second chooses the
    // folder and presses Return.
    return {
        {.tag = pass + "folders: the toolbar's Add folder… with no folders",
         .section = 2,
         .prepare = [](W& w) { WALK(w.focusOn(buttons, QStringLiteral("Add folder…"), true)); },
         .key = QStringLiteral("space"),
         .focus = onAny(fields)},
        {.tag = pass + "folders: the first folder chosen from the toolbar",
         .prepare = [](W& w) { WALK(w.chooseFolder(QStringLiteral("walk-first"))); },
         .key = QStringLiteral("Return"),
         .focus = on(anyRole, QStringLiteral("*walk-first*")), .spoken = QStringLiteral("walk-first"),
         .picture = "first-folder-from-toolbar"},
    };
}

// The phone scans the pairing code on show, and the card turns "connected" once the app has
// heard of it (at its next refresh).
void claimThePairingCode(W& w) {
    // Asks the simulated service to claim the pairing code and requires status 200. The card then
    // changes only after the app's next refresh, hence the long wait below.
    QCOMPARE(w.sim("POST", QStringLiteral("/_sim/pairing/claim"), nlohmann::json::object()).status, 200);
    // Waits up to 45 s for "Pair another phone", the sign that the card turned connected.
    // findControl yields nothing on timeout, which fails the QVERIFY2 with the message given.
    QVERIFY2(w.findControl(buttons, QStringLiteral("Pair another phone"), 45000), "the card did not turn connected");
}

// A phone paired on Devices while the keyboard is on the code's card: the focus goes to what
// the connected card offers next.
std::vector<ActionRow> phonePairedFromTheCodeCard(const QString& pass) {
    // One row whose action happens outside the app: the claim runs while the keyboard sits on
    // "Copy pairing link". The focus must then move to "Pair another phone" on the connected card.
    return {
        {.tag = pass + "devices: the phone pairs while on Copy pairing link",
         .prepare = [](W& w) {
             // Turns step-up off so that pressing space shows the code directly.
             // stepUpFromPairingCard, which runs right after, turns it on to get the confirmation
             // sheet instead.
             WALK(w.script({{"stepUp", false}}));
             WALK(w.focusOn(buttons, QStringLiteral("Pair another phone|Show pairing code")));
             // After pressing, it waits for the code text before moving the focus. Otherwise
             // focusOn could run before "Copy pairing link" exists.
             QVERIFY(AccessibleApp::key(QStringLiteral("space")));
             WALK(w.waitFor(pairingCode));
             WALK(w.focusOn(buttons, QStringLiteral("Copy pairing link")));
         },
         .act = claimThePairingCode,
         .focus = on(buttons, QStringLiteral("Pair another phone")),
         .picture = "devices-phone-paired"},
    };
}

// Showing a pairing code on Devices while the service asks to confirm it's you.
std::vector<ActionRow> stepUpFromPairingCard(const QString& pass) {
    // Four rows plus a final Hide. Opening the pairing card with step-up on leads to the
    // authenticator field. A wrong code keeps the focus there. The right code shows the pairing
    // code. A count of pairing requests then checks that none was sent twice.
    return {
        {.tag = pass + "devices: Show pairing code when the service asks to confirm",
         .prepare = [](W& w) {
             // With step-up on, the service asks to confirm, so the row's space on the card's
             // button must land on the authenticator code field rather than on the code.
             WALK(w.script({{"stepUp", true}}));
             // Stores the count of pairing POSTs so far. The fourth row compares against it, so
             // only requests made from here on are counted.
             w.m_pairingsBefore = w.requestsTo("POST", "/v1/account/phone-pairings");
         },
         .controlRoles = buttons, .control = QStringLiteral("Pair another phone|Show pairing code"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(fields, QStringLiteral("Authenticator code*"))},
        {.tag = pass + "step-up sheet: a wrong code",
         .act = typeCode(wrongCode),
         .focus = on(fields, QStringLiteral("Authenticator code*")), .spoken = QStringLiteral("didn't work"),
         .picture = "step-up-wrong-code"},
        {.tag = pass + "step-up sheet: the right code after 4 s",
         .prepare = [](W& w) {
             // A person who takes a few seconds to read the code from the phone.
             QTest::qWait(4000);
             // The field is focused again because the wait may have let the focus move. Then "a"
             // with the second argument set selects the text, as in the rename row, and BackSpace
             // clears the wrong code so the right one is not typed after it.
             WALK(w.focusOn(fields, QStringLiteral("Authenticator code*")));
             QVERIFY(AccessibleApp::key(QStringLiteral("a"), true));
             QVERIFY(AccessibleApp::key(QStringLiteral("BackSpace")));
         },
         .act = typeCode(rightCode),
         // On the code, or on the first control of the card that shows it.
         .focus = on(anyRole, {pairingCode, QStringLiteral("Hide")}), .spoken = QStringLiteral("Pairing code"),
         .picture = "step-up-from-pairing-card"},
        {.tag = pass + "devices: one pairing request waited for the confirmation",
         .after = [](W& w) {
             // A stray repeat comes about 3 s after the sheet opened: give it the time to show.
             QTest::qWait(1000);
             // Refused once for the confirmation, then sent again with its receipt: no other.
             QCOMPARE(w.requestsTo("POST", "/v1/account/phone-pairings") - w.m_pairingsBefore, 2);
         }},
        spaceOn(pass + "devices: Hide the pairing code", QStringLiteral("Hide"),
                on(buttons, {QStringLiteral("Show pairing code"), QStringLiteral("Pair another phone")})),
    };
}

// Signing in with a second factor: asked, a wrong code, the right one.
std::vector<ActionRow> secondFactor(const QString& pass) {
    // Three rows: sign in with the second factor asked, a wrong code, then the right code. The
    // last row's `after` turns secondFactor off again, so later sign-ins and restarts do not meet
    // it unless a row turns it back on.
    return {
        {.tag = pass + "sign-in: the second step asked",
         .prepare = [](W& w) {
             // The second factor is turned on before the credentials are typed, so the Return of
             // this row meets it.
             WALK(w.script({{"secondFactor", true}}));
             // signInWith builds a Step and it is called at once with w, rather than being stored
             // as the row's prepare.
             WALK(signInWith(userPassword)(w));
         },
         .key = QStringLiteral("Return"),
         .focus = on(fields, QStringLiteral("Authenticator code*")), .spoken = QStringLiteral("Confirm it's you")},
        {.tag = pass + "sign-in: the second step's wrong code",
         .act = typeCode(wrongCode),
         .focus = on(fields, QStringLiteral("Authenticator code*")), .spoken = QStringLiteral("didn't work"),
         .picture = "second-factor-wrong-code"},
        {.tag = pass + "sign-in: the second step's right code",
         .prepare = [](W& w) {
             // Same clearing as in the step-up rows: focus the field, select its text and delete
             // it, so the right code starts in an empty field.
             WALK(w.focusOn(fields, QStringLiteral("Authenticator code*")));
             QVERIFY(AccessibleApp::key(QStringLiteral("a"), true));
             QVERIFY(AccessibleApp::key(QStringLiteral("BackSpace")));
         },
         .act = typeCode(rightCode),
         .focus = onAny(plus(plus(buttons, headings), sections)),
         .after = [](W& w) { WALK(w.script({{"secondFactor", false}})); }},
    };
}

} // namespace

// Each row starts from the state the one before left. Reordering, removing or inserting rows
// changes what every later row meets.
const std::vector<ActionRow>& AppActionWalkTest::rows() {
    // The table is built once, on the first call, by the lambda invoked at the end. Every later
    // call returns a reference to that same vector.
    static const std::vector<ActionRow> table = [] {
    // The rows from the first launch through the end of the wizard. Later sections are added in
    // order by `append`.
    std::vector<ActionRow> rows = {
        // ---- start-up and the account ------------------------------------------------------
        // The launch view has the focus from its first moment, so its status is said as the
        // window comes up. Only an app already on the accessibility bus then can say it: on a
        // loaded machine its bridge may join the bus after the window came up (no window was
        // heard to come up), and what is heard first is the screen after it.
        {.tag = "launch view: start-up",
         .act = [](W& w) { w.startApp(); },
         .focus = on(buttons, QStringLiteral("Get started")),
         .after = [](W& w) {
             // The status is required only when the window's activation was heard. If the bridge
             // joined the bus late, nothing from the first moment could be heard, and the check is
             // skipped rather than failed.
             if (w.spoken().heardWindowActivation()) {
                 QVERIFY2(w.spoken().heard(QStringLiteral("Starting Veltrune"), 0),
                          qPrintable(w.spoken().lines().join(QStringLiteral(" | "))));
             }
         }},
        {.tag = "welcome: Get started",
         .controlRoles = buttons, .control = QStringLiteral("Get started"), .key = QStringLiteral("Return"), .byAction = true,
         .focus = on(fields, QStringLiteral("Name")), .spoken = QStringLiteral("Name")},
        {.tag = "create account: the screen reader's Press on the Sign in segment",
         .controlRoles = radios, .control = QStringLiteral("Sign in"), .key = QStringLiteral("press"),
         .focus = on(plus(fields, radios), {QStringLiteral("Email"), QStringLiteral("Sign in")})},
        spaceOn("sign-in form: Show password", QStringLiteral("Show password"),
                on(buttons, QStringLiteral("Hide password")), QStringLiteral("Hide password")),
        {.tag = "sign-in form: Forgot password? with no e-mail",
         .prepare = [](W& w) { WALK(w.typeInto(QStringLiteral("Email"), QString())); },
         .controlRoles = buttons, .control = QStringLiteral("Forgot password?"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(fields, QStringLiteral("Email")), .spoken = QStringLiteral("!alert")},
        {.tag = "sign-in form: wrong password (no account yet)",
         .prepare = signInWith(QStringLiteral("not-the-password")),
         .key = QStringLiteral("Return"),
         .focus = on(fields, {QStringLiteral("Password"), QStringLiteral("Email")}), .spoken = QStringLiteral("!alert")},
        spaceOn("sign-in form: the error's Show error details", QStringLiteral("Show error details"),
                on(buttons, QStringLiteral("Hide error details")), QStringLiteral("Hide error details")),
        {.tag = "sign-in form: the Create account segment",
         .controlRoles = radios, .control = QStringLiteral("Create account"), .key = QStringLiteral("space"),
         .focus = on(plus(fields, radios), {QStringLiteral("Create account"), QStringLiteral("Name")})},
        {.tag = "create account: Create account",
         .prepare = fillAccountForm,
         .key = QStringLiteral("Return"),
         .focus = on(plus(buttons, headings), {QStringLiteral("Open Mail*"), QStringLiteral("Check your email"),
                                                QStringLiteral("Resend*"), QStringLiteral("Change email")}),
         .spoken = QStringLiteral("Check your email")},
        {.tag = "check e-mail: a wrong confirmation link",
         // Well formed, so that the app asks the service (a malformed one is no confirmation link).
         .act = [](W& w) { w.secondLaunch(QStringLiteral("veltrune://verify-email?token=wrong-token-0123456789abcdefghijklmnop")); },
         .focus = onAny(plus(buttons, headings)), .spoken = linkError},
        {.tag = "check e-mail: Change email",
         .controlRoles = buttons, .control = QStringLiteral("Change email"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(fields, {QStringLiteral("Email"), QStringLiteral("Name")}),
         .after = [](W& w) {
             // Searches up to 1 s for the old link's error text. The check passes only if it is
             // not found on the account form that Change email opened.
             QVERIFY2(!w.app().findText(linkError, 1000), "the account form still shows the old link's error");
         }},
        {.tag = "create account: Create account again",
         .prepare = fillAccountForm,
         .key = QStringLiteral("Return"),
         .focus = on(plus(buttons, headings), {QStringLiteral("Open Mail*"), QStringLiteral("Check your email"),
                                                QStringLiteral("Resend*"), QStringLiteral("Change email")}),
         .spoken = QStringLiteral("Check your email")},
        {.tag = "check e-mail: the confirmation link",
         .act = [](W& w) {
             // The link is taken from the mail the simulated service sent. It must use the app's
             // scheme before it is handed to a second launch, as a person clicking it would.
             const QString link = w.mailedLink();
             QVERIFY(link.startsWith(QStringLiteral("veltrune:")));
             w.secondLaunch(link);
         },
         .focus = on(plus(buttons, headings), {QStringLiteral("Continue"), QStringLiteral("Connect this Mac")}),
         .spoken = QStringLiteral("Connect this Mac")},

        // ---- the wizard -------------------------------------------------------------------------
        {.tag = "this Mac: Rename",
         .prepare = [](W& w) { WALK(w.waitFor(QStringLiteral("This Mac is connected as"), 45000)); },
         .controlRoles = buttons, .control = QStringLiteral("Rename *"), .key = QStringLiteral("space"), .byAction = true,
         .focus = onAny(fields)},
        spaceOn("this Mac: the rename editor's Cancel", QStringLiteral("Cancel"),
                on(buttons, QStringLiteral("Rename *"))),
        {.tag = "this Mac: the rename editor's Save",
         .prepare = [](W& w) {
             // Opens the rename editor again, since Cancel in the row before closed it. It then
             // replaces the name with "Walk Mac" so that the row's Save has a change to store.
             WALK(w.focusOn(buttons, QStringLiteral("Rename *")));
             QVERIFY(AccessibleApp::key(QStringLiteral("space")));
             // Waits up to 5 s until the focus is on a field. The select-all and typing below
             // would otherwise go to the Rename button.
             QTRY_VERIFY_WITH_TIMEOUT(w.focus() && fields.contains(w.focus()->role()), 5000);
             QVERIFY(AccessibleApp::key(QStringLiteral("a"), true));
             QVERIFY(AccessibleApp::type(QStringLiteral("Walk Mac")));
         },
         .controlRoles = buttons, .control = QStringLiteral("Save"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(buttons, QStringLiteral("Rename *"))},
        {.tag = "this Mac: Continue",
         .prepare = [](W& w) { WALK(w.waitEnabled(QStringLiteral("Continue"))); },
         .controlRoles = buttons, .control = QStringLiteral("Continue"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(plus(buttons, headings), {QStringLiteral("Continue"), QStringLiteral("Choose the folders your phone may open")})},
        {.tag = "folders step: Continue",
         .prepare = [](W& w) { WALK(w.waitEnabled(QStringLiteral("Continue"))); },
         .controlRoles = buttons, .control = QStringLiteral("Continue"), .key = QStringLiteral("Return"), .byAction = true,
         .focus = on(plus(buttons, headings), {QStringLiteral("Continue"), QStringLiteral("Your providers")})},
        {.tag = "providers step: Continue",
         .prepare = [](W& w) { WALK(w.waitEnabled(QStringLiteral("Continue"))); },
         .controlRoles = buttons, .control = QStringLiteral("Continue"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(plus(buttons, headings), {QStringLiteral("Continue"), QStringLiteral("Keep awake…"),
                                                QStringLiteral("Stay available while you're away")})},
        {.tag = "stay available: Keep awake…",
         .prepare = [](W& w) { WALK(w.waitEnabled(QStringLiteral("Keep awake…"))); },
         .controlRoles = buttons, .control = QStringLiteral("Keep awake…"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(buttons, QStringLiteral("1 h"))},
        {.tag = "stay available: the keep-awake sheet's Escape",
         .key = QStringLiteral("Escape"),
         .focus = on(buttons, QStringLiteral("Keep awake…"))},
        {.tag = "stay available: Continue",
         .prepare = [](W& w) { WALK(w.waitEnabled(QStringLiteral("Continue"))); },
         .controlRoles = buttons, .control = QStringLiteral("Continue"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(plus(buttons, headings), {QStringLiteral("Continue"), QStringLiteral("Show pairing code"),
                                                QStringLiteral("Pair your phone")})},
        {.tag = "phone step: the pairing code claimed",
         .prepare = [](W& w) {
             // The step shows the code by itself; an older one offers the button first.
             if (const auto show = w.findControl(buttons, QStringLiteral("Show pairing code"), 2000)) {
                 // The find waits only 2 s. When the button is absent, the step shows the code by
                 // itself and nothing is pressed.
                 QVERIFY(show->press());
             }
             // Waits for the code itself before focusing "Copy pairing link", whichever way it was
             // shown.
             WALK(w.waitFor(pairingCode));
             // The person copies the link to send it to the phone, then scans the code.
             WALK(w.focusOn(buttons, QStringLiteral("Copy pairing link")));
         },
         .act = claimThePairingCode,
         .focus = on(buttons, QStringLiteral("Continue")),
         .spoken = QStringLiteral("iPhone"),
         .picture = "phone-step-paired"},
        {.tag = "phone step: Continue",
         .prepare = [](W& w) { WALK(w.waitEnabled(QStringLiteral("Continue"))); },
         .controlRoles = buttons, .control = QStringLiteral("Continue"), .key = QStringLiteral("Return"), .byAction = true,
         .focus = on(plus(buttons, headings), {QStringLiteral("Open dashboard"), QStringLiteral("You're all set")})},
        spaceOn("done: Open dashboard", QStringLiteral("Open dashboard"),
                on(sections, {QStringLiteral("This Mac*"), QStringLiteral("Sections")}), QStringLiteral("This Mac")),

        // ---- Folders ----------------------------------------------------------------------------
    };
    // Each call adds its rows at the end, so the order of the append calls below is the order the
    // rows run.
    const auto append = [&rows](std::vector<ActionRow> more) { rows.insert(rows.end(), more.begin(), more.end()); };
    // An empty prefix: this is the first, light pass of the first-folder rows.
    append(firstFolderFromToolbar(QString()));
    // Continues from the one folder just added. Each row expects where the focus goes when a
    // folder is removed, added from the empty state or added by Ctrl+O.
    append({
        spaceOn("folders: Remove the only folder", QStringLiteral("Remove walk-first"),
                on(buttons, QStringLiteral("Add folder…"))),
        {.tag = "folders: the empty state's Add folder…",
         .prepare = [](W& w) { WALK(w.focusOn(buttons, QStringLiteral("Add folder…"))); },
         .key = QStringLiteral("space"),
         .focus = onAny(fields)},
        {.tag = "folders: the first folder chosen from the empty state",
         .prepare = [](W& w) { WALK(w.chooseFolder(QStringLiteral("walk-second"))); },
         .key = QStringLiteral("Return"),
         .focus = on(anyRole, QStringLiteral("*walk-second*")), .spoken = QStringLiteral("walk-second")},
        {.tag = "folders: Ctrl+O",
         .controlRoles = buttons, .control = QStringLiteral("Remove walk-second"), .key = QStringLiteral("ctrl+o"),
         .focus = onAny(fields)},
        {.tag = "folders: the folder chosen after Ctrl+O",
         .prepare = [](W& w) { WALK(w.chooseFolder(QStringLiteral("walk-third"))); },
         .key = QStringLiteral("Return"),
         .focus = on(anyRole, QStringLiteral("*walk-third*")), .spoken = QStringLiteral("walk-third")},
        spaceOn("folders: Remove a folder with one after it", QStringLiteral("Remove walk-second"),
                on(anyRole, QStringLiteral("*walk-third*"))),
        {.tag = "folders: the any-folder switch",
         .controlRoles = switches, .control = anyFolderSwitch, .key = QStringLiteral("space"),
         .focus = on(buttons, QStringLiteral("Cancel"))},
        {.tag = "folders: the any-folder confirmation's Escape",
         .key = QStringLiteral("Escape"),
         .focus = on(switches, anyFolderSwitch)},

        // ---- This Mac -----------------------------------------------------------------------------
        {.tag = "this Mac: Check for updates with 0.2.0 on offer",
         .section = 1,
         .prepare = [](W& w) { WALK(w.script({{"release", "0.2.0"}})); },
         .controlRoles = buttons, .control = QStringLiteral("Check for updates"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(buttons, {QStringLiteral("Download update"), QStringLiteral("Check for updates")}),
         .spoken = QStringLiteral("0.2.0"),
         .after = [](W& w) {
             // Either landing is accepted after Check for updates. If the focus stayed on the
             // button, the next Tab must reach the new download button within 5 s.
             // describeElement's "role 'name'" form yields "push button 'Download update'".
             if (w.focus()->name() == QLatin1String("Check for updates")) {
                 QVERIFY(AccessibleApp::key(QStringLiteral("Tab")));
                 QTRY_COMPARE_WITH_TIMEOUT(describeElement(w.focus()), QStringLiteral("push button 'Download update'"), 5000);
             }
         }},
        spaceOn("this Mac: Download update", QStringLiteral("Download update"),
                onAny(buttons)),
        spaceOn("this Mac: Restart Veltrune service", QStringLiteral("Restart Veltrune service"),
                on(buttons, {QStringLiteral("Cancel"), QStringLiteral("Restart")})),
        {.tag = "this Mac: the restart alert's Escape",
         .key = QStringLiteral("Escape"),
         .focus = on(buttons, QStringLiteral("Restart Veltrune service"))},
        spaceOn("this Mac: More service actions", QStringLiteral("More service actions"),
                onAny(menuItems)),
        {.tag = "this Mac: Stop Veltrune service",
         .prepare = [](W& w) {
             // The menu opened by the row before must start on Stop Veltrune service, since this
             // row only presses Return. The failure message names where the focus is instead.
             QVERIFY2(w.focus() && w.focus()->name() == QLatin1String("Stop Veltrune service"),
                      qPrintable(QStringLiteral("the menu is not on Stop Veltrune service: ") + describeElement(w.focus())));
         },
         .key = QStringLiteral("Return"),
         .focus = on(buttons, {QStringLiteral("Start Veltrune service")})},
        spaceOn("this Mac: Start Veltrune service", QStringLiteral("Start Veltrune service"),
                on(buttons, {QStringLiteral("Restart Veltrune service"), QStringLiteral("More service actions")})),
        {.tag = "this Mac: Keep awake…",
         .prepare = [](W& w) { WALK(w.waitEnabled(QStringLiteral("Keep awake…"))); },
         .controlRoles = buttons, .control = QStringLiteral("Keep awake…"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(buttons, QStringLiteral("1 h"))},
        spaceOn("this Mac: the keep-awake sheet's Keep awake", QStringLiteral("Keep awake"),
                on(buttons, {QStringLiteral("Extend"), QStringLiteral("Stop"), QStringLiteral("Keep awake…")})),
        spaceOn("this Mac: keep-awake's Stop", QStringLiteral("Stop"),
                on(buttons, QStringLiteral("Keep awake…"))),
        {.tag = "this Mac: the Open Veltrune at login switch",
         .controlRoles = switches, .control = QStringLiteral("Open Veltrune at login"), .key = QStringLiteral("space"),
         .focus = on(switches, QStringLiteral("Open Veltrune at login"))},
        spaceOn("this Mac: Stop sharing this Mac…", QStringLiteral("Stop sharing this Mac…"),
                on(buttons, QStringLiteral("Cancel"))),
        spaceOn("this Mac: Stop sharing, confirmed", QStringLiteral("Stop sharing"),
                on(buttons, QStringLiteral("Share this Mac"))),
        spaceOn("this Mac: Share this Mac", QStringLiteral("Share this Mac"),
                on(buttons, {QStringLiteral("Stop sharing this Mac…"), QStringLiteral("Restart Veltrune service")})),

        // ---- Providers ----------------------------------------------------------------------------
        {.tag = "providers: Sign in to Codex",
         .section = 3,
         .controlRoles = buttons, .control = QStringLiteral("Sign in to Codex"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(buttons, {QStringLiteral("Copy code*"), QStringLiteral("Open sign-in page"), QStringLiteral("Cancel sign-in*")}),
         .spoken = QStringLiteral("Enter this code")},
        spaceOn("providers: Cancel sign-in to Codex", QStringLiteral("Cancel sign-in*"),
                on(buttons, QStringLiteral("Sign in to Codex"))),
        {.tag = "providers: the clients' Check again",
         .prepare = [](W& w) {
             // When the clients already answered, there is no Check again to press. The row is
             // skipped with that reason instead of failing.
             if (!w.findControl(buttons, QStringLiteral("Check again"), 3000)) {
                 w.skipRow(QStringLiteral("the local web client answered: no Check again on show"));
             }
         },
         .controlRoles = buttons, .control = QStringLiteral("Check again"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(buttons, {QStringLiteral("Check again"), QStringLiteral("Open*")})},

        // ---- Devices ------------------------------------------------------------------------------
        {.tag = "devices: two phones of one name are told apart",
         .section = 4,
         .prepare = [](W& w) {
             // Two sessions with the same device name, each required to be created with 201. This
             // gives two "Sign out iPhone" buttons that only their descriptions can tell apart.
             QCOMPARE(w.sim("POST", QStringLiteral("/_sim/sessions"), {{"deviceName", "iPhone"}}).status, 201);
             QCOMPARE(w.sim("POST", QStringLiteral("/_sim/sessions"), {{"deviceName", "iPhone"}}).status, 201);
             // The devices page loads the list when it shows.
             WALK(w.showSection(3));
             // Showing another section and then Devices again makes the page load its list, so the
             // new sessions appear.
             WALK(w.showSection(4));
         },
         .after = [](W& w) {
             // Retries for up to 30 s until at least two showing buttons are named "Sign out
             // iPhone". The buttons found on the last try are kept for the check below.
             std::vector<AccessibleElement> signOuts;
             QTRY_VERIFY_WITH_TIMEOUT(
                 [&] {
                     // Cleared on each try, so buttons found by an earlier try are not counted
                     // twice.
                     signOuts.clear();
                     for (const AccessibleElement& element : w.app().showing()) {
                         if (buttons.contains(element.role()) && element.name() == QLatin1String("Sign out iPhone")) {
                             signOuts.push_back(element);
                         }
                     }
                     return signOuts.size() >= 2;
                 }(),
                 30000);
             QStringList descriptions;
             for (const AccessibleElement& button : signOuts) {
                 descriptions << button.description();
             }
             // removeDuplicates returns how many it dropped. For descriptions "A" and "A" it
             // returns 1 and fails. For "A" and "B" it returns 0, and the check then also requires
             // that none is empty.
             QVERIFY2(descriptions.removeDuplicates() == 0 && !descriptions.contains(QString()),
                      qPrintable(QStringLiteral("the Sign out iPhone buttons are not told apart: ") +
                                 descriptions.join(QStringLiteral(" | "))));
         }},
        spaceOn("devices: Sign out iPhone", QStringLiteral("Sign out iPhone"),
                on(buttons, QStringLiteral("Cancel"))),
        spaceOn("devices: the sign-out alert's Sign out", QStringLiteral("Sign out"),
                on(buttons, QStringLiteral("Sign out iPhone"))),
        spaceOn("devices: Sign out all other devices", QStringLiteral("Sign out all other devices"),
                on(buttons, {QStringLiteral("Cancel"), QStringLiteral("Sign out all*")})),
        {.tag = "devices: Sign out all, confirmed",
         .controlRoles = buttons, .control = QStringLiteral("Sign out all"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(buttons, {QStringLiteral("Pair another phone"), QStringLiteral("Show pairing code"),
                               QStringLiteral("Get setup command…"), QStringLiteral("Connect Telegram")})},
        spaceOn("devices: Get setup command…", QStringLiteral("Get setup command…"),
                on(fields, QStringLiteral("Name"))),
        spaceOn("add-computer sheet: Create setup command", QStringLiteral("Create setup command"),
                on(anyRole, {QStringLiteral("Setup command*"), QStringLiteral("Copy*")})),
        spaceOn("add-computer sheet: Close", QStringLiteral("Close|Done"),
                on(buttons, QStringLiteral("Keep it"))),
        spaceOn("add-computer sheet: the leave alert's Keep it", QStringLiteral("Keep it"),
                on(buttons, {QStringLiteral("Get setup command…"), QStringLiteral("Revoke*")})),
        spaceOn("devices: Revoke a setup command", QStringLiteral("Revoke*"),
                on(buttons, {QStringLiteral("Get setup command…"), QStringLiteral("Keep it"), QStringLiteral("Cancel")})),
    });
    // The first, light pass of the code-card rows. Its step-up rows follow and leave step-up on.
    append(phonePairedFromTheCodeCard(QString()));
    // After these rows the focus is on the pairing card's Show pairing code or Pair another phone.
    append(stepUpFromPairingCard(QString()));
    // The pictures of the focus after the worst ones again, in dark: the app starts again with
    // the desktop in dark and goes through them once more, then again in light.
    const QString dark = QStringLiteral("dark pass: ");
    // The dark pass starts by restarting the app with the desktop dark. It removes every folder,
    // so the first-folder rows meet the same empty toolbar state as in the first pass.
    append({
        {.tag = dark + "the app started again in dark",
         .act = [](W& w) { w.restartIn(true); },
         .focus = onAny(plus(buttons, sections))},
        {.tag = dark + "every folder removed",
         .section = 2,
         .after = [](W& w) {
             // Presses every "Remove *" button until none shows within 2 s. After each press it
             // waits up to 10 s for that button to stop showing, so the next search cannot find
             // the one just pressed.
             while (const auto remove = w.findControl(buttons, QStringLiteral("Remove *"), 2000)) {
                 QVERIFY(remove->press());
                 QTRY_VERIFY_WITH_TIMEOUT(!remove->has(QStringLiteral("showing")), 10000);
             }
         }},
    });
    // The dark pass's tags carry the "dark pass: " prefix, so they differ from the first pass's.
    append(firstFolderFromToolbar(dark));
    // A row with no key or action: it only shows Devices so the code-card rows start there.
    append({{.tag = dark + "Devices", .section = 4}});
    // Runs the pairing rows again in dark. Their own prepare turns step-up off first.
    append(phonePairedFromTheCodeCard(dark));
    // Leaves step-up on once more, which the next rows rely on.
    append(stepUpFromPairingCard(dark));
    // Back to light, on Devices, for the rows that continue from the first pass.
    append({
        {.tag = "the app started again in light",
         .act = [](W& w) { w.restartIn(false); },
         .focus = onAny(plus(buttons, sections))},
        {.tag = "devices: back on Devices", .section = 4},
    });
    // These rows run with step-up still on from stepUpFromPairingCard. The Connect Telegram row
    // below is the one that turns it off.
    append({
        {.tag = "devices: Sign out iPhone when the service asks to confirm",
         .prepare = [](W& w) {
             // An iPad session is added, and the page is shown again so that it appears. The row
             // fails if its button does not show within screenTimeout.
             QCOMPARE(w.sim("POST", QStringLiteral("/_sim/sessions"), {{"deviceName", "iPad"}}).status, 201);
             WALK(w.showSection(3));
             WALK(w.showSection(4));
             QVERIFY2(w.findControl(buttons, QStringLiteral("Sign out iPad"), screenTimeout), "the new device did not show");
         },
         .controlRoles = buttons, .control = QStringLiteral("Sign out iPad"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(buttons, QStringLiteral("Cancel"))},
        spaceOn("devices: the sign-out alert's Sign out asks to confirm", QStringLiteral("Sign out"),
                on(fields, QStringLiteral("Authenticator code*"))),
        {.tag = "step-up sheet over the sign-out alert: Escape",
         .key = QStringLiteral("Escape"),
         .focus = on(buttons, {QStringLiteral("Sign out iPad"), QStringLiteral("Cancel"), QStringLiteral("Sign out")})},
        {.tag = "add-computer sheet: Create setup command asks to confirm",
         .prepare = [](W& w) {
             // Opens the add-computer sheet and waits for its Create setup command button, so the
             // row's own space has a control to press.
             WALK(w.focusOn(buttons, QStringLiteral("Get setup command…")));
             QVERIFY(AccessibleApp::key(QStringLiteral("space")));
             QVERIFY(w.findControl(buttons, QStringLiteral("Create setup command"), screenTimeout));
         },
         .controlRoles = buttons, .control = QStringLiteral("Create setup command"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(fields, QStringLiteral("Authenticator code*"))},
        {.tag = "step-up sheet over the add-computer sheet: Escape",
         .key = QStringLiteral("Escape"),
         .focus = on(buttons, QStringLiteral("Create setup command"))},
        spaceOn("add-computer sheet: Cancel", QStringLiteral("Cancel"),
                on(buttons, QStringLiteral("Get setup command…"))),
        {.tag = "devices: Connect Telegram",
         .prepare = [](W& w) { WALK(w.script({{"stepUp", false}})); },
         .controlRoles = buttons, .control = QStringLiteral("Connect Telegram"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(buttons, {QStringLiteral("Open Telegram"), QStringLiteral("Copy link")})},
        // The approval opens on its choice that grants nothing, as confirmations do.
        {.tag = "devices: the Telegram link claimed",
         .act = [](W& w) { QCOMPARE(w.sim("POST", QStringLiteral("/_sim/telegram/claim")).status, 200); },
         .focus = on(buttons, QStringLiteral("This isn't me")), .spoken = QStringLiteral("Ada L.")},
        spaceOn("devices: Approve connection", QStringLiteral("Approve connection"),
                on(buttons, {QStringLiteral("Disconnect…"), QStringLiteral("Open Telegram")})),
        spaceOn("devices: Telegram's Disconnect…", QStringLiteral("Disconnect…"),
                on(buttons, {QStringLiteral("Cancel"), QStringLiteral("Connect Telegram")})),
        spaceOn("devices: Telegram disconnected", QStringLiteral("Disconnect"),
                on(buttons, QStringLiteral("Connect Telegram")), QStringLiteral("!alert")),

        // ---- Account, signing out and in again ----------------------------------------------------
        {.tag = "account: Sign out…",
         .section = 5,
         .controlRoles = buttons, .control = QStringLiteral("Sign out…"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(buttons, QStringLiteral("Cancel"))},
        {.tag = "account: the sign-out alert's Escape",
         .key = QStringLiteral("Escape"),
         .focus = on(buttons, QStringLiteral("Sign out…"))},
        {.tag = "account: Sign out, confirmed",
         .prepare = [](W& w) {
             // Escape closed the alert in the row before, so Sign out… is pressed again to reopen
             // it. The row then confirms with Sign out.
             WALK(w.focusOn(buttons, QStringLiteral("Sign out…")));
             QVERIFY(AccessibleApp::key(QStringLiteral("space")));
         },
         .controlRoles = buttons, .control = QStringLiteral("Sign out"), .key = QStringLiteral("space"), .byAction = true,
         .focus = on(fields, QStringLiteral("Email"))},
        {.tag = "sign-in: a wrong password",
         .prepare = signInWith(QStringLiteral("not-the-password")),
         .key = QStringLiteral("Return"),
         .focus = on(fields, {QStringLiteral("Password"), QStringLiteral("Email")}), .spoken = QStringLiteral("!alert")},
    });
    // Light second-factor rows, after the wrong-password row left the sign-in form showing.
    append(secondFactor(QString()));

    // Signed out from elsewhere: the signed-out sheet, then the second factor again, in dark.
    append({
        {.tag = dark + "the app started again in dark, signed in",
         .act = [](W& w) { w.restartIn(true); },
         .focus = onAny(plus(plus(buttons, sections), headings))},
        {.tag = "signed-out sheet: every session ended elsewhere",
         .act = [](W& w) {
             // The size of the request log before the sessions end. The loop below reads only
             // requests after this index.
             const std::size_t before = w.sim("GET", QStringLiteral("/_sim/requests")).body.size();
             // Ends every session on the simulated service. The app has to find out on its own.
             QCOMPARE(w.sim("POST", QStringLiteral("/_sim/sessions/end"), nlohmann::json::object()).status, 200);
             // The app learns of the end from its next request to the service (its refresh
             // passes come every 15 s); the sheet follows that answer. A busy machine may delay
             // the pass, so the wait is for the answer, then for the sheet.
             QString since;
             // Polls until a request after the end got 401, 120 s pass, or the app is lost. The
             // 401 is taken as the app meeting the ended session.
             bool met = false;
             QElapsedTimer waited;
             waited.start();
             while (!met && waited.elapsed() < 120000 && !w.appLost()) {
                 const nlohmann::json log = w.sim("GET", QStringLiteral("/_sim/requests")).body;
                 // `since` is rebuilt on each poll from `before` onward, so the failure messages
                 // list only the requests made after the end, once each.
                 since.clear();
                 for (std::size_t index = before; index < log.size(); ++index) {
                     const nlohmann::json& request = log[index];
                     since += QString::fromStdString(request.value("method", std::string()) + ' ' +
                                                     request.value("path", std::string()) + ' ' +
                                                     std::to_string(request.value("status", 0)) + "; ");
                     // One 401 is enough. For example, "GET /x 200; GET /y 401; " sets met, and
                     // the loop stops after this poll.
                     met = met || request.value("status", 0) == 401;
                 }
                 if (!met) {
                     // Polls every 500 ms instead of waiting a fixed time.
                     QTest::qWait(500);
                 }
             }
             // If the app is gone, the lambda returns without the two checks below.
             if (w.appLost()) {
                 return;
             }
             QVERIFY2(met, qPrintable(QStringLiteral("in 120 s the app asked the service nothing that met the ended "
                                                     "session; requests since the end: ") + since));
             // Only after the 401 is seen does it wait up to 30 s for the sheet's Sign in button,
             // so a slow refresh is told apart from a missing sheet.
             QVERIFY2(w.findControl(buttons, QStringLiteral("Sign in"), 30000),
                      qPrintable(QStringLiteral("the app was told its session had ended, but the signed-out sheet "
                                                "did not show within 30 s; requests since the end: ") + since));
         },
         .focus = on(buttons, QStringLiteral("Sign in"))},
        spaceOn("signed-out sheet: Sign in", QStringLiteral("Sign in"),
                on(fields, QStringLiteral("Email"))),
    });
    // The dark second-factor rows, after signing in again from the signed-out sheet.
    append(secondFactor(dark));
    // The table is complete here. The static above keeps it for every later call.
    return rows;
    }();
    return table;
}
