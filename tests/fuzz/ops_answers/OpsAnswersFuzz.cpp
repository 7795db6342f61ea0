// Reads arbitrary answers the way the keep-awake and health actions of the setup store do:
// decode() must give a record or throw HostedError::invalidResponse, nothing else, and what
// the keep-awake feedback reads of a decoded view (the grant's end, the failure code) must
// never fail.
#include "hosted/format/VTTime.h"
#include "hosted/records/KeepAwakeView.h"
#include "hosted/records/MachineOpsView.h"
#include "hosted/records/MachineTelemetryView.h"
#include "hosted/status/VTStatus.h"
#include "tests/fuzz/FuzzDecode.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using veltrune::fuzz::decodeOrInvalid;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const auto view = decodeOrInvalid<veltrune::KeepAwakeView>(body)) {
        const veltrune::KeepAwakeState& state = view->state;
        const auto until =
            veltrune::VTTime::parse(state.grant ? std::optional(state.grant->grantedUntil) : std::nullopt);
        if (until) {
            if (!until->isValid()) {
                std::abort();
            }
            (void)veltrune::VTTime::clock(*until, QLocale::c(), QTimeZone::utc());
            (void)until->addSecs(60);
        }
        if (veltrune::VTStatus::keepAwakeFailure(state.code).isEmpty()) {
            std::abort();
        }
    }
    (void)decodeOrInvalid<veltrune::MachineTelemetryView>(body);
    (void)decodeOrInvalid<veltrune::MachineOpsView>(body);
    return 0;
}
