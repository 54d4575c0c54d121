// A filter job's frame around a held page's filtering: begun with the page's settings when the
// scope is made, ended when it goes, also when an error passes through it.
#pragma once

class ForwardTagsC;
class SDK_DRIVERC;

class FilterProcessScope {
public:
    FilterProcessScope(SDK_DRIVERC& driver, ForwardTagsC& settings);
    ~FilterProcessScope();
    FilterProcessScope(const FilterProcessScope&) = delete;
    FilterProcessScope& operator=(const FilterProcessScope&) = delete;

private:
    SDK_DRIVERC& m_Driver;
};
