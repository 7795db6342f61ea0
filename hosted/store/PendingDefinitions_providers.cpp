#include "hosted/store/SetupStore.h"

namespace veltrune {

// Temporary until the other flow lands (StatusSummaries.cpp): the provider flows call these.

QString SetupStore::macName() const {
    return m_machine ? m_machine->name : m_env.macName;
}

std::optional<ProviderAuthView> SetupStore::auth(const ProviderInstallation& installation) const {
    if (!m_ops) {
        return std::nullopt;
    }
    for (const ProviderAuthView& view : m_ops->providers) {
        if (view.providerInstallationId == installation.id) {
            return view;
        }
    }
    return std::nullopt;
}

} // namespace veltrune
