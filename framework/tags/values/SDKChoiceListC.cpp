// The explicit list choices and how they apply a tag's choice modifications.
#include "tags/values/SDKChoiceListC.h"

#include <cstring>

#include "tags/values/ChoiceSurvivors.h"

namespace {

// The modification lists a choice was handed, of the element type it needs.
template <class V>
CNodeListManager<V>* ModificationListsOf(CBaseChoiceManager* modifications) {
    // Null means that the application changed nothing, and the callers then leave their list as it
    // is.
    if (modifications == nullptr) {
        return nullptr;
    }
    // The cast checks the element type at run time: a manager of text items handed to a number
    // list throws instead of being read as the wrong type.
    auto* lists = dynamic_cast<CNodeListManager<V>*>(modifications);
    if (lists == nullptr) {
        throw PIX_ERR_SOFTWARE;
    }
    return lists;
}

}  // namespace

// ---- Long list ----

SDKChoiceListLongC::SDKChoiceListLongC(LONG count, const SDKLongC* elements, SDKLongC defaultValue,
                                       CNodeListManager<SDKRatC>* modifications)
    : SDKChoiceListC(count, elements, defaultValue) {
    // Runs after the base constructor has set the elements and the default, which the filtering
    // reads. With null modifications the choice goes on pointing at the creator's array.
    FigureOutChoices(modifications);
}

SDKChoiceListLongC::SDKChoiceListLongC(std::vector<SDKLongC>&& values, SDKLongC defaultValue,
                                       CNodeListManager<SDKRatC>* modifications)
    : SDKChoiceListC(std::move(values), defaultValue) {
    // The base constructor has already moved the values into the choice, so emptiness is tested on
    // m_lCount and no longer on the parameter.
    if (m_lCount == 0) {
        throw PIX_ERR_SOFTWARE;
    }
    FigureOutChoices(modifications);
}

// ElementAt turns the first and last codes into positions and throws for the step code, since a
// list has no step.
SDKLongC SDKChoiceListLongC::GetLong(LONG index) {
    return ElementAt(index);
}

SDKLongC SDKChoiceListLongC::GetLongDefault(LONG) {
    return m_Default;
}

void SDKChoiceListLongC::FigureOutChoices(CBaseChoiceManager* modifications) {
    CNodeListManager<SDKRatC>* lists = ModificationListsOf<SDKRatC>(modifications);
    if (lists == nullptr) {
        return;
    }
    // An empty list is tolerated while there are no modifications. With them it must stop here,
    // because SelectChoiceSurvivors needs at least one candidate for its fallback to the middle
    // one.
    if (m_lCount == 0) {
        CouldNotFigureOutChoices();
    }
    const LONG defaultValue = m_Default;
    // With 100, 200 and 300, default 200, and 200 excluded, the survivors are 100 and 300 and the
    // default becomes 100. With all three excluded, index 3 / 2 = 1 offers 200 alone; defaultKept
    // stays false, but the first survivor is then 200 again.
    ChoiceSurvivors<SDKLongC> survivors = SelectChoiceSurvivors(
        m_pElements, m_lCount,
        [lists](const SDKLongC& value) { return lists->Admits(SDKRatC(value, 1)); },
        [defaultValue](const SDKLongC& value) { return LONG{value} == defaultValue; });
    // Must come before KeepOnly, which moves the survivors away and would leave no front element
    // to read.
    if (!survivors.defaultKept) {
        m_Default = survivors.values.front();
    }
    KeepOnly(std::move(survivors.values));
}

// ---- Rational list ----

SDKChoiceListRatC::SDKChoiceListRatC(LONG count, const SDKRatC* elements,
                                     const SDKRatC& defaultValue,
                                     CNodeListManager<SDKRatC>* modifications)
    : SDKChoiceListC(count, elements, defaultValue) {
    FigureOutChoices(modifications);
}

// Takes no modifications: SDKChoiceRangeC filters the values before it builds this list, and
// passes a default that already fits them.
SDKChoiceListRatC::SDKChoiceListRatC(std::vector<SDKRatC>&& values, const SDKRatC& defaultValue)
    : SDKChoiceListC(std::move(values), defaultValue) {}

SDKRatC SDKChoiceListRatC::GetRational(LONG index) {
    return ElementAt(index);
}

SDKRatC SDKChoiceListRatC::GetRationalDefault(LONG) {
    return m_Default;
}

