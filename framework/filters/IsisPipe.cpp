// An ISIS pipe through the run-time module's ordinals.
#include "filters/IsisPipe.h"

#include <vector>

#include "IsisDefinitions.h"
#include "IsisRuntimeOrdinals.h"
#include "runtime/IsisRuntime.h"

namespace {
// The run-time answer when the module or its entry point is missing.
constexpr LONG RuntimeMissing = PIX_ERR_SOFTWARE;
// ISIS codes lie in this band; the run-time module's own failures lie outside it.
constexpr LONG LowestIsisCode = -4999;
constexpr LONG HighestIsisCode = -4000;
}  // namespace

LONG IsisCodeOfRuntimeAnswer(LONG answer) {
    if (answer >= 0) {
        return answer;
    }
    // Both limits belong to the band: -4000 and -4999 pass unchanged, while -1 or -5000 becomes
    // PIX_ERR_SOFTWARE.
    return answer >= LowestIsisCode && answer <= HighestIsisCode ? answer : PIX_ERR_SOFTWARE;
}

IsisPipe::~IsisPipe() {
    // The flag remembers how the pipe was opened, so the matching close ordinal is used.
    Close(m_bMiniFilter);
}

LONG IsisPipe::Open(LONG_PTR textOrFunction, LONG isFunction) {
    auto open = IsisRuntime::Entry<IsisOpenPipeFunction>(IsisRuntimeOrdinal::OpenPipe);
    if (open == nullptr) {
        return RuntimeMissing;
    }
    const LONG answer = open(0, textOrFunction, &m_Link, isFunction);
    // A negative answer leaves the pipe marked closed, so Close will not call the run-time module
    // for it.
    m_bOpen = answer >= 0;
    return answer;
}

LONG IsisPipe::OpenText(const char* moduleText) {
    return Open(reinterpret_cast<LONG_PTR>(moduleText), 0);
}

LONG IsisPipe::OpenFunction(PIXMSGFUNC function) {
    m_bMiniFilter = true;
    return Open(reinterpret_cast<LONG_PTR>(function), 1);
}

void IsisPipe::Adopt(const IsisModuleLink& link) {
    // The current pipe is closed before its link is overwritten; afterwards nothing could reach it
    // any more. The adopted module is then closed with the ordinary pipe ordinal.
    Close(m_bMiniFilter);
    m_Link = link;
    m_bOpen = true;
    m_bMiniFilter = false;
}

LONG IsisPipe::Attach(LONG_PTR containerOrRecord) {
    auto connect = IsisRuntime::Entry<IsisConnectPipeFunction>(IsisRuntimeOrdinal::ConnectPipe);
    if (!m_bOpen || connect == nullptr) {
        return RuntimeMissing;
    }
    return connect(&m_Link, 0, containerOrRecord);
}

LONG IsisPipe::Send(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    // The message goes straight to the module's function, without a run-time ordinal. An answer of
    // 0 therefore does not prove that the message was delivered.
    if (!m_bOpen || m_Link.messageFunction == nullptr) {
        return 0;
    }
    return m_Link.messageFunction(m_Link.moduleHandle, message, parameter1, parameter2);
}

LONG IsisPipe::LinkTo(IsisModuleLink* next) {
    return Send(PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(next), 0);
}

LONG IsisPipe::Run() {
    auto run = IsisRuntime::Entry<IsisRunPipeFunction>(IsisRuntimeOrdinal::RunPipe);
    if (!m_bOpen || run == nullptr) {
        return RuntimeMissing;
    }
    // The buffer exists only for the length of the run call.
    std::vector<BYTE> buffer(ReadBufferBytes);
    return run(&m_Link, buffer.data(), ReadBufferBytes);
}

void IsisPipe::Close(bool miniFilter) {
    if (!m_bOpen) {
        return;
    }
    // Cleared before the run-time call, so a repeated Close, such as the destructor's after an
    // explicit one, returns at once.
    m_bOpen = false;
    // The argument picks the ordinal, not the stored flag, so whoever closes a pipe from
    // OpenFunction explicitly has to pass true.
    auto close = IsisRuntime::Entry<IsisClosePipeFunction>(
        miniFilter ? IsisRuntimeOrdinal::CloseMiniFilterPipe : IsisRuntimeOrdinal::ClosePipe);
    if (close != nullptr) {
        close(&m_Link);
    }
    m_Link = {};
}
