// The mini filter's message function and its destinations, one per pipe.
#include "filters/FiltMini.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "IsisDefinitions.h"
#include "debuglog/SDKDebugLogC.h"
#include "runtime/IsisRuntime.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/SDKQueueC.h"

namespace {

// This number and the three after it are matched in Handle against the low 16 bits of the message.
constexpr DWORD BarcodeDataReady = 0x631;
constexpr DWORD EndorserDataStart = 0x673;
constexpr DWORD EndorserDataReady = 0x674;
constexpr DWORD ModuleInstanceQuery = 0x221;

// The library the mini filter lives in: the driver library.
HINSTANCE OwnModule() {
    // The address of FiltMini lies inside the library that holds this code, so the lookup finds
    // that library under whatever file name it was loaded. The reference count stays unchanged, so
    // nobody has to free the handle.
    HMODULE module = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&FiltMini), &module);
    return module;
}

// Maps a pipe's module handle to the record its opener attached. The lock guards the map alone:
// Get hands out a plain pointer that Handle uses after the lock is released, so the opener has to
// keep the record alive while messages for that handle can still arrive. Removing an entry does
// not delete the record.
class Destinations {
public:
    void Set(PIXHANDLE module, FiltMiniDestination* record) {
        std::lock_guard<std::mutex> guard(m_Lock);
        // A null record removes the entry instead of storing null, so a found entry is always a
        // real record.
        if (record != nullptr) {
            m_Records[module] = record;
        } else {
            m_Records.erase(module);
        }
    }
    void Forget(PIXHANDLE module) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Records.erase(module);
    }
    FiltMiniDestination* Get(PIXHANDLE module) {
        std::lock_guard<std::mutex> guard(m_Lock);
        const auto found = m_Records.find(module);
        return found != m_Records.end() ? found->second : nullptr;
    }

private:
    std::mutex m_Lock;
    std::map<PIXHANDLE, FiltMiniDestination*> m_Records;
};

// One map serves every pipe of the process. It is built at the first call, which C++ makes safe
// when several threads arrive together.
Destinations& DestinationsOfPipes() {
    static Destinations destinations;
    return destinations;
}

// Takes the message over from the caller: it goes to the queue, or is deleted when there is none.
void Put(SDKQueueC* queue, SDKMsgC* message) {
    if (queue == nullptr) {
        delete message;
        return;
    }
    queue->PutBuffer(message);
}

// Cuts the pipe's data into messages of at most FiltMiniPieceBytes.
void PutData(SDKQueueC* queue, const BYTE* data, DWORD length) {
    // With a length of 10000 the pieces are 4096, 4096 and 1808 bytes, queued in that order. A
    // length of 0 queues nothing.
    for (DWORD offset = 0; offset < length; offset += FiltMiniPieceBytes) {
        const DWORD piece = std::min(FiltMiniPieceBytes, length - offset);
        auto* message = new SDKMsgDataC<FiltMiniPieceBytes>(0);
        std::memcpy(message->GetPtr(), data + offset, piece);
        // The last piece can be shorter than the message's buffer, so the real byte count has to
        // be set.
        message->SetSize(piece);
        SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FINDME3: FiltMini Put %d Bytes On Queue (%08x)",
                      static_cast<int>(piece),
                      static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(message) & 0xFFFFFFFFu));
        queue->PutBuffer(message);
    }
}

