// CSectionLock: holds a CCriticalSection for the life of a scope, however the scope is left.
#pragma once

#include "helpers/CCriticalSection.h"

class CSectionLock {
public:
    explicit CSectionLock(CCriticalSection* section) : m_section(section) { m_section->Enter(); }
    ~CSectionLock() { m_section->Leave(); }
    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

private:
    CCriticalSection* m_section;
};
