// The process's panel objects. A call-back from the panel library carries only the driver, so
// it finds its panel here. The list's lock also makes a call-back's entry and the closing of
// its panel exclude each other: a call-back either sees the closing flag, or is counted before
// the closing panel looks at the count.
#pragma once

#include "helpers/CCriticalSection.h"

class QorPanelC;

class QorPanelList {
public:
    static void Append(QorPanelC* panel);
    static void Remove(QorPanelC* panel);
    // The first panel in the list whose driver is `driver`; null for a null or unknown
    // driver. Call with the lock held.
    static QorPanelC* Find(const void* driver);
    static CCriticalSection& Lock();
};
