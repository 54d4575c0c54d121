// One entry of the per-page list of pre-made pages: the page request record (22 words; words 0
// and 1 are the front and back page the scan side attached, owned by the entry) and the tags of
// the wrappers that use the entry.
#pragma once

#include <windows.h>

#include <array>

#include "imaging/params/TaggedListC.h"

class CImageInfo;

// The page request record: word 0 the front page, word 1 the back page (pointer-sized), then
// words 2 to 21 describing the wanted page (-1 = not requested): 2 bits per sample, 3 samples
// per pixel, 5 and 6 X and Y resolution, 8 brightness, 9 contrast, 18 the punch-hole
// request word.
struct FilterPageRequest {
    CImageInfo* pPage = nullptr;
    CImageInfo* pPageBack = nullptr;
    std::array<LONG, 20> lWords{};  // words 2 to 21

    // The words the driver reads by name.
    static constexpr int BitsWord = 2;
    static constexpr int SamplesWord = 3;
    static constexpr int XResolutionWord = 5;
    static constexpr int YResolutionWord = 6;
    static constexpr int DitherWord = 7;
    static constexpr int BrightnessWord = 8;
    static constexpr int ContrastWord = 9;
    static constexpr int DropOutColorWord = 19;
    static constexpr int DropOutRgbWord = 20;
    static constexpr int DropOutRangeWord = 21;

    LONG& Word(int index) { return lWords[static_cast<size_t>(index - 2)]; }
    LONG Word(int index) const { return lWords[static_cast<size_t>(index - 2)]; }
    bool operator==(const FilterPageRequest&) const = default;
};

class KeyedIntListC {
public:
    KeyedIntListC() = default;
    // Deletes the front page, then the back page, then the tag list.
    ~KeyedIntListC();
    KeyedIntListC(const KeyedIntListC&) = delete;
    KeyedIntListC& operator=(const KeyedIntListC&) = delete;

    void SetKey(const FilterPageRequest& record) { m_Param = record; }
    const FilterPageRequest& GetKey() const { return m_Param; }
    // Equality of all 22 words, the page words included.
    bool KeyEquals(const FilterPageRequest& record) const { return m_Param == record; }
    // Appends the tag; throws -4500 when no node can be allocated.
    void Add(LONG tag) { m_Tags.AddTail(tag); }
    LONG GetCount() const { return m_Tags.GetCount(); }
    const TaggedListC<LONG>& GetList() const { return m_Tags; }
    bool Contains(LONG tag) const;
    // Unlinks the first node holding the tag; whether there was one.
    bool Remove(LONG tag);
    CImageInfo* GetPage(int side) const { return side == 0 ? m_Param.pPage : m_Param.pPageBack; }
    // Each page that is not null replaces (and deletes) the old page of its side.
    void SetPages(CImageInfo* front, CImageInfo* back);
    void DeletePages(bool front, bool back);

    FilterPageRequest m_Param;

private:
    TaggedListC<LONG> m_Tags;
};
