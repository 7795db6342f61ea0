// The input method an app types through, read from its environment, as the driver names it
// when typed text arrives changed: then typing answers with it rather than trying again.
#include "desktop-driver/keys/InputMethod.h"
#include "desktop-driver/protocol/DriverError.h"

#include <QtTest>

#include <unistd.h>

using namespace veltrune::driver;

namespace {

// Whether `child` runs its program with its environment in place by now: until then its
// environment reads as its parent's, or for a moment as none.
bool execed(const QProcess& child) {
    // Reads the child's environment block from /proc by its process id.
    QFile environment(QStringLiteral("/proc/%1/environ").arg(child.processId()));
    // Both checks must pass: the executable link ends in /sleep only after exec, and a non-empty
    // environment rules out the brief empty read.
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(child.processId())).endsWith("/sleep") &&
           environment.open(QIODevice::ReadOnly) && !environment.readAll().isEmpty();
}

} // namespace

class InputMethodTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namedByTheEnvironment_data() {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("named");  // empty: none
        // The explicit length keeps the trailing NUL, since environment entries are NUL-separated
        // and a QByteArray built from a literal would stop at it.
        const QByteArray home = QByteArray("HOME=/home/me\0", 14);
        QTest::addRow("none set") << home << "";
        QTest::addRow("IBus through GTK") << home + QByteArray("GTK_IM_MODULE=ibus\0", 19) << "IBus";
        // The last entry needs no terminating NUL; Fcitx 5's module is named Fcitx.
        QTest::addRow("Fcitx 5 through Qt") << QByteArray("QT_IM_MODULE=fcitx5") << "Fcitx";
        // The length 40 spans the NUL between the two entries; neither value names an input
        // method, so nothing is found.
        QTest::addRow("GTK's own simple module, XIM server none")
            << QByteArray("GTK_IM_MODULE=simple\0XMODIFIERS=@im=none", 40) << "";
        // With GTK's xim module the name is the XMODIFIERS server, taken as it stands.
        QTest::addRow("XIM: the server of XMODIFIERS")
            << QByteArray("GTK_IM_MODULE=xim\0XMODIFIERS=@im=kinput2", 40) << "kinput2";
        // XMODIFIERS alone is enough, and ibus is named IBus as it is from the GTK module.
        QTest::addRow("only XMODIFIERS") << home + QByteArray("XMODIFIERS=@im=ibus") << "IBus";
        // The variable name must match whole: a longer name with the same start is ignored.
        QTest::addRow("a name that only begins like one") << QByteArray("GTK_IM_MODULES=ibus") << "";
    }
    void namedByTheEnvironment() {
        QFETCH(QByteArray, environment);
        QFETCH(QString, named);
        // The size is passed so the embedded NULs stay part of the view.
        const auto found = inputMethod::named(std::string_view(environment.constData(), environment.size()));
        QCOMPARE(QString::fromStdString(found.value_or(std::string())), named);
    }

    void readFromAProcess() {
        // The child inherits this environment, so its own block names ibus.
        qputenv("GTK_IM_MODULE", "ibus");
        QProcess child;
        child.start("sleep", {"5"});
        QVERIFY(child.waitForStarted());
        // Polls until the child has exec'd, so its environment is its own and not the parent's.
        QTRY_VERIFY(execed(child));
        QCOMPARE(inputMethod::ofProcess(static_cast<std::int32_t>(child.processId())), std::optional<std::string>("IBus"));
        child.kill();
        child.waitForFinished();
        // Process id 0 yields no input method.
        QCOMPARE(inputMethod::ofProcess(0), std::nullopt);
    }

    // Typing "kana" into an app: what it answers, by what the field shows at the end and whether
    // the app types through an input method.
    void typingAnswer_data() {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("module");  // GTK_IM_MODULE of the app, empty: none
        QTest::addColumn<QString>("thrown");  // the error's message, empty: none
        // The expected message names the input method read from the app's environment, here IBus.
        const QString named = QStringLiteral(
            "Claude Desktop's composer shows other text than Veltrune typed: its input method (IBus) turns typed "
            "keys into a composition; switch it to direct input. Nothing was sent");
        // Shown text that holds kana where the typed text was plain marks a composition; with IBus
        // this becomes the error.
        QTest::addRow("composed, through IBus") << false << QString::fromUtf8("かな") << QByteArray("ibus") << named;
        QTest::addRow("composed part-way, through IBus") << false << QString::fromUtf8("kあ") << QByteArray("ibus")
                                                          << named;
        // The same composition without an input method throws nothing, and the answer stays typed.
        QTest::addRow("composed, no input method") << false << QString::fromUtf8("かな") << QByteArray() << "";
        // Text that only lags behind what was typed, or is still the earlier text, does not count
        // as composed.
        QTest::addRow("only behind, through IBus") << false << "kan" << QByteArray("ibus") << "";
        QTest::addRow("the text before, through IBus") << false << "draft" << QByteArray("ibus") << "";
        QTest::addRow("typed, through IBus") << true << "kana" << QByteArray("ibus") << "";
    }
    void typingAnswer() {
        QFETCH(bool, typed);
        QFETCH(QString, shown);
        QFETCH(QByteArray, module);
        QFETCH(QString, thrown);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All four variables are cleared so the app sees only the row's module, whatever the test
        // runner's environment holds.
        for (const char* name : {"GTK_IM_MODULE", "QT_IM_MODULE", "SDL_IM_MODULE", "XMODIFIERS"}) {
            environment.remove(name);
        }
        if (!module.isEmpty()) {
            environment.insert("GTK_IM_MODULE", QString::fromUtf8(module));
        }
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start("sleep", {"30"});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY(execed(app));
        const std::string text = shown.toStdString();
        // The field reads back the shown text and its length in QString units.
        const fieldReadBack::Field field{[&text] { return std::optional<std::string>(text); },
                                         [&shown] { return std::optional<long>(shown.size()); }};
        QString message;
        // Starting from the opposite of typed means a returned answer must really overwrite it.
        bool answer = !typed;
        try {
            answer = inputMethod::typingAnswer(typed, field, "kana", "draft", static_cast<std::int32_t>(app.processId()));
        } catch (const DriverError& error) {
            // Any thrown DriverError must carry the compose-failed code.
            QCOMPARE(QString::fromStdString(error.code()), QStringLiteral("compose-failed"));
            message = QString::fromStdString(error.message());
        }
        app.kill();
        app.waitForFinished();
        QCOMPARE(message, thrown);
        // The returned answer is checked only when nothing was thrown.
        if (thrown.isEmpty()) {
            QCOMPARE(answer, typed);
        }
    }
};

QTEST_GUILESS_MAIN(InputMethodTest)
#include "tst_InputMethod.moc"
