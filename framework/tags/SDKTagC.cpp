// The typed tags' storage, built for the three value types.
#include "tags/SDKTagC.h"

#include "debuglog/SDKDebugLogC.h"

// Keeps a tag's values as one value set per index combination, plus a stack of saved snapshots.
// Initialize comes first, because value access before it finds no sets and fails. Length and
// element access go through CurrentValueSet, which takes the live sets or the scan's copy and
// picks one by GetVersionIndex. Saving, restoring and flushing act on all the sets of that same
// choice, while StoredValue reads the live ones directly.
template <class T>
void SDKTagC<T>::Initialize() {
    BuildIndexTable();
    m_Versions = ValueSets(static_cast<size_t>(GetIndexMax()));
    m_pWorkingCopy.reset();
    // Snapshots from before hold the old number of sets, so restoring one would undo the sizing
    // just done.
    m_SavedVersions.clear();
    m_SavedWorkingCopy.clear();
    SDKDebugPrint(SDK_DEBUG_UNKNOWN,
                  "SDKTagC<T>::Initialize for %s setting m_pVersions(m_iIndexMax=%d)=%p", GetName(),
                  static_cast<int>(GetIndexMax()), static_cast<void*>(&m_Versions));
}

template <class T>
void SDKTagC<T>::CreateCopy() {
    m_pWorkingCopy = std::make_unique<ValueSets>(m_Versions);
    // Saves made on the previous copy go with it; restoring one would bring the earlier snapshot's
    // settings into this one.
    m_SavedWorkingCopy.clear();
}

template <class T>
void SDKTagC<T>::DeleteCopy() {
    m_pWorkingCopy.reset();
    m_SavedWorkingCopy.clear();
}

template <class T>
void SDKTagC<T>::SaveValue() {
    ActiveSavedValues().push_back(ActiveValueSets());
}

template <class T>
void SDKTagC<T>::RestoreValue() {
    std::vector<ValueSets>& saved = ActiveSavedValues();
    if (saved.empty()) {
        throw PIX_ERR_PARAM;
    }
    // This replaces the whole vector, so a reference obtained from CurrentValueSet earlier is no
    // longer valid.
    ActiveValueSets() = std::move(saved.back());
    saved.pop_back();
}

template <class T>
void SDKTagC<T>::FlushValue() {
    std::vector<ValueSets>& saved = ActiveSavedValues();
    if (saved.empty()) {
        throw PIX_ERR_PARAM;
    }
    saved.pop_back();
}

template <class T>
LONG SDKTagC<T>::GetLength() {
    return CurrentValueSet().Count();
}

template <class T>
void SDKTagC<T>::SetLength(LONG count) {
    if (count < 0) {
        throw PIX_ERR_PARAM;
    }
    CurrentValueSet().Resize(count);
}

template <class T>
T SDKTagC<T>::StoredValue(LONG version, LONG element) {
    if (m_Versions.empty()) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "bad; %s used before Initialize", GetName());
        throw PIX_ERR_SOFTWARE;
    }
    if (version < 0 || static_cast<size_t>(version) >= m_Versions.size()) {
        throw PIX_ERR_PARAM;
    }
    return m_Versions[static_cast<size_t>(version)].At(element);
}

template <class T>
LONG SDKTagC<T>::GetSavedCount() {
    return static_cast<LONG>(ActiveSavedValues().size());
}

template <class T>
SDKTagVersionC<T>& SDKTagC<T>::CurrentValueSet() {
    ValueSets& valueSets = ActiveValueSets();
    if (valueSets.empty()) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "bad; %s used before Initialize", GetName());
        throw PIX_ERR_SOFTWARE;
    }
    const LONG versionIndex = GetVersionIndex();
    if (versionIndex < 0 || static_cast<size_t>(versionIndex) >= valueSets.size()) {
        throw PIX_ERR_PARAM;
    }
    return valueSets[static_cast<size_t>(versionIndex)];
}

// The member bodies live in this source file and the header declares these instantiations extern,
// so another value type needs a line in both places.
template class SDKTagC<SDKLongC>;
template class SDKTagC<SDKRatC>;
template class SDKTagC<SDKAsciiC>;
