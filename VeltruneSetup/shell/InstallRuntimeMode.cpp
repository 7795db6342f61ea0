/*
 * Runs the headless runtime installation. requested() spots the flag. run() checks that the build
 * carries a runtime and that installing is needed, then drives the installer's coroutine to its
 * end in a local event loop. runForThisApp() wires in the real bundle, home and standard error. A
 * failure becomes exit status 1 and one error line, taken from the error's body or, lacking one,
 * its title.
 */
#include "VeltruneSetup/shell/InstallRuntimeMode.h"

#include "hosted/client/HostedError.h"
#include "hosted/local/AgentHome.h"
#include "hosted/local/BundledRuntimeInstaller.h"
#include "hosted/local/RuntimeInstalling.h"
#include "platform/AppLocation.h"
#include "platform/Bundle.h"

#include <QEventLoop>

#include <cstdio>
#include <memory>

namespace veltrune::InstallRuntimeMode {

namespace {

struct Outcome {
    bool done = false;
    int status = 0;
    QString message;
    QEventLoop* loop = nullptr;
};

QCoro::Task<void> installing(RuntimeInstalling* installer, std::shared_ptr<Outcome> outcome) {
    try {
        co_await installer->install();
    } catch (...) {
        const ErrorCopy copy = HostedError::from(std::current_exception()).copy(QStringLiteral("this Mac"));
        outcome->status = 1;
        outcome->message = copy.body.value_or(copy.title);
    }
    outcome->done = true;
    if (outcome->loop) {
        outcome->loop->quit();
    }
}

} // namespace

bool requested(const QStringList& arguments) {
    return arguments.mid(1).contains(QStringLiteral("--install-runtime"));
}

int run(bool distributed, RuntimeInstalling& installer, const std::function<void(const QString&)>& writeError) {
    if (!distributed) {
        writeError(QStringLiteral("This build of Veltrune carries no runtime to install."));
        return 1;
    }
    if (!installer.needsInstall()) {
        return 0;
    }
    // Shared with the coroutine, so the outcome it writes lives as long as either side needs it.
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    auto task = installing(&installer, outcome);
    // The coroutine may finish before its first suspension; then there is nothing to wait for, and
    // starting the loop would block with no quit to come.
    if (!outcome->done) {
        outcome->loop = &loop;
        loop.exec();
        outcome->loop = nullptr;
    }
    if (outcome->status != 0) {
        writeError(outcome->message);
    }
    return outcome->status;
}

int runForThisApp() {
    const Bundle bundle = Bundle::main();
    BundledRuntimeInstaller installer(bundle, AgentHome::current());
    return run(AppLocation::isDistributed(bundle), installer, [](const QString& line) {
        const QByteArray text = line.toUtf8() + '\n';
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
        std::fflush(stderr);
    });
}

} // namespace veltrune::InstallRuntimeMode
