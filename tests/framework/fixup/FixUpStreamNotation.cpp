// The fix-up layer tests' stream notation.
#include "fixup/FixUpStreamNotation.h"

#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"

// Turns short texts into message objects and back, so that streams can be written and compared as
// strings. The first letter picks the kind when making, and GetType picks the letter when
// describing; data goes through the callback each caller supplies. Messages made here come from
// new and are handed over as raw pointers.
SDKMsgC* MakeStreamMessage(const std::string& text,
                           const std::function<SDKMsgC*(const std::string&)>& makeData) {
    // Empty text reaches makeData too. Data texts must not begin with S, D, E, T, X or N, which
    // are matched first.
    switch (text.empty() ? '\0' : text[0]) {
        case 'S':
            return new SDKMsgWindowStartC(1);
        case 'D':
            return new SDKMsgWindowDoneC();
        case 'E':
            return new SDKMsgErrorC(std::stol(text.substr(1)));
        case 'T': {
            const auto equals = text.find('=');
            // For "T256=8" the equals sign is at 4, so the tag is the 3 characters from 1.
            return new SDKMsgTagLongC(static_cast<DWORD>(std::stoul(text.substr(1, equals - 1))),
                                      std::stol(text.substr(equals + 1)));
        }
        case 'X':
            return new SDKMsgScanDoneC();
        case 'N':
            return new SDKMsgNextPageC();
        default:
            return makeData(text);
    }
}

std::string DescribeStreamMessage(
    SDKMsgC& message, const std::function<std::string(SDKMsgDataBaseC&)>& describeData) {
    switch (message.GetType()) {
        // The number given to a window start is not written back.
        case SDK_MSG_WINDOW_START:
            return "S";
        case SDK_MSG_WINDOW_DONE:
            return "D";
        case SDK_MSG_ERROR:
            return "E" + std::to_string(static_cast<const SDKMsgErrorC&>(message).GetCode());
        case SDK_MSG_TAG_LONG: {
            const auto& tag = static_cast<const SDKMsgTagLongC&>(message);
            return "T" + std::to_string(tag.GetTag()) + "=" + std::to_string(tag.GetValue());
        }
        case SDK_MSG_SCAN_DONE:
            return "X";
        case SDK_MSG_NEXTPAGE:
            return "N";
        case SDK_MSG_DATA:
            return describeData(static_cast<SDKMsgDataBaseC&>(message));
        default:
            return "?";
    }
}
