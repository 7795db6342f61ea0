#pragma once

#include "hosted/client/ErrorCopy.h"
#include "hosted/local/ReleaseInfo.h"
#include "hosted/store/VariantState.h"

#include <QDateTime>
#include <QString>

#include <concepts>
#include <variant>

namespace veltrune {

// Where the update check stands.
struct ReleaseState : VariantState<ReleaseState> {
    // The last check found nothing newer; when it ran, by the store's clock.
    struct UpToDate {
        QDateTime checkedAt;
        bool operator==(const UpToDate&) const = default;
    };
    // A newer release exists.
    struct Available {
        ReleaseInfo release;
        bool operator==(const Available&) const = default;
    };
    // The recovery helper was asked to install this version.
    struct Requested {
        QString version;
        bool operator==(const Requested&) const = default;
    };
    // The release's installer (or, without one, its page) was opened for the user.
    struct Downloading {
        ReleaseInfo release;
        bool operator==(const Downloading&) const = default;
    };
    // The check failed; the copy is the text to show.
    struct Failed {
        ErrorCopy copy;
        bool operator==(const Failed&) const = default;
    };
    // No check has run.
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Checking {
        bool operator==(const Checking&) const = default;
    };
    using Case = std::variant<UpToDate, Available, Requested, Downloading, Failed, Idle, Checking>;

    ReleaseState() = default;
    template <typename T>
        requires std::constructible_from<Case, T>
    ReleaseState(T state) : value(std::move(state)) {} // NOLINT: implicit from a case

    static ReleaseState upToDate(QDateTime checkedAt) { return UpToDate{std::move(checkedAt)}; }
    static ReleaseState available(ReleaseInfo release) { return Available{std::move(release)}; }
    static ReleaseState requested(QString version) { return Requested{std::move(version)}; }
    static ReleaseState downloading(ReleaseInfo release) { return Downloading{std::move(release)}; }
    static ReleaseState failed(ErrorCopy copy) { return Failed{std::move(copy)}; }
    static ReleaseState idle() { return Idle{}; }
    static ReleaseState checking() { return Checking{}; }

    Case value = Idle{};

    bool operator==(const ReleaseState&) const = default;
};

} // namespace veltrune
