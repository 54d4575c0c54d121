// Where the build puts every deliverable, stand-in and helper program: the folder of the running
// test program, since every binary lands in one folder.
#pragma once

#include <filesystem>

namespace tovex::test {

std::filesystem::path BuildFolder();

}  // namespace tovex::test
