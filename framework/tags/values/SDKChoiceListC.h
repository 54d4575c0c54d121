// The explicit list choices: the tag accepts exactly the listed values. The creator passes its
// own array, which must outlive the choice; once the application's modifications are applied,
// the choice holds its surviving values itself. A list is never left empty by the
// modifications, and a default that did not survive gives way to the first survivor.
#pragma once

#include <vector>

#include "tags/values/CNodeListManager.h"
#include "tags/values/SDKAsciiChoiceItemC.h"
#include "tags/values/SDKChoiceBaseC.h"

template <class T>
class SDKChoiceListC : public SDKChoiceBaseC {
public:
    LONG GetCount() override { return m_lCount; }
    LONG GetFlags() override { return SDKChoiceFlagList; }
    // The elements in list order.
    const T* GetArray() const { return m_pElements; }

protected:
    // A negative count, or elements missing for a positive one, is a fault of the creating tag.
    SDKChoiceListC(LONG count, const T* elements, const T& defaultValue)
        : m_lCount(count), m_pElements(elements), m_Default(defaultValue) {
        if (count < 0 || (count > 0 && elements == nullptr)) {
            throw PIX_ERR_SOFTWARE;
        }
    }
    SDKChoiceListC(std::vector<T>&& values, const T& defaultValue)
        : m_lCount(0), m_pElements(nullptr), m_Default(defaultValue) {
        KeepOnly(std::move(values));
    }

    const T& ElementAt(LONG index) const { return m_pElements[ResolveIndex(index, m_lCount)]; }
    // From now on the choice offers these values, which it owns.
    void KeepOnly(std::vector<T>&& values) {
        m_Owned = std::move(values);
        m_pElements = m_Owned.data();
        m_lCount = static_cast<LONG>(m_Owned.size());
    }

    LONG m_lCount;
    const T* m_pElements;
    T m_Default;
    std::vector<T> m_Owned;
};

class SDKChoiceListLongC : public SDKChoiceListC<SDKLongC> {
public:
    SDKChoiceListLongC(LONG count, const SDKLongC* elements, SDKLongC defaultValue,
                       CNodeListManager<SDKRatC>* modifications);
    // A list that owns its values from the start (values worked out for this one choice); an
    // empty list is a fault of the creating tag.
    SDKChoiceListLongC(std::vector<SDKLongC>&& values, SDKLongC defaultValue,
                       CNodeListManager<SDKRatC>* modifications);
    SDKLongC GetLong(LONG index) override;
    SDKLongC GetLongDefault(LONG index) override;
    // Long values are looked up in the modification lists as value/1.
    void FigureOutChoices(CBaseChoiceManager* modifications) override;
};

class SDKChoiceListRatC : public SDKChoiceListC<SDKRatC> {
public:
    SDKChoiceListRatC(LONG count, const SDKRatC* elements, const SDKRatC& defaultValue,
                      CNodeListManager<SDKRatC>* modifications);
    // A list that owns its values from the start (a range turned into a list).
    SDKChoiceListRatC(std::vector<SDKRatC>&& values, const SDKRatC& defaultValue);
    SDKRatC GetRational(LONG index) override;
    SDKRatC GetRationalDefault(LONG index) override;
    void FigureOutChoices(CBaseChoiceManager* modifications) override;
};

class SDKChoiceListAsciiC : public SDKChoiceListC<SDKAsciiChoiceItemC> {
public:
    SDKChoiceListAsciiC(LONG count, const SDKAsciiChoiceItemC* elements,
                        const SDKAsciiChoiceItemC& defaultItem,
                        CNodeListManager<SDKAsciiChoiceItemC>* modifications);
    // A list that owns its items from the start (items worked out for this one choice).
    SDKChoiceListAsciiC(std::vector<SDKAsciiChoiceItemC>&& items,
                        const SDKAsciiChoiceItemC& defaultItem,
                        CNodeListManager<SDKAsciiChoiceItemC>* modifications);
    // An item without text reads as the empty text.
    const char* GetAscii(LONG index) override;
    WORD GetAsciiLen(LONG index) override;
    const char* GetAsciiDefault() override;
    LONG GetDefaultCount() override;
    // Texts compare byte for byte; no match answers 0 (and 0 as the extra).
    LONG FindAscii(const char* text, LONG* extra) override;
    // Items are looked up in the modification lists by their text alone.
    void FigureOutChoices(CBaseChoiceManager* modifications) override;
    const SDKAsciiChoiceItemC* GetItem(LONG index);

private:
    // The default item's text, or the first survivor's once the default has not survived.
    const char* m_pDefaultText;
};
