#pragma once

#include "tools/rename/FrameReader.h"
#include "tools/rename/Outcome.h"

namespace veltrune::rename {

// Reads a rename request (source parent's device and inode, destination parent's device and
// inode, source parent path, source name, destination parent path, destination name), then
// renames without ever replacing an existing destination and flushes both parents.
Outcome runRename(FrameReader& reader);

// Reads a directory request (parent's device and inode, parent path, new name), then creates
// the directory and flushes the parent.
Outcome runMkdir(FrameReader& reader);

} // namespace veltrune::rename
