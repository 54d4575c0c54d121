// The driver object's filter-job objects: per filter index (0 on the additional filter thread, 1
// on any other thread) the line counter of the page and the image-library wrappers the page
// filter's steps make on their first call of a job and keep for the page's later blocks. Begin
// of a job clears the index's objects and makes a new line counter; its end deletes them. Each
// index is touched only by the thread of that index, so a prescan on the application's thread
// never shares an object with the page the filter thread is working on.
#pragma once

#include <array>
#include <memory>

#include "imaging/shading/CShading.h"
#include "imaging/wrappers/QorCFilter.h"

struct DriverFilterJobState {
    static constexpr int kFilterIndexes = 2;
    template <class Object>
    using PerIndex = std::array<std::unique_ptr<Object>, kFilterIndexes>;

    PerIndex<QorCFilter> m_cfFilter;  // the page's line counter (a wrapper without library)
    PerIndex<QorCFilter> m_cfBin;
    PerIndex<QorCFilter> m_cfBinOcr;
    PerIndex<QorCFilter> m_cfEdge;
    PerIndex<QorCFilter> m_cfGmm;
    PerIndex<QorCFilter> m_cfBinFilter;
    PerIndex<QorCFilter> m_cfHist;
    PerIndex<QorCFilter> m_cfMedian;
    PerIndex<QorCFilter> m_cfAvgFilter;
    PerIndex<QorCFilter> m_cfAddon;
    PerIndex<CShading> m_cfShading;
};
