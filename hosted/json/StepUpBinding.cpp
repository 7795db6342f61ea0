#include "hosted/json/StepUpBinding.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace veltrune {

QString StepUpBinding::subject(const QString& method, const QString& path, const std::optional<JSONValue>& body) {
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    const QString boundPath = query < 0 ? path : path.left(query);
    const JSONValue bound = JSONValue::object({
        {QStringLiteral("body"), body.value_or(JSONValue())},
        {QStringLiteral("method"), method.toUpper()},
        {QStringLiteral("path"), boundPath},
    });
    return bound.canonical();
}

QString StepUpBinding::hash(const QString& method, const QString& path, const std::optional<JSONValue>& body) {
    const QByteArray bytes = subject(method, path, body).toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
    static constexpr char digits[] = "0123456789abcdef";
    QString hex;
    hex.reserve(static_cast<qsizetype>(length) * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.append(QLatin1Char(digits[digest[i] >> 4]));
        hex.append(QLatin1Char(digits[digest[i] & 0x0F]));
    }
    return hex;
}

} // namespace veltrune
