#pragma once

// The Secret Service's client library, opened the first time the keychain is used rather than
// when the program starts: it brings gio and gobject with it, and a program that never touches
// its keychain (or touches it only after its first screen is up) should not pay for loading
// them. The headers give the functions' types; nothing here is linked.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

namespace veltrune {

#define VT_LIBSECRET_FUNCTIONS(X)                                                                            \
    X(g_clear_error)                                                                                         \
    X(g_dbus_error_quark)                                                                                    \
    X(g_error_free)                                                                                          \
    X(g_error_matches)                                                                                       \
    X(g_free)                                                                                                \
    X(g_hash_table_unref)                                                                                    \
    X(g_io_error_quark)                                                                                      \
    X(g_object_unref)                                                                                        \
    X(g_strcmp0)                                                                                             \
    X(g_strfreev)                                                                                            \
    X(g_utf8_validate)                                                                                       \
    X(secret_attributes_build)                                                                               \
    X(secret_collection_get_locked)                                                                          \
    X(secret_collection_new_for_dbus_path_sync)                                                              \
    X(secret_error_get_quark)                                                                                \
    X(secret_item_create_sync)                                                                               \
    X(secret_item_new_for_dbus_path_sync)                                                                    \
    X(secret_item_set_secret_sync)                                                                           \
    X(secret_schema_new)                                                                                     \
    X(secret_service_delete_item_dbus_path_sync)                                                             \
    X(secret_service_get_secret_for_dbus_path_sync)                                                          \
    X(secret_service_get_sync)                                                                               \
    X(secret_service_read_alias_dbus_path_sync)                                                              \
    X(secret_service_search_for_dbus_paths_sync)                                                             \
    X(secret_service_unlock_dbus_paths_sync)                                                                 \
    X(secret_value_get)                                                                                      \
    X(secret_value_new)                                                                                      \
    X(secret_value_unref)

// The functions the keychain calls, each found in libsecret or in a library it depends on.
struct LibSecret {
#define VT_LIBSECRET_MEMBER(name) decltype(&::name) name = nullptr;
    VT_LIBSECRET_FUNCTIONS(VT_LIBSECRET_MEMBER)
#undef VT_LIBSECRET_MEMBER

    // The library, loaded on the first call; nullptr when it (or any of its functions) is not
    // there, which the keychain reports as no Secret Service.
    static const LibSecret* get();
};

} // namespace veltrune
