// Measures the accessibility toolkit and the page reading on in-memory element trees, so
// that the cost of the driver's own logic is known apart from the messages to the app:
// a walk over a generated tree of 40,000 elements, and rows() and shown() over a simulated
// app whose sidebar lists 50 projects of 20 sessions each. Prints the median and the
// slowest of the rounds.
#include "FixtureTree.h"
#include "SimulatedDesktop.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/desktop/ClaudeDesktop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace veltrune::driver;

namespace {

void measure(const char* name, int rounds, const std::function<std::size_t()>& work) {
    std::vector<double> milliseconds;
    std::size_t result = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        result = work();
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%-44s median %8.3f ms   max %8.3f ms   (%zu)\n", name, milliseconds[milliseconds.size() / 2],
                milliseconds.back(), result);
}

std::shared_ptr<SimulatedDesktop> largeApp() {
    SimulatedDesktopState state;
    for (int project = 0; project < 50; ++project) {
        SimulatedDesktopState::Project folder;
        folder.folder = "project-" + std::to_string(project);
        for (int session = 0; session < 20; ++session) {
            SimulatedDesktopState::Session row;
            row.id = project * 20 + session + 1;
            row.title = "Session " + std::to_string(session) + " of project " + std::to_string(project);
            row.status = session % 3 == 0 ? "Running" : "";
            row.transcript = {"Hello", "World"};
            folder.sessions.push_back(row);
        }
        state.projects.push_back(folder);
    }
    state.page = {SimulatedDesktopState::Page::Kind::session, 1000, {}};
    return SimulatedDesktop::make(state);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;

    const auto tree = FixtureTree::wide(40000);
    measure("walk, 40000 elements", rounds, [&] {
        std::size_t visits = 0;
        AX::walk(tree, [&](const AxElement&, int) {
            ++visits;
            return AX::Visit::descend;
        });
        return visits;
    });
    measure("readableText, 40000 elements, no limit", rounds,
            [&] { return AX::readableText(tree, 1000000).size(); });

    const auto desktop = largeApp();
    const AxElement window = ClaudeDesktop::codeWindow(desktop->root());
    measure("codeWindow, 50 x 20 sessions", rounds, [&] { return ClaudeDesktop::codeWindow(desktop->root()) ? 1 : 0; });
    measure("rows, 50 x 20 sessions", rounds, [&] { return ClaudeDesktop::rows(window).size(); });
    measure("shown, 50 x 20 sessions", rounds, [&] { return ClaudeDesktop::shown(window).title->size(); });
    measure("uniqueRow (last row), 50 x 20 sessions", rounds, [&] {
        return ClaudeDesktop::uniqueRow(window, "Session 19 of project 49", std::string("project-49")) ? 1 : 0;
    });
    return 0;
}
