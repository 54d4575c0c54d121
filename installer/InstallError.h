// A step of the install step that cannot be done; the text says what and why.
#pragma once

#include <stdexcept>

namespace tovex::installer {

class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tovex::installer
