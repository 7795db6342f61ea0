/*
 * Computes the step-up binding of a request. subject() builds a canonical JSON object from the
 * body, the upper-cased method and the path without its query. hash() takes the SHA-256 of that
 * text's UTF-8 bytes and returns it as lower-case hex. The digest functions come from libcrypto,
 * which dlopen opens once, on first use.
 */
#include "hosted/json/StepUpBinding.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <dlfcn.h>

#include <stdexcept>

namespace veltrune {

namespace {

// The two levels make the version macro expand before it is turned into a string.
#define VT_STRINGIFY_(x) #x
#define VT_STRINGIFY(x) VT_STRINGIFY_(x)

// libcrypto is loaded the first time a binding is hashed, not when the program starts: a step-up
// is rare, and the library is large to map and relocate.
struct Sha256 {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
};

const Sha256& sha256() {
    // The static is initialised once, on the first call. If the library or a symbol is missing it
    // keeps null pointers, so hash() throws on that call and on every later one.
    static const Sha256 loaded = [] {
        Sha256 api;
        // The library of the headers this was built with (its soname).
        static constexpr char library[] = "libcrypto.so." VT_STRINGIFY(OPENSSL_SHLIB_VERSION);
        void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            api.digest = reinterpret_cast<decltype(&EVP_Digest)>(dlsym(handle, "EVP_Digest"));
            api.sha256 = reinterpret_cast<decltype(&EVP_sha256)>(dlsym(handle, "EVP_sha256"));
        }
        return api;
    }();
    return loaded;
}

} // namespace

QString StepUpBinding::subject(const QString& method, const QString& path,
                               const std::optional<JSONValue>& body) {
    // Only the first '?' counts. For example, method post, path "/v1/keys?x=1" and no body give
    // {"body":null,"method":"POST","path":"/v1/keys"}, and an absent body binds the same as an
    // explicit null.
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    const QString boundPath = query < 0 ? path : path.left(query);
    const JSONValue bound = JSONValue::object({
        {QStringLiteral("body"), body.value_or(JSONValue())},
        {QStringLiteral("method"), method.toUpper()},
        {QStringLiteral("path"), boundPath},
    });
    return bound.canonical();
}

QString StepUpBinding::hash(const QString& method, const QString& path,
                            const std::optional<JSONValue>& body) {
    const QByteArray bytes = subject(method, path, body).toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const Sha256& api = sha256();
    if (api.digest == nullptr || api.sha256 == nullptr ||
        api.digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length, api.sha256(),
                   nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
    // Each byte gives two digits, high nibble first, so the 32 bytes of SHA-256 give 64.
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
