// A page container through the run-time module's ordinals.
#include "filters/RuntimePageContainer.h"

#include "IsisDefinitions.h"
#include "IsisRuntimeOrdinals.h"
#include "runtime/IsisRuntime.h"

namespace {
constexpr LONG RuntimeMissing = PIX_ERR_SOFTWARE;
}

RuntimePageContainer::~RuntimePageContainer() {
    Close();
}

LONG RuntimePageContainer::Open() {
    // A container still open is freed first, so reopening starts a new page and leaks nothing. If
    // creation then fails, the object stays closed.
    Close();
    auto create = IsisRuntime::Entry<IsisNewContainerFunction>(IsisRuntimeOrdinal::NewContainer);
    if (create == nullptr) {
        return RuntimeMissing;
    }
    LONG_PTR handle = 0;
    const LONG answer = create(&handle);
    // The handle is taken over only on success, since a nonzero m_Handle is what marks the
    // container as open.
    if (answer >= 0) {
        m_Handle = handle;
        m_DataBytes = 0;
    }
    return answer;
}

LONG RuntimePageContainer::SetTag(LONG tag, LONG_PTR value) {
    auto set = IsisRuntime::Entry<IsisSetContainerTagFunction>(IsisRuntimeOrdinal::SetContainerTag);
    if (!IsOpen() || set == nullptr) {
        return RuntimeMissing;
    }
    return set(m_Handle, tag, value);
}

LONG_PTR RuntimePageContainer::QueryTag(LONG tag, LONG_PTR fallback) {
    auto get = IsisRuntime::Entry<IsisGetContainerTagFunction>(IsisRuntimeOrdinal::GetContainerTag);
    LONG_PTR value = 0;
    // The tests run from left to right, so the entry point is called only when it exists and a
    // container is open. A closed container, a missing entry point and a negative answer all end
    // in the fallback.
    if (!IsOpen() || get == nullptr || get(m_Handle, tag, &value) < 0) {
        return fallback;
    }
    return value;
}

LONG RuntimePageContainer::PutData(const void* data, DWORD byteCount) {
    auto add =
        IsisRuntime::Entry<IsisAddContainerDataFunction>(IsisRuntimeOrdinal::AddContainerData);
    if (!IsOpen() || add == nullptr) {
        return RuntimeMissing;
    }
    // The count is handed on as a LONG, so it has to stay below 0x80000000.
    const LONG answer = add(m_Handle, data, static_cast<LONG>(byteCount));
    // Refused data is not counted.
    if (answer >= 0) {
        m_DataBytes += byteCount;
    }
    return answer;
}

LONG RuntimePageContainer::EndPage() {
    auto end = IsisRuntime::Entry<IsisContainerFunction>(IsisRuntimeOrdinal::EndContainerData);
    if (!IsOpen() || end == nullptr) {
        return RuntimeMissing;
    }
    // The handle stays valid after the end of the data; only Close frees it.
    return end(m_Handle);
}

void RuntimePageContainer::Close() {
    if (!IsOpen()) {
        return;
    }
    if (auto free = IsisRuntime::Entry<IsisContainerFunction>(IsisRuntimeOrdinal::FreeContainer)) {
        free(m_Handle);
    }
    // Reset even when the free entry point was missing, so a second Close does nothing.
    m_Handle = 0;
    m_DataBytes = 0;
}
