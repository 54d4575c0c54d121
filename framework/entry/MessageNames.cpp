// The message-name table of the debug log.
#include "entry/MessageNames.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Turns a driver message number into text for the log by searching a fixed table, and falls back
// to printing the number in hexadecimal when the table has no entry. The whole 16-bit value is
// compared, so 0x1103 does not find the entry for 0x103. A found name is a string literal that
// stays valid for the whole run, while a fallback text is overwritten by the same thread's next
// fallback.
struct MessageName {
    WORD message;
    const char* name;
};

// The entries are not in numeric order: 0x210 stands before 0x103, and 0x104 follows 0x668. Lookup
// therefore must not assume sorting, and if a number were entered twice the earlier entry would
// win.
constexpr MessageName MessageNames[] = {
    {0x210, "PIX_DRV_SET_HERROR"},
    {0x103, "PIX_DRV_LOADED"},
    {0x200, "PIX_DRV_SET_ERROR"},
    {0x110, "PIX_DRV_SETNEXT"},
    {0x120, "PIX_DRV_SET_DIALOG"},
    {0x122, "PIX_DRV_CONFIGURE"},
    {0x123, "PIX_DRV_SET_MORE"},
    {0x130, "PIX_DRV_SWAP_WINDOWS"},
    {0x220, "PIX_DRV_GET_STRING"},
    {0x225, "PIX_DRV_GET_EXTENDED_ERROR_LENGTH"},
    {0x226, "PIX_DRV_GET_EXTENDED_ERROR"},
    {0x310, "PIX_TAG_GET_LONG"},
    {0x311, "PIX_TAG_GET_RATIONAL"},
    {0x312, "PIX_TAG_GET_ASCII"},
    {0x314, "PIX_TAG_GET_LENGTH"},
    {0x320, "PIX_TAG_SET_ASCII"},
    {0x321, "PIX_TAG_SET_LONG"},
    {0x322, "PIX_TAG_SET_RATIONAL"},
    {0x323, "PIX_TAG_SET_LENGTH"},
    {0x330, "PIX_TAG_GET_LONG_DEF"},
    {0x331, "PIX_TAG_GET_RATIONAL_DEF"},
    {0x332, "PIX_TAG_GET_ASCII_DEF"},
    {0x333, "PIX_TAG_GET_LENGTH_DEF"},
    {0x340, "PIX_TAG_SET_DEFAULT"},
    {0x341, "PIX_TAG_GET_FLAGS"},
    {0x342, "PIX_TAG_GET_TYPE"},
    {0x343, "PIX_TAG_SAVE_VALUE"},
    {0x344, "PIX_TAG_FLUSH_VALUE"},
    {0x345, "PIX_TAG_RESTORE_VALUE"},
    {0x346, "PIX_TAG_SAVE_FILE"},
    {0x347, "PIX_TAG_RESTORE_FILE"},
    {0x348, "PIX_TAG_SAVE_FILEEX"},
    {0x349, "PIX_TAG_RESTORE_FILEEX"},
    {0x410, "PIX_CHOICE_GET_COUNT"},
    {0x411, "PIX_CHOICE_GET_LONG"},
    {0x412, "PIX_CHOICE_GET_RATIONAL"},
    {0x413, "PIX_CHOICE_GET_ASCII"},
    {0x414, "PIX_CHOICE_GET_ASCII_LEN"},
    {0x415, "PIX_CHOICE_GET_FLAGS"},
    {0x425, "PIX_CHOICE_MODIFY_RATIONAL"},
    {0x499, "PIX_DRV_EXTRADRIVER"},
    {0x500, "PIX_DRV_EXTRASTACK"},
    {0x501, "PIX_DRV_EXTRAPAGE"},
    {0x502, "PIX_DRV_EXTRAZONE"},
    {0x510, "PIX_DRV_NDRIVER"},
    {0x511, "PIX_DRV_NSTACK"},
    {0x512, "PIX_DRV_NPAGE"},
    {0x513, "PIX_DRV_NZONE"},
    {0x520, "PIX_DRV_SDRIVER"},
    {0x521, "PIX_DRV_SSTACK"},
    {0x522, "PIX_DRV_SPAGE"},
    {0x523, "PIX_DRV_SZONE"},
    {0x530, "PIX_DRV_EDRIVER"},
    {0x531, "PIX_DRV_ESTACK"},
    {0x532, "PIX_DRV_EPAGE"},
    {0x533, "PIX_DRV_EZONE"},
    {0x534, "PIX_DRV_NEXTPAGE"},
    {0x540, "PIX_DRV_GET_TYPE"},
    {0x600, "PIX_DRV_NDATA"},
    {0x601, "PIX_DRV_SDATA"},
    {0x602, "PIX_DRV_DATA"},
    {0x603, "PIX_DRV_FORWARD"},
    {0x604, "PIX_DRV_STACK"},
    {0x605, "PIX_DRV_STRIP"},
    {0x606, "PIX_DRV_SCANAHEADCLEAR"},
    {0x607, "PIX_DRV_SENDGAMMA"},
    {0x608, "PIX_DRV_SENDDITHER"},
    {0x609, "PIX_DRV_READGAMMAFILE"},
    {0x60A, "PIX_DRV_READDITHERFILE"},
    {0x60B, "PIX_DRV_GETREGIONS"},
    {0x668, "PIX_DRV_NETWORK_RESPOND"},
    {0x104, "PIX_DRV_PERMS"},
    {0x669, "PIX_DRV_NETWORK_OPEN"},
    {0x66B, "PIX_DRV_NETWORK_OPENDIALOG"},
    {0x420, "PIX_CHOICE_SET_LONG"},
    {0x421, "PIX_CHOICE_SET_RATIONAL"},
    {0x422, "PIX_CHOICE_SET_ASCII"},
    {0x423, "PIX_CHOICE_SET_NEXT"},
    {0x424, "PIX_CHOICE_MODIFY_LONG"},
    {0x426, "PIX_CHOICE_MODIFY_ASCII"},
};
// Stops the build when an entry is added or dropped without changing this count. It does not
// notice duplicate or mistyped numbers.
static_assert(std::size(MessageNames) == 80);

}  // namespace

// Callers must not free or modify the result. If one log statement calls this twice for two
// unnamed numbers, both pointers refer to the same buffer and show the same text, so copy the
// first result before the second call.
const char* IsisMessageName(WORD message) {
    // A linear search is needed because the table is unsorted; a binary search would miss entries.
    const auto found =
        std::find_if(std::begin(MessageNames), std::end(MessageNames),
                     [message](const MessageName& entry) { return entry.message == message; });
    if (found != std::end(MessageNames)) {
        return found->name;
    }
    // One buffer per thread: the scan and filter threads log messages too.
    thread_local char number[8];
    // A WORD needs at most four digits plus the terminator, so five of the eight bytes suffice.
    // For example, 0x66A has no entry and gives "066a".
    std::snprintf(number, sizeof number, "%04x", message);
    return number;
}
