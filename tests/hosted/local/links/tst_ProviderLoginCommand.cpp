/*
 * Checks that `ProviderLoginCommand::command` maps each listed provider id to the terminal command
 * shown for logging in to that provider. Ids with no command, or ids that do not match a listed id
 * exactly, give no command at all.
 */
#include "hosted/local/ProviderLoginCommand.h"

#include <QtTest>

using namespace veltrune;

// Lets `std::optional<QString>` be used as a QTest column type.
Q_DECLARE_METATYPE(std::optional<QString>)

class ProviderLoginCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void command_data() {
        QTest::addColumn<QString>("providerId");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::addRow("claude") << QStringLiteral("claude") << std::optional<QString>(QStringLiteral("claude setup-token"));
        QTest::addRow("codex") << QStringLiteral("codex") << std::optional<QString>(QStringLiteral("codex login"));
        QTest::addRow("gemini") << QStringLiteral("gemini") << std::optional<QString>(QStringLiteral("gemini auth login"));
        QTest::addRow("cursor") << QStringLiteral("cursor") << std::optional<QString>(QStringLiteral("cursor-agent login"));
        QTest::addRow("opencode") << QStringLiteral("opencode")
                                  << std::optional<QString>(QStringLiteral("opencode auth login"));
        QTest::addRow("muse-cli") << QStringLiteral("muse-cli") << std::optional<QString>(QStringLiteral("muse login"));
        // An id can be a real provider and still have no login command.
        QTest::addRow("claude-desktop has none") << QStringLiteral("claude-desktop") << std::optional<QString>();
        // Matching is exact: a different case, a leading space or an empty id all give no command.
        QTest::addRow("Claude is another id") << QStringLiteral("Claude") << std::optional<QString>();
        QTest::addRow("padded id") << QStringLiteral(" codex") << std::optional<QString>();
        QTest::addRow("empty") << QString() << std::optional<QString>();
    }
    void command() {
        QFETCH(QString, providerId);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(ProviderLoginCommand::command(providerId), expected);
    }
};

QTEST_GUILESS_MAIN(ProviderLoginCommandTest)
#include "tst_ProviderLoginCommand.moc"
