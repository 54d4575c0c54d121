// The folder of the running test program.
#include "support/BuildFolder.h"

namespace tovex::test {

std::filesystem::path BuildFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

}  // namespace tovex::test
