// The message base, the kinds without a file of their own, and the type names of the logs.
#include "messages/SDKMsgC.h"

#include <new>

#include "IsisDefinitions.h"

namespace {

// Each name is the kind's line as the logs have always shown it, padding included.
constexpr const char* TypeNames[SDKMsgTypeCount] = {
    "SDK_MSG_WINDOW_START, // 0",         "SDK_MSG_WINDOW_DONE,  // 1",
    "SDK_MSG_TAG_LONG,     // 2",         "SDK_MSG_DATA,         // 3",
    "SDK_MSG_ERROR,        // 4",         "SDK_MSG_SCAN_DONE,    // 5",
    "SDK_MSG_TAG_ASCII,    // 6",         "SDK_MSG_TAG_RAT,      // 7",
    "SDK_MSG_BARDATAREADY, // 8",         "SDK_MSG_NEXTPAGE,     // 9",
    "SDK_MSG_ENDORSER_DATA_START, // 10", "SDK_MSG_ENDORSER_DATA_READY, // 11",
};

}  // namespace

const char* SDKMsgTypeName(LONG type) {
    if (type < 0 || type >= SDKMsgTypeCount) {
        return "unknown message type";
    }
    return TypeNames[type];
}

SDKMsgC* SDKMsgWindowStartC::Copy() const {
    return new (std::nothrow) SDKMsgWindowStartC(m_lValue);
}

SDKMsgErrorC::SDKMsgErrorC(LONG code, bool simulateNopage)
    : m_lCode(code), m_bSimulateNopage(simulateNopage) {
    if (code == PIX_ERR_NOPAGE) {
        m_dwTickCount = ::GetTickCount();
    }
}

SDKMsgC* SDKMsgErrorC::Copy() const {
    return new (std::nothrow) SDKMsgErrorC(m_lCode, m_bSimulateNopage);
}
