#pragma once

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

namespace veltrune {

// A request that got no HTTP answer: the network's own failure, as the network layer
// reported it. HostedError::from classifies it as offline, unreachable or cancelled.
class TransportError : public std::runtime_error {
public:
    TransportError(QNetworkReply::NetworkError code, const QString& message);

    QNetworkReply::NetworkError code() const { return m_code; }

private:
    QNetworkReply::NetworkError m_code;
};

} // namespace veltrune
