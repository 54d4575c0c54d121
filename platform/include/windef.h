// Basic Windows types, on the 64-bit Windows data model (LLP64): LONG, DWORD, UINT and BOOL
// are 32 bits; handles and the *_PTR types are pointer-sized. WCHAR is UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>

// Calling conventions and packing mean nothing here.
#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV
#define __stdcall
#define __cdecl

// Entry points exported by the stand-in library.
#define TOVEX_PLATFORM_API extern "C" __attribute__((visibility("default")))
// This macro and the three below it expand to the same thing, so the choice between them has no
// effect here. C linkage gives the function its plain, unmangled name, which also means that two
// functions declared this way cannot overload one name.
#define WINBASEAPI TOVEX_PLATFORM_API
#define WINADVAPI TOVEX_PLATFORM_API
#define WINUSERAPI TOVEX_PLATFORM_API
#define SHSTDAPI TOVEX_PLATFORM_API
#define WINAPI_EXPORT extern "C" __attribute__((visibility("default")))

typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
// An integer, not a C++ bool: any nonzero value counts as true, so test against FALSE or zero
// rather than comparing with TRUE.
typedef std::int32_t BOOL;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef std::uint8_t BYTE;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef BYTE BOOLEAN;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef UCHAR* PUCHAR;
typedef std::int16_t SHORT;
typedef std::uint16_t USHORT;
typedef std::uint16_t WORD;
typedef WORD* PWORD;
typedef WORD* LPWORD;
// char16_t keeps UTF-16 units at 16 bits even where the host's wchar_t has 32. Literals are
// therefore written u"..." because L"..." has another type.
typedef char16_t WCHAR;
typedef std::int32_t INT;
typedef std::uint32_t UINT;
typedef UINT* PUINT;
typedef std::int32_t LONG;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef std::uint32_t ULONG;
typedef ULONG* PULONG;
typedef std::uint32_t DWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
// A colour: red in the low byte, then green, then blue.
typedef DWORD COLORREF;
typedef std::int64_t LONGLONG;
typedef std::uint64_t ULONGLONG;
typedef std::uint64_t DWORD64;
typedef std::int64_t LONG64;
typedef std::uint64_t ULONG64;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t ULONG_PTR;
// Pointer-sized despite the DWORD in its name, so storing one in a DWORD cuts off the upper half.
typedef ULONG_PTR DWORD_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef LONG_PTR SSIZE_T;
typedef SIZE_T* PSIZE_T;
typedef float FLOAT;

typedef CHAR* LPSTR;
typedef CHAR* PSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* PCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Signed, so a failure code, which has its top bit set, is negative: 0x80070005 reads as
// -2147024891.
typedef LONG HRESULT;
typedef WORD ATOM;

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// Gives each handle kind its own struct pointer type, so the compiler rejects an HDC where an HWND
// is expected. The last line has no semicolon; the use supplies it.
#define TOVEX_DECLARE_HANDLE(name) \
    struct name##__ {              \
        int unused;                \
    };                             \
    typedef struct name##__* name
TOVEX_DECLARE_HANDLE(HWND);
TOVEX_DECLARE_HANDLE(HINSTANCE);
TOVEX_DECLARE_HANDLE(HKEY);
TOVEX_DECLARE_HANDLE(HMENU);
TOVEX_DECLARE_HANDLE(HICON);
TOVEX_DECLARE_HANDLE(HDC);
TOVEX_DECLARE_HANDLE(HBRUSH);
TOVEX_DECLARE_HANDLE(HRSRC);
TOVEX_DECLARE_HANDLE(HBITMAP);
TOVEX_DECLARE_HANDLE(HFONT);
TOVEX_DECLARE_HANDLE(HPEN);
// Any drawing object: a bitmap or font handle converts to it.
typedef void* HGDIOBJ;
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HKEY* PHKEY;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
// The empty parentheses mean "no arguments" in C++, so a caller must cast to the function's real
// type before calling it with any.
typedef int (*FARPROC)();

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

#define MAKEWORD(a, b) \
    static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8))
// The high half is widened to DWORD before the shift so that no bit lands in a signed int's sign.
// MAKELONG(0x5678, 0x1234) is 0x12345678, and a high half of 0x8000 or more gives a negative LONG.
#define MAKELONG(a, b) \
    static_cast<LONG>(static_cast<WORD>(a) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16))
// The static_cast takes integers, not pointers. A negative LONG is sign-extended first and then
// masked: -2 gives 0xFFFE here and 0xFFFF from HIWORD.
#define LOWORD(l) static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff)
#define HIWORD(l) static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff)
#define LOBYTE(w) static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff)
#define HIBYTE(w) static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff)

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
