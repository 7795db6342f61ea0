#pragma once

#include <cstdio>

namespace veltrune::rename {

// How one request ended: `error` is 0 on success, otherwise the errno to report;
// `applied` tells whether the change itself took effect before the failure.
struct Outcome {
    int error = 0;
    bool applied = false;
};

// Writes the one output line: {"ok":true} or {"ok":false,"errno":N,"applied":true|false}.
void writeOutcome(std::FILE* output, const Outcome& outcome);

} // namespace veltrune::rename
