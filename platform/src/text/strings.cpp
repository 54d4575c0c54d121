// ANSI string helpers: comparing, measuring, copying and case conversion.
#include <cstring>
#include <string>

#include "base/TextCopy.h"
#include "text/AnsiCodePage.h"
#include "winbase.h"

using namespace tovex::platform;

namespace {

unsigned char Upper(char c) {
    return AnsiCodePage::UpperCaseByte(static_cast<unsigned char>(c));
}

unsigned char Lower(char c) {
    return AnsiCodePage::LowerCaseByte(static_cast<unsigned char>(c));
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

// No text sorts before any text; two missing texts are equal.
bool CompareMissing(LPCSTR left, LPCSTR right, int& result) {
    if (left != nullptr && right != nullptr)
        return false;
    result = left == right ? 0 : (left == nullptr ? -1 : 1);
    return true;
}

// Windows compares texts in its word sort: the hyphen and the apostrophe count only where the
// texts are otherwise equal (so "coop" and "co-op" stay together), other punctuation comes
// before digits and digits before letters.
bool IsWordSortSpecial(char c) {
    return c == '-' || c == '\'';
}

// The text without the characters the word sort weighs last.
std::string WithoutSpecials(LPCSTR text) {
    std::string kept;
    for (; *text != '\0'; ++text) {
        if (!IsWordSortSpecial(*text))
            kept += *text;
    }
    return kept;
}

// The first-level weight of a character: its group, then its upper-case byte.
int PrimaryWeight(char c) {
    const unsigned char upper = Upper(c);
    const int group = upper >= 0x80                    ? 3
                      : (upper >= 'A' && upper <= 'Z') ? 2
                      : (upper >= '0' && upper <= '9') ? 1
                                                       : 0;
    return group << 8 | upper;
}

int ComparePrimary(const std::string& left, const std::string& right) {
    for (size_t i = 0;; ++i) {
        if (i == left.size() || i == right.size())
            return Sign(static_cast<int>(left.size()) - static_cast<int>(right.size()));
        const int difference = PrimaryWeight(left[i]) - PrimaryWeight(right[i]);
        if (difference != 0)
            return Sign(difference);
    }
}

// Texts equal but for hyphens and apostrophes: the one with more of them comes later.
int CompareSpecials(LPCSTR left, LPCSTR right, bool ignoringCase) {
    const auto count = [](LPCSTR text) {
        int specials = 0;
        for (; *text != '\0'; ++text)
            specials += IsWordSortSpecial(*text) ? 1 : 0;
        return specials;
    };
    const int difference = count(left) - count(right);
    if (difference != 0)
        return Sign(difference);
    for (size_t i = 0;; ++i) {
        const int byteDifference = ignoringCase ? Upper(left[i]) - Upper(right[i])
                                                : static_cast<unsigned char>(left[i]) -
                                                      static_cast<unsigned char>(right[i]);
        if (byteDifference != 0 || left[i] == '\0')
            return Sign(byteDifference);
    }
}

// Where two texts that are equal but for case first differ, the small letter comes first.
int CompareCase(LPCSTR left, LPCSTR right) {
    for (size_t i = 0; left[i] != '\0'; ++i) {
        if (left[i] != right[i])
            return Lower(left[i]) == static_cast<unsigned char>(left[i]) ? -1 : 1;
    }
    return 0;
}

bool IsSingleCharacter(LPSTR text) {
    // A "pointer" below 64 KiB carries a character, not an address.
    return (reinterpret_cast<UINT_PTR>(text) >> 16) == 0;
}

template <class Convert>
LPSTR ConvertCase(LPSTR text, Convert convert) {
    if (IsSingleCharacter(text)) {
        const auto character = static_cast<char>(reinterpret_cast<UINT_PTR>(text) & 0xFF);
        return reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(convert(character)));
    }
    for (char* c = text; *c != '\0'; ++c)
        *c = static_cast<char>(convert(*c));
    return text;
}

}  // namespace

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
    int result = 0;
    if (CompareMissing(lpString1, lpString2, result))
        return result;
    const std::string left = WithoutSpecials(lpString1);
    const std::string right = WithoutSpecials(lpString2);
    result = ComparePrimary(left, right);
    if (result == 0)
        result = CompareCase(left.c_str(), right.c_str());
    return result != 0 ? result : CompareSpecials(lpString1, lpString2, false);
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
    int result = 0;
    if (CompareMissing(lpString1, lpString2, result))
        return result;
    result = ComparePrimary(WithoutSpecials(lpString1), WithoutSpecials(lpString2));
    return result != 0 ? result : CompareSpecials(lpString1, lpString2, true);
}

int WINAPI lstrlenA(LPCSTR lpString) {
    return lpString != nullptr ? static_cast<int>(std::strlen(lpString)) : 0;
}

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    if (lpString1 == nullptr || lpString2 == nullptr)
        return nullptr;
    return std::strcpy(lpString1, lpString2);
}

LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (lpString1 == nullptr)
        return nullptr;
    if (iMaxLength > 0)
        tovex::base::CopyText(lpString1, static_cast<size_t>(iMaxLength), lpString2);
    return lpString1;
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
    if (lpString1 == nullptr || lpString2 == nullptr)
        return nullptr;
    return std::strcat(lpString1, lpString2);
}

LPSTR WINAPI CharNextA(LPCSTR lpsz) {
    // The ANSI code page has one byte per character.
    if (lpsz == nullptr)
        return nullptr;
    return const_cast<LPSTR>(*lpsz != '\0' ? lpsz + 1 : lpsz);
}

LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
    if (lpszStart == nullptr || lpszCurrent == nullptr || lpszCurrent <= lpszStart)
        return const_cast<LPSTR>(lpszStart);
    return const_cast<LPSTR>(lpszCurrent - 1);
}

LPSTR WINAPI CharUpperA(LPSTR lpsz) {
    return ConvertCase(lpsz, Upper);
}

LPSTR WINAPI CharLowerA(LPSTR lpsz) {
    return ConvertCase(lpsz, Lower);
}
