// Reads arbitrary answers the way the store's refresh does: the first byte picks the answer
// (the health check, the machine list, a machine's operations view, its providers). Decoding
// must give a record or throw HostedError::invalidResponse, nothing else; an identifier of a
// decoded machine either becomes one path segment (no "/", "?", "#") or is refused with
// DecodingError.
#include "hosted/client/HostedAPI.h"
#include "hosted/client/PathSegment.h"
#include "hosted/records/HostedHealth.h"
#include "hosted/records/MachineOpsView.h"
#include "hosted/records/MachineView.h"
#include "hosted/records/ProviderInstallation.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

template <typename T>
void decodeOrInvalid(const QByteArray& body, void (*check)(const T&) = nullptr) {
    try {
        const T record = veltrune::HostedAPI::decode<T>(body);
        if (check != nullptr) {
            check(record);
        }
    } catch (const veltrune::HostedError& error) {
        if (!(error == veltrune::HostedError::invalidResponse())) {
            std::abort();
        }
    }
}

void segmentOrRefused(const QString& id) {
    try {
        const QString segment = veltrune::pathSegment(id);
        if (segment.isEmpty() || segment.contains(QLatin1Char('/')) || segment.contains(QLatin1Char('?')) ||
            segment.contains(QLatin1Char('#')) || segment == QStringLiteral(".") || segment == QStringLiteral("..")) {
            std::abort();
        }
    } catch (const veltrune::DecodingError&) {
    }
}

void machinesSegment(const std::vector<veltrune::MachineView>& machines) {
    for (const veltrune::MachineView& machine : machines) {
        segmentOrRefused(machine.id);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] % 4) {
    case 0:
        decodeOrInvalid<veltrune::HostedHealth>(body);
        break;
    case 1:
        decodeOrInvalid<std::vector<veltrune::MachineView>>(body, &machinesSegment);
        break;
    case 2:
        decodeOrInvalid<veltrune::MachineOpsView>(body);
        break;
    default:
        decodeOrInvalid<std::vector<veltrune::ProviderInstallation>>(body);
        break;
    }
    return 0;
}