void SDKChoiceListRatC::FigureOutChoices(CBaseChoiceManager* modifications) {
    CNodeListManager<SDKRatC>* lists = ModificationListsOf<SDKRatC>(modifications);
    if (lists == nullptr) {
        return;
    }
    if (m_lCount == 0) {
        CouldNotFigureOutChoices();
    }
    const SDKRatC defaultValue = m_Default;
    // Candidates go to the manager unchanged, while a Long list first turns its values into
    // value/1. Both therefore share one manager type, CNodeListManager<SDKRatC>.
    ChoiceSurvivors<SDKRatC> survivors = SelectChoiceSurvivors(
        m_pElements, m_lCount, [lists](const SDKRatC& value) { return lists->Admits(value); },
        [&defaultValue](const SDKRatC& value) { return value == defaultValue; });
    if (!survivors.defaultKept) {
        m_Default = survivors.values.front();
    }
    KeepOnly(std::move(survivors.values));
}

// ---- Text list ----

SDKChoiceListAsciiC::SDKChoiceListAsciiC(LONG count, const SDKAsciiChoiceItemC* elements,
                                         const SDKAsciiChoiceItemC& defaultItem,
                                         CNodeListManager<SDKAsciiChoiceItemC>* modifications)
    : SDKChoiceListC(count, elements, defaultItem), m_pDefaultText(m_Default.text) {
    // m_pDefaultText already points into m_Default, the choice's own copy of the default item, so
    // the filtering can compare against it.
    FigureOutChoices(modifications);
}

SDKChoiceListAsciiC::SDKChoiceListAsciiC(std::vector<SDKAsciiChoiceItemC>&& items,
                                         const SDKAsciiChoiceItemC& defaultItem,
                                         CNodeListManager<SDKAsciiChoiceItemC>* modifications)
    : SDKChoiceListC(std::move(items), defaultItem), m_pDefaultText(m_Default.text) {
    // An empty item list is accepted here as long as no modifications come with it; otherwise
    // FigureOutChoices throws.
    FigureOutChoices(modifications);
}

// The pointer belongs to the item, so it lasts no longer than the array or the owned list behind
// the choice.
const char* SDKChoiceListAsciiC::GetAscii(LONG index) {
    return ElementAt(index).text;
}

WORD SDKChoiceListAsciiC::GetAsciiLen(LONG index) {
    return static_cast<WORD>(std::strlen(ElementAt(index).text) + 1);
}

const char* SDKChoiceListAsciiC::GetAsciiDefault() {
    return m_pDefaultText;
}

// Measures the default text in force, which after filtering may be the first survivor's and not
// that of the item passed in.
LONG SDKChoiceListAsciiC::GetDefaultCount() {
    return static_cast<LONG>(std::strlen(m_pDefaultText) + 1);
}

// With duplicate texts the earliest item wins. A result of 0 does not prove that nothing matched,
// since an item's own value can be 0.
LONG SDKChoiceListAsciiC::FindAscii(const char* text, LONG* extra) {
    // A null text is searched as the empty text, so it finds an item that has an empty text or
    // none.
    const char* wanted = text != nullptr ? text : "";
    for (LONG index = 0; index < m_lCount; ++index) {
        const SDKAsciiChoiceItemC& item = m_pElements[index];
        if (std::strcmp(item.text, wanted) == 0) {
            if (extra != nullptr) {
                *extra = item.extra;
            }
            return item.value;
        }
    }
    if (extra != nullptr) {
        *extra = 0;
    }
    return 0;
}

const SDKAsciiChoiceItemC* SDKChoiceListAsciiC::GetItem(LONG index) {
    return &ElementAt(index);
}

void SDKChoiceListAsciiC::FigureOutChoices(CBaseChoiceManager* modifications) {
    CNodeListManager<SDKAsciiChoiceItemC>* lists =
        ModificationListsOf<SDKAsciiChoiceItemC>(modifications);
    if (lists == nullptr) {
        return;
    }
    if (m_lCount == 0) {
        CouldNotFigureOutChoices();
    }
    const char* defaultText = m_pDefaultText;
    ChoiceSurvivors<SDKAsciiChoiceItemC> survivors = SelectChoiceSurvivors(
        m_pElements, m_lCount,
        [lists](const SDKAsciiChoiceItemC& item) { return lists->Admits(item); },
        [defaultText](const SDKAsciiChoiceItemC& item) {
            return std::strcmp(item.text, defaultText) == 0;
        });
    // The survivors move in first, so that m_pElements[0] below is the first of them and its text
    // is owned by the choice, not by the local result. Only the values are moved; defaultKept can
    // still be read.
    KeepOnly(std::move(survivors.values));
    // Only the pointer changes here. m_Default keeps the item the creator passed, so the default
    // must be read through m_pDefaultText.
    if (!survivors.defaultKept) {
        m_pDefaultText = m_pElements[0].text;
    }
}
