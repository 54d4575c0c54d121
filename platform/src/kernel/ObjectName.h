// The name of a kernel object that every process of the user shares, and the file in the
// runtime folder that stands for it.
#pragma once

#include <optional>
#include <string>

#include "windef.h"

namespace tovex::platform {

class ObjectName {
public:
    // Reads a name given to CreateXxxA or OpenXxxA. The "Global\" and "Local\" prefixes name
    // the one namespace there is here and are dropped; everything else is the name itself,
    // compared byte for byte (kernel object names are case-sensitive). Null or empty means
    // no name. Returns 0 or the Windows error for a name that cannot be used.
    static DWORD Parse(LPCSTR text, std::optional<ObjectName>& name);

    const std::string& Text() const { return text_; }
    // A file name made only of letters and digits, so that no name can leave the folder.
    std::string FileName() const;

private:
    explicit ObjectName(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace tovex::platform
