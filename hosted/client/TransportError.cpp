/*
 * Wraps a network failure: the reply's error code is kept, and the message becomes the what()
 * text.
 */
#include "hosted/client/TransportError.h"

namespace veltrune {

TransportError::TransportError(QNetworkReply::NetworkError code, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code) {}

} // namespace veltrune
