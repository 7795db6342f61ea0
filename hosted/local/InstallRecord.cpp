/*
 * Decodes the installer's record, keeping only "repoRoot", which must be present.
 */
#include "hosted/local/InstallRecord.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

InstallRecord InstallRecord::decode(const nlohmann::json& json) {
    return {decoding::required<QString>(json, "repoRoot")};
}

} // namespace veltrune
