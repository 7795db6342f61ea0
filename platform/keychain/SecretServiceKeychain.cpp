/*
 * Each call builds a Lookup that connects to the Secret Service, searches by the service and
 * account attributes, and splits the matches into unlocked and locked object paths. find, update,
 * add and remove then act on those paths. Every function comes through LibSecret, and each GLib
 * object, error, path list, text, value and table is held in a unique_ptr whose deleter calls the
 * matching free function, so each early return releases what was taken. Failures pass through
 * failed(), which turns a GError into a KeychainStatus. Changes never touch locked items; only
 * find, when allowed, unlocks one.
 */
#include "platform/keychain/SecretServiceKeychain.h"

// The object-path calls let a lookup go straight from the search to the secret, without a
// proxy per item, and tell locked matches from unlocked ones without unlocking anything.
#include "platform/keychain/LibSecret.h"

#include <memory>

namespace veltrune {

namespace {

// Only called once LibSecret::get() has answered (Lookup::run checks it first).
const LibSecret& lib() {
    return *LibSecret::get();
}

// Each deleter looks up its free function through lib() only when it runs, so these pointers may
// be destroyed only after the library has loaded. A null pointer never reaches a unique_ptr
// deleter.
struct ObjectUnref {
    void operator()(gpointer object) const { lib().g_object_unref(object); }
};
template <typename T> using Owned = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { lib().g_error_free(error); }
};
using OwnedError = std::unique_ptr<GError, ErrorFree>;

struct PathsFree {
    void operator()(gchar** paths) const { lib().g_strfreev(paths); }
};
using OwnedPaths = std::unique_ptr<gchar*, PathsFree>;

struct TextFree {
    void operator()(gchar* text) const { lib().g_free(text); }
};
using OwnedText = std::unique_ptr<gchar, TextFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const { lib().secret_value_unref(value); }
};
using OwnedValue = std::unique_ptr<SecretValue, ValueUnref>;

struct TableUnref {
    void operator()(GHashTable* table) const { lib().g_hash_table_unref(table); }
};
using OwnedTable = std::unique_ptr<GHashTable, TableUnref>;

// The data is opaque bytes, not text.
constexpr const char* contentType = "application/octet-stream";