// Turns one message into queue messages; false for the messages the mini filter keeps to itself.
bool Handle(PIXHANDLE module, WORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    Destinations& destinations = DestinationsOfPipes();
    // This first switch takes the messages that need no destination. The start-driver message must
    // be among them, since it creates the entry that the lookup below relies on.
    switch (message) {
        case PIX_DRV_SDRIVER: {
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_SDRIVER\n");
            // The second parameter carries the record's address. A second start-driver message on
            // the same handle replaces the earlier record.
            destinations.Set(module, reinterpret_cast<FiltMiniDestination*>(parameter2));
            return true;
        }
        case PIX_DRV_EDRIVER:
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_EDRIVER\n");
            return true;
        case PIX_DRV_EPAGE:
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_EPAGE\n");
            return true;
        // For these FiltMini answers 0 at once and the next module does not see them.
        case PIX_DRV_EXTRADRIVER:
        case PIX_DRV_EXTRASTACK:
        case PIX_DRV_EXTRAPAGE:
        case PIX_DRV_EXTRAZONE:
            return false;
        case ModuleInstanceQuery:
            // The second parameter is the address that receives the instance handle. With a null
            // address nothing is written, and the answer is still 0.
            if (parameter2 != 0) {
                *reinterpret_cast<HINSTANCE*>(parameter2) = OwnModule();
            }
            return false;
        default:
            break;
    }
    FiltMiniDestination* record = destinations.Get(module);
    // Without a record or a queue nothing is queued, yet true lets the message travel on to the
    // next module.
    if (record == nullptr || record->queue == nullptr) {
        return true;
    }
    SDKQueueC* queue = record->queue;
    switch (message) {
        case PIX_DRV_NZONE:
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_NZONE\n");
            Put(queue, new SDKMsgWindowStartC(1));
            break;
        case PIX_TAG_SET_ASCII:
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_SET_ASCII\n");
            Put(queue, new SDKMsgTagAsciiC(static_cast<DWORD>(parameter1),
                                           reinterpret_cast<const char*>(parameter2)));
            break;
        case PIX_TAG_SET_LONG:
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_SET_LONG\n");
            // Here the second parameter is the value itself, while the ASCII and rational tags
            // pass an address in it.
            Put(queue, new SDKMsgTagLongC(static_cast<DWORD>(parameter1), parameter2));
            break;
        case PIX_TAG_SET_RATIONAL: {
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_SET_RATIONAL\n");
            const auto* pair = reinterpret_cast<const LONG*>(parameter2);
            // The address must lead to two LONGs, which are handed on in their order. A null
            // address drops the tag from the queue but not from the pipe.
            if (pair != nullptr) {
                Put(queue, new SDKMsgTagRatC(static_cast<DWORD>(parameter1), pair[0], pair[1]));
            }
            break;
        }
        case PIX_DRV_DATA: {
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_DATA\n");
            // Only the low 16 bits are the length, so one message delivers at most 65535 bytes,
            // which PutData cuts into 16 pieces.
            const auto length = static_cast<DWORD>(parameter1 & 0xFFFF);
            if (length > 0 && parameter2 != 0) {
                PutData(queue, reinterpret_cast<const BYTE*>(parameter2), length);
                // Counted only after PutData returns, so a message whose pieces could not all be
                // allocated adds nothing to the total.
                record->dataBytes += length;
            }
            break;
        }
        case PIX_DRV_NEXTPAGE:
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_NEXTPAGE\n");
            Put(queue, new SDKMsgNextPageC());
            break;
        case BarcodeDataReady:
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_BARDATAREADY\n");
            Put(queue, new SDKMsgBardataReadyC());
            break;
        case EndorserDataStart:
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_ENDORSER_DATA_START\n");
            Put(queue, new SDKMsgEndorserDataStartC());
            break;
        case EndorserDataReady:
            SDKDebugPrint(SDK_DEBUG_FILT_THRD, "FiltMini::PIX_DRV_ENDORSER_DATA_READY\n");
            Put(queue, new SDKMsgEndorserDataReadyC());
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

// Drops the map entry only; the record stays with the opener. Without this call a later pipe that
// got the same handle value would find the old record until its own start-driver message.
void FiltMiniForget(PIXHANDLE module) {
    DestinationsOfPipes().Forget(module);
}

LONG FiltMini(PIXHANDLE module, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    const auto number = static_cast<WORD>(message & 0xFFFFu);
    // Exceptions are turned into return codes here so that none leaves through the run-time module
    // that calls this function. A message that failed this way is not passed on.
    try {
        if (!Handle(module, number, parameter1, parameter2)) {
            return 0;
        }
    } catch (const std::bad_alloc&) {
        return PIX_ERR_NOMEM;
    } catch (LONG code) {
        return code;
    }
    // The queue message is put before the next module sees the pipe message, and that module gets
    // the same 16-bit number that Handle saw.
    return IsisRuntime::PassToNextModule(module, number, parameter1, parameter2);
}
