// The filter that runs the driver's filter stage (FilterPages) inside a filter chain, between
// the queues the manager gives it, in place of a filter thread of its own.
#pragma once

#include "filters/CFilter.h"

class SDKDriverBaseC;

class CMainFilter : public CFilter {
public:
    explicit CMainFilter(SDKDriverBaseC& driver) : m_Driver(driver) {}
    LONG RunFilter() override;

private:
    SDKDriverBaseC& m_Driver;
};
