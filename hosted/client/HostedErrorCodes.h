#pragma once

namespace veltrune::hostedErrorCodes {

// Problem codes that the problem table lists and that other cases produce as well: a
// keychain failure becomes the problem "keychain_unavailable", and the copies of `cancelled`
// and `signedOut` are those of the rows for "request_cancelled" and "authentication_required".
inline constexpr const char* keychainUnavailable = "keychain_unavailable";
inline constexpr const char* requestCancelled = "request_cancelled";
inline constexpr const char* authenticationRequired = "authentication_required";

} // namespace veltrune::hostedErrorCodes
