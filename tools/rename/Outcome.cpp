/*
 * Turns an Outcome into the one JSON result line, where `applied` appears only in the failure
 * form, and flushes the stream after the line.
 */
#include "tools/rename/Outcome.h"

namespace veltrune::rename {

void writeOutcome(std::FILE* output, const Outcome& outcome)
{
    if (outcome.error == 0)
        std::fputs("{\"ok\":true}\n", output);
    else
        std::fprintf(output, "{\"ok\":false,\"errno\":%d,\"applied\":%s}\n", outcome.error,
                     outcome.applied ? "true" : "false");
    std::fflush(output);
}

} // namespace veltrune::rename
