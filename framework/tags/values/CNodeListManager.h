// The choice modifications an application made for one tag: the excluded values and the allowed
// values. A tag creates its manager on the first modification and keeps it for its life; the
// choices the tag builds read it to filter their values.
#pragma once

#include "tags/values/CNodeList.h"

// What a tag holds, whatever the element type of its lists.
class CBaseChoiceManager {
public:
    CBaseChoiceManager() = default;
    CBaseChoiceManager(const CBaseChoiceManager&) = delete;
    CBaseChoiceManager& operator=(const CBaseChoiceManager&) = delete;
    virtual ~CBaseChoiceManager() = default;
};

template <class T>
class CNodeListManager : public CBaseChoiceManager {
public:
    ~CNodeListManager() override = default;
    virtual void AddExcluded(const T& value) { m_Excluded.Add(value); }
    virtual void RemoveExcluded(const T& value) { m_Excluded.Remove(value); }
    virtual void ClearExcluded() { m_Excluded.Clear(); }
    virtual bool IsExcluded(const T& value) { return m_Excluded.Contains(value); }
    virtual void AddAllowed(const T& value) { m_Allowed.Add(value); }
    virtual void RemoveAllowed(const T& value) { m_Allowed.Remove(value); }
    virtual void ClearAllowed() { m_Allowed.Clear(); }
    virtual bool IsAllowed(const T& value) { return m_Allowed.Contains(value); }
    virtual bool HasAllowed() { return !m_Allowed.IsEmpty(); }
    virtual CNodeList<T>* GetExcludedList() { return &m_Excluded; }
    virtual CNodeList<T>* GetAllowedList() { return &m_Allowed; }

    // A value survives when the allowed list is empty or holds it, and the excluded list does
    // not hold it: exclusion wins.
    bool Admits(const T& value) {
        return (!HasAllowed() || IsAllowed(value)) && !IsExcluded(value);
    }

private:
    CNodeList<T> m_Excluded;
    CNodeList<T> m_Allowed;
};
