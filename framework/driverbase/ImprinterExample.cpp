// The imprinter's example text, as the settings dialog shows it: every code of the imprinter
// text ("#" or "%...%") that the token tag takes as one of its tokens is replaced by the
// expansion tag's text, the counter codes with the running number in the counter tag. The
// example leaves no trace: the token tag's text, the example flag and the counter are put back
// on every way out.
//
// The work text holds at most 8,191 characters and a code at most 1,023: an expansion that does
// not fit is cut at the end of the work text, a longer code is cut (and then is no token). The
// number of expansions is bounded too, so that an expansion that brings its own code back (a
// separator text holding a token) cannot loop for ever.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "debuglog/SDKDebugLogC.h"
#include "driverbase/SDKDriverBaseC.h"
#include "tags/SDKTagBaseC.h"

namespace {

// More expansions than the work text has characters can only be a code that comes back.
constexpr std::size_t LargestExpansionCount = SDKDriverBaseC::ImprinterTextSize;

// Copies at most `size` - 1 characters of `text` and the terminator.
void CopyBounded(char* destination, const char* text, std::size_t size) {
    const std::size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(destination, text, length);
    destination[length] = '\0';
}

// Puts the token tag's text, the example flag and the counter back however the example ends.
class ExampleRestorer {
public:
    ExampleRestorer(SDKTagBaseC& token, SDKTagBaseC* counter, bool& exampleFlag)
        : m_Token(token),
          m_SavedToken(token.GetAscii() != nullptr ? token.GetAscii() : ""),
          m_pCounter(counter),
          m_lSavedCounter(counter != nullptr ? counter->GetLong(0) : 0),
          m_ExampleFlag(exampleFlag),
          m_bSavedFlag(exampleFlag) {
        m_ExampleFlag = true;
    }
    ExampleRestorer(const ExampleRestorer&) = delete;
    ExampleRestorer& operator=(const ExampleRestorer&) = delete;
    ~ExampleRestorer() {
        try {
            m_Token.SetAscii(m_SavedToken.c_str());
            if (m_pCounter != nullptr) {
                m_pCounter->SetLong(0, m_lSavedCounter);
            }
        } catch (...) {
            SDKDebugPrintDefault("GetImprinterExampleString: a tag could not be put back");
        }
        m_ExampleFlag = m_bSavedFlag;
    }

private:
    SDKTagBaseC& m_Token;
    std::string m_SavedToken;
    SDKTagBaseC* m_pCounter;
    LONG m_lSavedCounter;
    bool& m_ExampleFlag;
    bool m_bSavedFlag;
};

}  // namespace

void SDKDriverBaseC::GetImprinterExampleString(char* text) {
    SDKDebugPrintDefault("GetImprinterExampleString enter.");
    if (text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    text[0] = '\0';
    SDKTagBaseC* imprinterText = NamedTag(SDKNamedTag::Tag1411);
    SDKTagBaseC* token = NamedTag(SDKNamedTag::Tag5878);
    SDKTagBaseC* expansion = NamedTag(SDKNamedTag::Tag5879);
    if (imprinterText == nullptr || token == nullptr || expansion == nullptr) {
        SDKDebugPrintDefault("GetImprinterExampleString exit A.");
        return;
    }
    std::vector<char> work(ImprinterTextSize, '\0');
    const char* source = imprinterText->GetAscii();
    CopyBounded(work.data(), source != nullptr ? source : "", work.size());
    SDKTagBaseC* counter = NamedTag(SDKNamedTag::Tag5874);
    {
        ExampleRestorer restorer(*token, counter, m_Dialog.m_bExampleFlag);
        char code[ImprinterCodeSize] = "";
        LONG counterNumber = 0;
        std::size_t expansions = 0;
        const char* position = work.data();
        while ((position = GetNextCode(position, code)) != nullptr &&
               expansions < LargestExpansionCount) {
            token->SetAscii(code);
            const char* accepted = token->GetAscii();
            if (accepted != nullptr && std::strcmp(accepted, code) == 0) {
                if (code[1] == 'C' && counter != nullptr) {
                    counter->SetLong(0, counterNumber++);
                }
                const char* value = expansion->GetAscii();
                ReplaceCode(work.data(), code, value != nullptr ? value : "");
                ++expansions;
                position = work.data();
            } else if (position > work.data()) {
                // The closing character of a rejected code may open the next one.
                --position;
            }
        }
    }
    CopyBounded(text, work.data(), ImprinterTextSize);
    SDKDebugPrintDefault("GetImprinterExampleString exit B, buf=%s", text);
}

const char* SDKDriverBaseC::GetNextCode(const char* position, char* code) {
    if (position == nullptr) {
        SDKDebugPrintDefault("GetNextCode Enter, str = (null)\n");
        SDKDebugPrintDefault("GetNextCode exit A, return 0.");
        return nullptr;
    }
    SDKDebugPrintDefault("GetNextCode Enter, str = %s\n", position);
    const char* percent = std::strchr(position, '%');
    const char* hash = std::strchr(position, '#');
    if (hash != nullptr && (percent == nullptr || hash < percent)) {
        CopyBounded(code, "#", ImprinterCodeSize);
        SDKDebugPrintDefault(
            percent != nullptr ? "GetNextCode exit B: code = %s" : "GetNextCode exit C: code = %s",
            code);
        return hash + 1;
    }
    if (percent == nullptr) {
        SDKDebugPrintDefault("GetNextCode exit D, return 0.");
        return nullptr;
    }
    const char* closing = std::strchr(percent + 1, '%');
    if (closing == nullptr) {
        SDKDebugPrintDefault("GetNextCode exit E, return 0.");
        return nullptr;
    }
    // The code with both of its "%"; a longer one than the code buffer is cut.
    const auto length = std::min(static_cast<std::size_t>(closing - percent + 1),
                                 std::size_t{ImprinterCodeSize - 1});
    std::memcpy(code, percent, length);
    code[length] = '\0';
    SDKDebugPrintDefault("GetNextCode exit F: code = %s", code);
    return closing + 1;
}

LONG SDKDriverBaseC::ReplaceCode(char* text, const char* code, const char* value) {
    if (text == nullptr || code == nullptr || value == nullptr || code[0] == '\0') {
        return 0;
    }
    char* found = std::strstr(text, code);
    if (found == nullptr) {
        return 0;
    }
    const std::size_t valueLength = std::strlen(value);
    // The rest of the text behind the code moves behind the value; what would pass the end of
    // the work text is cut.
    const std::string rest(found + std::strlen(code));
    const auto at = static_cast<std::size_t>(found - text);
    if (at >= ImprinterTextSize - 1) {
        return 0;  // not a work text
    }
    const std::size_t room = ImprinterTextSize - 1 - at;
    const std::size_t kept = std::min(valueLength, room);
    std::memmove(found, value, kept);
    const std::size_t restKept = std::min(rest.size(), room - kept);
    std::memcpy(found + kept, rest.data(), restKept);
    found[kept + restKept] = '\0';
    return static_cast<LONG>(valueLength);
}
