#pragma once

namespace veltrune::rename {

// A name of one directory entry: no "/", and neither "." nor "..".
// Every other byte sequence without NUL is accepted, a leading dot and a newline included.
bool isAcceptableName(const char* name);

} // namespace veltrune::rename
