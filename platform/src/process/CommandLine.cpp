// Splitting Windows command lines.
#include "process/CommandLine.h"

namespace tovex::platform {
namespace {

// Splits a Windows command line into arguments and lists the program names it may mean. Both
// public functions walk the text with one position that the readers move past what they consume,
// and skip blanks between tokens. The program token has simpler rules than the later arguments, so
// it has its own reader.
bool IsBlank(char character) {
    return character == ' ' || character == '\t';
}

std::size_t SkipBlanks(std::string_view text, std::size_t position) {
    while (position < text.size() && IsBlank(text[position]))
        ++position;
    return position;
}

// The program token: up to the closing quote when quoted, else up to the first blank.
std::string ReadProgramToken(std::string_view text, std::size_t& position) {
    std::string token;
    if (position < text.size() && text[position] == '"') {
        const std::size_t close = text.find('"', position + 1);
        // A missing closing quote makes the token run to the end of the text. Backslashes have no
        // special meaning here, so a quoted folder may end in one.
        const std::size_t end = close == std::string_view::npos ? text.size() : close;
        token = text.substr(position + 1, end - position - 1);
        position = close == std::string_view::npos ? text.size() : close + 1;
        return token;
    }
    while (position < text.size() && !IsBlank(text[position]))
        token += text[position++];
    return token;
}

// One argument after the program, following the quote and backslash rules.
std::string ReadArgument(std::string_view text, std::size_t& position) {
    std::string argument;
    bool quoted = false;
    while (position < text.size()) {
        // Backslashes are counted first, because their meaning depends on whether a quote follows
        // the run.
        std::size_t backslashes = 0;
        while (position < text.size() && text[position] == '\\') {
            ++backslashes;
            ++position;
        }
        if (position < text.size() && text[position] == '"') {
            // Three backslashes and a quote give one backslash and a literal quote; two and a
            // quote give one backslash, and the quote opens or closes a group.
            argument.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                argument += '"';
            } else if (quoted && position + 1 < text.size() && text[position + 1] == '"') {
                // Inside quotes a doubled quote adds one and leaves the group open, so "a""b"
                // gives a"b. Both characters are consumed.
                argument += '"';
                ++position;
            } else {
                quoted = !quoted;
            }
            ++position;
            continue;
        }
        // Must come before the end test, or backslashes at the end of an argument would be lost.
        argument.append(backslashes, '\\');
        if (position >= text.size() || (!quoted && IsBlank(text[position])))
            break;
        argument += text[position++];
    }
    return argument;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> arguments;
    std::size_t position = SkipBlanks(commandLine, 0);
    if (position >= commandLine.size())
        return arguments;
    arguments.push_back(ReadProgramToken(commandLine, position));
    // Blanks are skipped before each read, so ReadArgument starts on a character it consumes and
    // the loop always advances. An argument of just two quotes is kept as an empty string.
    for (position = SkipBlanks(commandLine, position); position < commandLine.size();
         position = SkipBlanks(commandLine, position)) {
        arguments.push_back(ReadArgument(commandLine, position));
    }
    return arguments;
}

std::vector<std::string> ProgramNameCandidates(std::string_view commandLine) {
    std::vector<std::string> candidates;
    std::size_t position = SkipBlanks(commandLine, 0);
    if (position >= commandLine.size())
        return candidates;
    if (commandLine[position] == '"') {
        candidates.push_back(ReadProgramToken(commandLine, position));
        return candidates;
    }
    const std::string_view rest = commandLine.substr(position);
    // Each turn extends the candidate by one word. For "a  b" the end is first 1, giving "a", then
    // npos, giving the whole text and ending the loop.
    for (std::size_t end = 0; end != std::string_view::npos;) {
        end = rest.find_first_of(" \t", SkipBlanks(rest, end));
        std::string_view candidate = rest.substr(0, end);
        while (!candidate.empty() && IsBlank(candidate.back()))
            candidate.remove_suffix(1);
        // Trailing blanks cause one more turn that yields the same name after trimming; comparing
        // with the last candidate drops it.
        if (!candidate.empty() && (candidates.empty() || candidates.back() != candidate))
            candidates.emplace_back(candidate);
    }
    return candidates;
}

}  // namespace tovex::platform
