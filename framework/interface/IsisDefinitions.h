// The ISIS driver interface as the application sees it: message numbers, error codes, the
// 64-bit form of the entry point's parameters, and the packing of error results.
//
// The interface was born 32-bit. Here every value that can carry an address travels
// pointer-sized (LONG_PTR) from the application down; the 16-bit and 32-bit value rules of the
// messages stay: the tag id is the low 16 bits of parameter 1, the element, length or flag its
// next 16 bits, and results are 32-bit signed ISIS codes.
#pragma once

#include <windows.h>

#include "IsisErrorCodes.h"

// A driver instance as the application holds it: the address of its handle block.
typedef void* PIXHANDLE;

// A module's message function: the form of ZirAdar itself, and of every module of an ISIS chain.
typedef LONG (*PIXMSGFUNC)(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                           LONG_PTR parameter2);

// Driver messages (only the low 16 bits of a message number count).
enum : WORD {
    PIX_DRV_LOADED = 0x103,
    PIX_DRV_PERMS = 0x104,
    PIX_DRV_SETNEXT = 0x110,
    PIX_DRV_GETNEXT = 0x112,
    PIX_DRV_SET_DIALOG = 0x120,
    PIX_DRV_ABOUT_DIALOG = 0x121,
    PIX_DRV_CONFIGURE = 0x122,
    PIX_DRV_SET_MORE = 0x123,
    PIX_DRV_AREA_DIALOG = 0x124,
    PIX_DRV_EXTENDED_DIALOG = 0x125,
    PIX_DRV_SET_PAINT_CALLBACK = 0x126,
    PIX_DRV_WIA_DIALOG = 0x129,
    PIX_DRV_SWAP_WINDOWS = 0x130,
    PIX_DRV_SET_ERROR = 0x200,
    PIX_DRV_SET_HERROR = 0x210,
    PIX_DRV_GET_STRING = 0x220,
    PIX_DRV_GET_STRING_EXTRA = 0x221,
    PIX_DRV_GET_EXTENDED_ERROR_LENGTH = 0x225,
    PIX_DRV_GET_EXTENDED_ERROR = 0x226,
    PIX_TAG_GET_LONG = 0x310,
    PIX_TAG_GET_RATIONAL = 0x311,
    PIX_TAG_GET_ASCII = 0x312,
    PIX_TAG_GET_LENGTH = 0x314,
    PIX_TAG_GET_TWAIN_INFO = 0x315,
    PIX_TAG_SET_ASCII = 0x320,
    PIX_TAG_SET_LONG = 0x321,
    PIX_TAG_SET_RATIONAL = 0x322,
    PIX_TAG_SET_LENGTH = 0x323,
    PIX_TAG_GET_LONG_DEF = 0x330,
    PIX_TAG_GET_RATIONAL_DEF = 0x331,
    PIX_TAG_GET_ASCII_DEF = 0x332,
    PIX_TAG_GET_LENGTH_DEF = 0x333,
    PIX_TAG_SET_DEFAULT = 0x340,
    PIX_TAG_GET_FLAGS = 0x341,
    PIX_TAG_GET_TYPE = 0x342,
    PIX_TAG_SAVE_VALUE = 0x343,
    PIX_TAG_FLUSH_VALUE = 0x344,
    PIX_TAG_RESTORE_VALUE = 0x345,
    PIX_TAG_SAVE_FILE = 0x346,
    PIX_TAG_RESTORE_FILE = 0x347,
    PIX_TAG_SAVE_FILEEX = 0x348,
    PIX_TAG_RESTORE_FILEEX = 0x349,
    PIX_TAG_GET_AFFECT_COUNT = 0x362,
    PIX_TAG_GET_AFFECT = 0x363,
    PIX_CHOICE_GET_COUNT = 0x410,
    PIX_CHOICE_GET_LONG = 0x411,
    PIX_CHOICE_GET_RATIONAL = 0x412,
    PIX_CHOICE_GET_ASCII = 0x413,
    PIX_CHOICE_GET_ASCII_LEN = 0x414,
    PIX_CHOICE_GET_FLAGS = 0x415,
    PIX_CHOICE_SET_LONG = 0x420,
    PIX_CHOICE_SET_RATIONAL = 0x421,
    PIX_CHOICE_SET_ASCII = 0x422,
    PIX_CHOICE_SET_NEXT = 0x423,
    PIX_CHOICE_MODIFY_LONG = 0x424,
    PIX_CHOICE_MODIFY_RATIONAL = 0x425,
    PIX_CHOICE_MODIFY_ASCII = 0x426,
    PIX_DRV_EXTRADRIVER = 0x499,
    PIX_DRV_EXTRASTACK = 0x500,
    PIX_DRV_EXTRAPAGE = 0x501,
    PIX_DRV_EXTRAZONE = 0x502,
    PIX_DRV_NDRIVER = 0x510,
    PIX_DRV_NSTACK = 0x511,
    PIX_DRV_NPAGE = 0x512,
    PIX_DRV_NZONE = 0x513,
    PIX_DRV_SDRIVER = 0x520,
    PIX_DRV_SSTACK = 0x521,
    PIX_DRV_SPAGE = 0x522,
    PIX_DRV_SZONE = 0x523,
    PIX_DRV_EDRIVER = 0x530,
    PIX_DRV_ESTACK = 0x531,
    PIX_DRV_EPAGE = 0x532,
    PIX_DRV_EZONE = 0x533,
    PIX_DRV_NEXTPAGE = 0x534,
    PIX_DRV_GET_TYPE = 0x540,
    PIX_DRV_NDATA = 0x600,
    PIX_DRV_SDATA = 0x601,
    PIX_DRV_DATA = 0x602,
    PIX_DRV_FORWARD = 0x603,
    PIX_DRV_STACK = 0x604,
    PIX_DRV_STRIP = 0x605,
    PIX_DRV_SCANAHEADCLEAR = 0x606,
    PIX_DRV_SENDGAMMA = 0x607,
    PIX_DRV_SENDDITHER = 0x608,
    PIX_DRV_READGAMMAFILE = 0x609,
    PIX_DRV_READDITHERFILE = 0x60A,
    PIX_DRV_GETREGIONS = 0x60B,
    PIX_DRV_GET_COUNTER_TAGS = 0x656,
    PIX_DRV_SET_COUNTER_TAGS = 0x657,
    PIX_DRV_NETWORK_RESPOND = 0x668,
    PIX_DRV_NETWORK_OPEN = 0x669,
    PIX_DRV_ENDORSER_PRINT_STRING = 0x66A,
    PIX_DRV_NETWORK_OPENDIALOG = 0x66B,
    PIX_DRV_NETWORK_SHARE_SCANNER = 0x66C,
    PIX_DRV_NETWORK_STOP_SHARING = 0x66D,
    PIX_DRV_NETWORK_ADD_CONFIG = 0x66E,
    PIX_DRV_NETWORK_DELETE_CONFIG = 0x66F,
    PIX_DRV_PRESET_SAVE = 0x670,
    PIX_DRV_PRESET_DELETE = 0x671,
    PIX_DRV_PRESET_IMPORT = 0x672,
};

