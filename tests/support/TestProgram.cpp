#include "tests/support/TestProgram.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace veltrune::testing {
namespace {

std::map<std::string, TestMain>& registered() {
    static std::map<std::string, TestMain> tests;
    return tests;
}

std::string nameOf(const char* file) {
    std::string name = file;
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    if (const auto dot = name.find('.'); dot != std::string::npos) {
        name.erase(dot);
    }
    return name;
}

// What a test started as this program's child (with only QTest's arguments) runs as.
constexpr const char* chosenVariable = "VELTRUNE_TEST_PROGRAM";

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s <test> <name> [QTest arguments]\nThe tests here:", program);
    for (const auto& [name, main] : registered()) {
        std::fprintf(stderr, " %s", name.c_str());
    }
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

bool registerTestProgram(const char* file, TestMain main) {
    return registered().emplace(nameOf(file), main).second;
}

} // namespace veltrune::testing

// Runs `<program> <test> <name> [QTest arguments]`: the test of that file, under that program
// name. A test that starts its own program again (with QTest's arguments only) gets the same test.
int main(int argc, char* argv[]) {
    using namespace veltrune::testing;
    std::string test;
    std::string name;
    int first = 3;
    if (argc >= 3 && registered().count(argv[1]) > 0) {
        test = argv[1];
        name = argv[2];
    } else if (const char* chosen = std::getenv(chosenVariable); chosen != nullptr) {
        const std::string value = chosen;
        const auto space = value.find(' ');
        test = value.substr(0, space);
        name = space == std::string::npos ? test : value.substr(space + 1);
        first = 1;
    }
    const auto found = registered().find(test);
    if (found == registered().end()) {
        return usage(argv[0]);
    }
    ::setenv(chosenVariable, (test + ' ' + name).c_str(), 1);

    // The test sees its own name as the program's name, as when it was a program of its own.
    std::string program = argv[0];
    const auto slash = program.find_last_of('/');
    program = (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + name;
    std::vector<char*> arguments;
    arguments.push_back(program.data());
    for (int i = first; i < argc; ++i) {
        arguments.push_back(argv[i]);
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    return found->second(count, arguments.data());
}