// The attributes "service" and "account" under the generic schema, matched without the
// schema's name so that items stored by other programs (secret-tool) are found too.
const SecretSchema* itemSchema() {
    // The schema is built once and never freed, and every search, attribute table and created item
    // shares this one pointer.
    static SecretSchema* const schema = lib().secret_schema_new(
        "org.freedesktop.Secret.Generic", SECRET_SCHEMA_DONT_MATCH_NAME, "service",
        SECRET_SCHEMA_ATTRIBUTE_STRING, "account", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

// The Secret Service domain is checked first, then D-Bus, then two I/O codes. Anything else,
// including an unknown domain, becomes internalError. For example, a D-Bus NAME_HAS_NO_OWNER error
// means no keychain daemon owns the name, so the result is notAvailable.
KeychainStatus statusOf(const GError& error) {
    if (error.domain == lib().secret_error_get_quark()) {
        switch (error.code) {
        case SECRET_ERROR_IS_LOCKED:
            return keychain_status::interactionNotAllowed;
        case SECRET_ERROR_NO_SUCH_OBJECT:
            return keychain_status::itemNotFound;
        case SECRET_ERROR_ALREADY_EXISTS:
            return keychain_status::duplicateItem;
        default:
            return keychain_status::internalError;
        }
    }
    // Errors that mean the service could not be reached or started count as no keychain.
    // UNKNOWN_OBJECT means the item's path no longer exists.
    if (error.domain == lib().g_dbus_error_quark()) {
        switch (error.code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            return keychain_status::notAvailable;
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
            return keychain_status::itemNotFound;
        default:
            return keychain_status::internalError;
        }
    }
    if (lib().g_error_matches(&error, lib().g_io_error_quark(), G_IO_ERROR_CANCELLED)) {
        return keychain_status::userCanceled;
    }
    if (lib().g_error_matches(&error, lib().g_io_error_quark(), G_IO_ERROR_CLOSED)) {
        return keychain_status::notAvailable;
    }
    return keychain_status::internalError;
}

// The status of a failed call, freeing its error.
KeychainStatus failed(GError* error) {
    // The error is adopted before anything else, so it is freed on every path. A call that failed
    // without setting an error still gives internalError.
    const OwnedError owned(error);
    return owned ? statusOf(*owned) : keychain_status::internalError;
}

// Attribute values travel as D-Bus strings: UTF-8 without NUL characters.
bool isCarried(const std::string& text) {
    // With an explicit length, g_utf8_validate also fails on an embedded NUL byte. So "a\0b" is
    // rejected as well as invalid UTF-8, while an empty string passes.
    return lib().g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

bool isEmpty(const OwnedPaths& paths) {
    // Two cases count as no matches: a null array, and an array whose first entry is already the
    // terminating null.
    return !paths || paths.get()[0] == nullptr;
}

// One call's view of the Secret Service: the connection and the items matching the pair.
class Lookup {
public:
    // The strings are held by reference, so a Lookup must not outlive the caller's service and
    // account. Every use here keeps the Lookup on the calling function's stack.
    Lookup(const std::string& service, const std::string& account) : m_service(service), m_account(account) {}

    // Connects and searches; success when the search ran (whether or not anything matched).
    KeychainStatus run() {
        // This check must come before any lib() call, because lib() dereferences the result of
        // get().
        if (LibSecret::get() == nullptr) {
            return keychain_status::notAvailable;
        }
        if (!isCarried(m_service) || !isCarried(m_account)) {
            return keychain_status::invalidParameter;
        }
        // Registers the Secret Service's error names, so that its errors arrive in its error domain.
        static_cast<void>(lib().secret_error_get_quark());
        GError* error = nullptr;
        // A failed connection is reported as notAvailable whatever its error says, and that error
        // is discarded.
        m_secrets.reset(lib().secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
        if (!m_secrets) {
            lib().g_clear_error(&error);
            return keychain_status::notAvailable;
        }
        const OwnedTable attributes = this->attributes();
        gchar** unlocked = nullptr;
        gchar** locked = nullptr;
        // Whatever arrays the search hands back are adopted before its result is checked, so they
        // are freed on the failure path too.
        const bool searched = lib().secret_service_search_for_dbus_paths_sync(
            m_secrets.get(), itemSchema(), attributes.get(), nullptr, &unlocked, &locked, &error);
        m_unlocked.reset(unlocked);
        m_locked.reset(locked);
        return searched ? keychain_status::success : failed(error);
    }

    SecretService* secrets() const { return m_secrets.get(); }
    gchar** unlocked() const { return m_unlocked.get(); }
    gchar** locked() const { return m_locked.get(); }
    bool hasUnlocked() const { return !isEmpty(m_unlocked); }
    bool hasLocked() const { return !isEmpty(m_locked); }

    // A fresh table is built for each use, holding the schema's two attributes with the caller's
    // values.
    OwnedTable attributes() const {
        return OwnedTable(lib().secret_attributes_build(itemSchema(), "service", m_service.c_str(), "account",
                                                        m_account.c_str(), nullptr));
    }

private:
    const std::string& m_service;
    const std::string& m_account;
    Owned<SecretService> m_secrets;
    OwnedPaths m_unlocked;
    OwnedPaths m_locked;
};

OwnedValue valueOf(const std::string& data) {
    return OwnedValue(lib().secret_value_new(data.data(), static_cast<gssize>(data.size()), contentType));
}

// Unlocks one item, which may prompt. success when it is unlocked.
KeychainStatus unlock(SecretService* secrets, const gchar* path) {
    // The unlock call takes a null-terminated array of paths, so the single path is wrapped in
    // one.
    const gchar* paths[] = {path, nullptr};
    GError* error = nullptr;
    const gint count = lib().secret_service_unlock_dbus_paths_sync(secrets, paths, nullptr, nullptr, &error);
    if (count < 0) {
        return failed(error);
    }
    // A non-negative count is how many paths were unlocked. With one path, a count of 1 means
    // success, and 0 without an error is read as the prompt being dismissed.
    return count == 0 ? keychain_status::userCanceled : keychain_status::success;
}

} // namespace

// The first unlocked match is preferred. Interaction is needed only when every match is locked,
// and then only the first locked match is unlocked and read.
KeychainStatus SecretServiceKeychain::find(const std::string& service, const std::string& account,
                                           bool allowInteraction, std::string& data) {
    Lookup lookup(service, account);
    if (const auto status = lookup.run(); status != keychain_status::success) {
        return status;
    }
    const gchar* path = nullptr;
    if (lookup.hasUnlocked()) {
        path = lookup.unlocked()[0];
    } else if (lookup.hasLocked()) {
        if (!allowInteraction) {
            return keychain_status::interactionNotAllowed;
        }
        path = lookup.locked()[0];
        if (const auto status = unlock(lookup.secrets(), path); status != keychain_status::success) {
            return status;
        }
    } else {
        return keychain_status::itemNotFound;
    }
    GError* error = nullptr;
    const OwnedValue value(
        lib().secret_service_get_secret_for_dbus_path_sync(lookup.secrets(), path, nullptr, &error));
    if (!value) {
        // A missing value with no error is treated as the item having disappeared between the
        // search and the read.
        return error ? failed(error) : keychain_status::itemNotFound;
    }
    gsize length = 0;
    const gchar* bytes = lib().secret_value_get(value.get(), &length);
    // Because the length is passed, the bytes are copied exactly, embedded NUL bytes included.
    data.assign(bytes, length);
    return keychain_status::success;
}

namespace {

// Runs the look-up for a call that changes items. Changing or deleting a locked item could
// prompt, so nothing changes unless every match is unlocked.
KeychainStatus findChangeable(Lookup& lookup) {
    if (const auto status = lookup.run(); status != keychain_status::success) {
        return status;
    }
    // A single locked match blocks the whole change even when unlocked matches exist. This way
    // update and remove never change some copies of the pair and leave others as they were.
    if (lookup.hasLocked()) {
        return keychain_status::interactionNotAllowed;
    }
    return lookup.hasUnlocked() ? keychain_status::success : keychain_status::itemNotFound;
}

} // namespace

// The same value is written into each unlocked match in turn. A failure stops the loop, and
// matches already rewritten keep their new data.
KeychainStatus SecretServiceKeychain::update(const std::string& service, const std::string& account,
                                             const std::string& data) {
    Lookup lookup(service, account);
    if (const auto status = findChangeable(lookup); status != keychain_status::success) {
        return status;
    }
    // One SecretValue is built here and reused for every item.
    const OwnedValue value = valueOf(data);
    for (gchar** path = lookup.unlocked(); *path != nullptr; ++path) {
        GError* error = nullptr;
        const Owned<SecretItem> item(lib().secret_item_new_for_dbus_path_sync(
            lookup.secrets(), *path, SECRET_ITEM_NONE, nullptr, &error));
        if (!item) {
            return failed(error);
        }
        if (!lib().secret_item_set_secret_sync(item.get(), value.get(), nullptr, &error)) {
            return failed(error);
        }
    }
    return keychain_status::success;
}

// The add is refused when any match exists, locked or not, so it never creates a second item for
// the same pair.
KeychainStatus SecretServiceKeychain::add(const std::string& service, const std::string& account,
                                          const std::string& data) {
    Lookup lookup(service, account);
    if (const auto status = lookup.run(); status != keychain_status::success) {
        return status;
    }
    if (lookup.hasUnlocked() || lookup.hasLocked()) {
        return keychain_status::duplicateItem;
    }
    GError* error = nullptr;
    // This reads which collection the default alias points to. By the Secret Service's convention,
    // a path of "/" means the alias names no collection.
    const OwnedText collectionPath(lib().secret_service_read_alias_dbus_path_sync(
        lookup.secrets(), SECRET_COLLECTION_DEFAULT, nullptr, &error));
    if (error != nullptr) {
        return failed(error);
    }
    // Without a default collection, making one would ask the user for its password.
    if (!collectionPath || lib().g_strcmp0(collectionPath.get(), "/") == 0) {
        return keychain_status::interactionNotAllowed;
    }
    const Owned<SecretCollection> collection(lib().secret_collection_new_for_dbus_path_sync(
        lookup.secrets(), collectionPath.get(), SECRET_COLLECTION_NONE, nullptr, &error));
    if (!collection) {
        return failed(error);
    }
    // Storing into a locked default collection would need an unlock prompt, so add reports
    // interactionNotAllowed instead.
    if (lib().secret_collection_get_locked(collection.get())) {
        return keychain_status::interactionNotAllowed;
    }
    const OwnedTable attributes = lookup.attributes();
    const OwnedValue value = valueOf(data);
    // The service string is also passed as the new item's label.
    const Owned<SecretItem> item(lib().secret_item_create_sync(collection.get(), itemSchema(),
                                                               attributes.get(), service.c_str(), value.get(),
                                                               SECRET_ITEM_CREATE_NONE, nullptr, &error));
    return item ? keychain_status::success : failed(error);
}

// Each unlocked match is deleted in turn. The first failure stops the loop, and deletions already
// made remain.
KeychainStatus SecretServiceKeychain::remove(const std::string& service, const std::string& account) {
    Lookup lookup(service, account);
    if (const auto status = findChangeable(lookup); status != keychain_status::success) {
        return status;
    }
    for (gchar** path = lookup.unlocked(); *path != nullptr; ++path) {
        GError* error = nullptr;
        if (!lib().secret_service_delete_item_dbus_path_sync(lookup.secrets(), *path, nullptr, &error)) {
            return failed(error);
        }
    }
    return keychain_status::success;
}

} // namespace veltrune
