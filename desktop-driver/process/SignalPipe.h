#pragma once

#include <initializer_list>

namespace veltrune::driver {

// Hands SIGTERM and SIGINT to ordinary code: the handler only writes one byte to a pipe,
// and whoever watches the pipe's read end does the work.
namespace signalPipe {

// Installs the handler for `signals`; returns the read end, or -1 when no pipe could be made
// (the signals then keep their default action).
int install(std::initializer_list<int> signals);

} // namespace signalPipe

} // namespace veltrune::driver
