#include "platform/keychain/LibSecret.h"

#include <dlfcn.h>

namespace veltrune {

const LibSecret* LibSecret::get() {
    static const LibSecret* const loaded = []() -> const LibSecret* {
        void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return nullptr;
        }
        static LibSecret api;
        bool complete = true;
        // dlsym on the library's handle also finds what its own dependencies (glib, gobject,
        // gio) define. The library stays loaded for the program's life.
#define VT_LIBSECRET_RESOLVE(name)                                                                           \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                    \
    complete = complete && api.name != nullptr;
        VT_LIBSECRET_FUNCTIONS(VT_LIBSECRET_RESOLVE)
#undef VT_LIBSECRET_RESOLVE
        return complete ? &api : nullptr;
    }();
    return loaded;
}

} // namespace veltrune
