/*
 * Builds the agent statuses, machine JSON and machine views that connect and sharing tests feed to
 * a StoreFixture, and filters a FakeTransport's recorded requests by method and path. agentStatus
 * always marks the agent installed and takes everything else from its arguments. enrolledStatus
 * fixes an enrolled, loaded agent owned by the fixture's default user. machineJSON and machineList
 * build the body a machine listing is answered with, and machine builds the decoded MachineView
 * with the same defaults, so a listing and a view for one id agree.
 */
#pragma once

#include "hosted/json/JSONValue.h"
#include "hosted/local/LocalAgentStatus.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/StoreFixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Agent answers and machine lists for the connect and sharing tests.
namespace veltrune::test::samples {

// The ids default to none. SetupStore::enrolled compares ownerId with the signed-in user's id, so
// with a user signed in it reads false unless ownerId is given.
inline LocalAgentStatus agentStatus(bool enrolled, bool loaded, std::optional<QString> machineId = std::nullopt,
                                    std::optional<QString> ownerId = std::nullopt,
                                    QString connectivity = QStringLiteral("online")) {
    LocalAgentStatus status;
    status.installed = true;
    status.loaded = loaded;
    status.enrolled = enrolled;
    status.connectivity = std::move(connectivity);
    status.machineId = std::move(machineId);
    status.ownerId = std::move(ownerId);
    return status;
}

// Enrolled for the fixture's user as machine "m-1", loaded.
inline LocalAgentStatus enrolledStatus(QString connectivity = QStringLiteral("online")) {
    return agentStatus(true, true, QStringLiteral("m-1"), StoreFixture::defaultUser().id, std::move(connectivity));
}

// The name and revision defaults match machine(), so a view built with the same id equals the
// decoded entry, apart from availability when that is not "online".
inline JSONValue machineJSON(const QString& id, const QString& availability, const QString& name = QStringLiteral("Studio"),
                             const QString& revision = QStringLiteral("rev-1")) {
    return JSONValue::object({{QStringLiteral("id"), id},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("platform"), QStringLiteral("macos")},
                              {QStringLiteral("revision"), revision},
                              {QStringLiteral("availability"), availability}});
}

// A list of (id, availability) entries, as GET "/v1/machines" answers.
inline QByteArray machineList(const std::vector<std::pair<QString, QString>>& entries) {
    JSONValue::Array list;
    for (const auto& [id, availability] : entries) {
        // Each entry keeps the default name and revision; only id and availability vary.
        list.push_back(machineJSON(id, availability));
    }
    return JSONValue(list).data();
}

inline MachineView machine(const QString& id = QStringLiteral("m-1"), const QString& name = QStringLiteral("Studio"),
                           const QString& revision = QStringLiteral("rev-1")) {
    // Availability is fixed at "online" and the last member is empty.
    return MachineView{id, name, QStringLiteral("macos"), revision, QStringLiteral("online"), std::nullopt};
}

// The requests sent to one method and path, in order.
inline std::vector<URLRequest> requestsTo(const FakeTransport& transport, const QString& method, const QString& path) {
    std::vector<URLRequest> found;
    for (const URLRequest& request : transport.requests()) {
        // Only the fully encoded path is compared, so the query string is ignored and callers must
        // pass ids already escaped, as pathSegment does.
        if (request.method == method && request.url.path(QUrl::FullyEncoded) == path) {
            found.push_back(request);
        }
    }
    return found;
}

} // namespace veltrune::test::samples
