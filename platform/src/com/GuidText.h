// Class identifiers as text: the braced form COM writes in the registry
// ("{0002DF01-0000-0000-C000-000000000046}") and reads back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "guiddef.h"

namespace tovex::platform {

// Upper-case braced form, 38 characters.
std::string GuidText(REFGUID guid);

// The braced form in either case; nothing for anything else.
std::optional<GUID> ParseGuidText(std::string_view text);

}  // namespace tovex::platform
