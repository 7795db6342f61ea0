// Reads arbitrary bytes as the descriptor file "driver.json", the way the driver does when
// it ends; any content must give a pid or none, never a crash, a leak or a hang.
#include "desktop-driver/server/Descriptor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        char pattern[] = "/tmp/veltrune-fuzz-descriptor-XXXXXX";
        const int file = ::mkstemp(pattern);
        if (file < 0) {
            std::abort();
        }
        ::close(file);
        return std::string(pattern);
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);
    (void)veltrune::driver::descriptor::readPid(path);
    return 0;
}
