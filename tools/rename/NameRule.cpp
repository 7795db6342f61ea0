/*
 * Refuses names that are not one entry of the parent: any name containing a slash, and "." and
 * "..".
 */
#include "tools/rename/NameRule.h"

#include <cstring>

namespace veltrune::rename {

bool isAcceptableName(const char* name)
{
    if (std::strchr(name, '/'))
        return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

} // namespace veltrune::rename