// Handle state in the handle block that lets only a few messages through.
constexpr DWORD PIX_HANDLE_STATE_RESTRICTED = 2;

// Tag messages: the tag id is the low half of parameter 1, the element index (signed), the
// caller's buffer length or the modification flag its high half. Only the low 32 bits of the
// pointer-sized parameter count for these.
inline WORD IsisTagOf(LONG_PTR parameter1) {
    return static_cast<WORD>(static_cast<ULONG_PTR>(parameter1) & 0xFFFFu);
}
inline WORD IsisHighHalfOf(LONG_PTR parameter1) {
    return static_cast<WORD>((static_cast<ULONG_PTR>(parameter1) >> 16) & 0xFFFFu);
}

// A 32-bit result whose high half is 0xFFFF is a plain ISIS code; any other negative value is a
// packed code with the ISIS code in the high half and an extended code in the low half.
inline bool IsPlainIsisCode(LONG code) {
    return (static_cast<DWORD>(code) & 0xFFFF0000u) == 0xFFFF0000u;
}
inline LONG PackIsisCode(LONG isisCode, WORD extendedCode) {
    return static_cast<LONG>((static_cast<DWORD>(isisCode) << 16) | extendedCode);
}
// The ISIS code of a plain or packed result, as a sign-extended 16-bit number.
inline LONG IsisCodeOf(LONG code) {
    const DWORD bits = static_cast<DWORD>(code);
    const WORD half =
        IsPlainIsisCode(code) ? static_cast<WORD>(bits & 0xFFFFu) : static_cast<WORD>(bits >> 16);
    return static_cast<SHORT>(half);
}
