// Debugger output: nobody sees it unless TOVEX_DEBUG_OUTPUT is 1; then the text reaches the
// standard error stream with every line marked "[debugger] ", its own line breaks kept, a text
// that does not end its line continued by the next, ANSI text as UTF-8, and nothing for no text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "windows.h"

namespace {

// TOVEX_DEBUG_OUTPUT for a scope (null: unset), and the earlier value back afterwards.
class DebugOutputVariable {
public:
    explicit DebugOutputVariable(const char* value) {
        if (const char* earlier = std::getenv("TOVEX_DEBUG_OUTPUT"))
            earlier_ = earlier;
        Set(value);
    }
    ~DebugOutputVariable() { Set(earlier_ ? earlier_->c_str() : nullptr); }

private:
    static void Set(const char* value) {
        if (value != nullptr)
            setenv("TOVEX_DEBUG_OUTPUT", value, 1);
        else
            unsetenv("TOVEX_DEBUG_OUTPUT");
    }
    std::optional<std::string> earlier_;
};

std::string Written(const std::vector<const char*>& texts) {
    testing::internal::CaptureStderr();
    for (const char* text : texts)
        OutputDebugStringA(text);
    return testing::internal::GetCapturedStderr();
}

TEST(DebuggerOutput, NobodySeesItUnlessTheVariableAsks) {
    for (const char* value : {static_cast<const char*>(nullptr), "0", "", "yes"}) {
        DebugOutputVariable variable(value);
        EXPECT_EQ(Written({"nobody sees this\n"}), "") << (value != nullptr ? value : "unset");
    }
    DebugOutputVariable variable("1");
    EXPECT_EQ(Written({"seen\n"}), "[debugger] seen\n");
}

TEST(DebuggerOutput, EveryLineIsMarkedAsTheDebuggers) {
    DebugOutputVariable variable("1");
    // Each case ends its last line, so that the next one starts a line.
    const struct {
        std::vector<const char*> texts;
        const char* expected;
    } cases[] = {
        {{"retry CBuffer::AllocateMemory\r\n"}, "[debugger] retry CBuffer::AllocateMemory\r\n"},
        {{"   0.001 t1c  SCSI_CMD  ", "to the debugger\r\n"},
         "[debugger]    0.001 t1c  SCSI_CMD  to the debugger\r\n"},
        {{"first\nsecond\r\nthird", "\n"},
         "[debugger] first\n[debugger] second\r\n[debugger] third\n"},
        {{"\n", "\n"}, "[debugger] \n[debugger] \n"},
        {{"caf\xE9 \x80\n"}, "[debugger] caf\xC3\xA9 \xE2\x82\xAC\n"},  // Windows-1252 as UTF-8
        {{"", nullptr, "after nothing\n"}, "[debugger] after nothing\n"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Written(test.texts), test.expected) << test.texts.front();
}

}  // namespace
