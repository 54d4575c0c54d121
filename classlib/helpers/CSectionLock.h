// CSectionLock: holds a CCriticalSection for the life of a scope, however the scope is left.
#pragma once

#include "helpers/CCriticalSection.h"

class TOVEX_SCOPED_CAPABILITY CSectionLock {
public:
    explicit CSectionLock(CCriticalSection* section) TOVEX_ACQUIRE(section) : m_section(section) {
        section->Enter();
    }
    ~CSectionLock() TOVEX_RELEASE() { m_section->Leave(); }
    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

private:
    CCriticalSection* m_section;
};
