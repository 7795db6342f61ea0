#include "hosted/client/HostedAPI.h"

#include <stdexcept>

namespace veltrune {

HostedAPI::HostedAPI(QUrl origin, std::unique_ptr<HTTPTransport> transport, std::shared_ptr<SessionVault> vault,
                     std::shared_ptr<KeyValueStore> defaults, Clock now, QObject* parent)
    : QObject(parent), m_origin(std::move(origin)), m_transport(std::move(transport)), m_vault(std::move(vault)),
      m_defaults(std::move(defaults)), m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {}

HostedAPI::~HostedAPI() = default;

std::optional<HostedSession> HostedAPI::restore() { throw std::logic_error("HostedAPI::restore: not built yet"); }
void HostedAPI::adopt(const HostedSession&) { throw std::logic_error("HostedAPI::adopt: not built yet"); }
void HostedAPI::forget() { throw std::logic_error("HostedAPI::forget: not built yet"); }

QCoro::Task<QString> HostedAPI::currentAccessToken() { co_return co_await accessToken(false, CancelToken()); }

QCoro::Task<QByteArray> HostedAPI::send(QString, QString, std::vector<URLQueryItem>, std::optional<JSONValue>, bool,
                                        std::optional<QString>, std::optional<QString>, bool, double, CancelToken) {
    throw std::logic_error("HostedAPI::send: not built yet");
    co_return QByteArray();
}

HostedProblem HostedAPI::problem(const QByteArray&, int status) { return HostedProblem::withCode(status, QString()); }

QCoro::Task<QString> HostedAPI::accessToken(bool, CancelToken) {
    throw std::logic_error("HostedAPI::accessToken: not built yet");
    co_return QString();
}

QCoro::Task<QString> HostedAPI::refresh(HostedSession, std::uint64_t, CancelToken) {
    throw std::logic_error("HostedAPI::refresh: not built yet");
    co_return QString();
}

QCoro::Task<HostedAPI::Answer> HostedAPI::perform(QString, QString, std::vector<URLQueryItem>, std::optional<JSONValue>,
                                                  bool, std::optional<QString>, std::optional<QString>, double, bool,
                                                  CancelToken) {
    throw std::logic_error("HostedAPI::perform: not built yet");
    co_return Answer{};
}

} // namespace veltrune
