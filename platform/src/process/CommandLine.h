// Windows command lines: one string that the started program splits into its arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovex::platform {

// Splits a command line the way a Windows program's start-up code does: arguments are
// separated by spaces or tabs; double quotes group; inside quotes "" is a literal quote;
// 2n backslashes before a quote give n backslashes, 2n+1 give n and a literal quote; other
// backslashes are literal. The first argument, the program, only honours quotes.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The names that the program of a command line may have, in the order Windows tries them:
// the quoted first token; or, unquoted, "a", then "a b", then "a b c"..., so that an
// unquoted path with spaces is still found.
std::vector<std::string> ProgramNameCandidates(std::string_view commandLine);

}  // namespace tovex::platform
