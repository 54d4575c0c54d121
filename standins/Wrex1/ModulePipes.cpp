// The pipe store, the pipe's message function, readers and runs.
#include "ModulePipes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "IsisDefinitions.h"
#include "PageContainers.h"

namespace ModulePipes {
namespace {

constexpr LONG Failure = -1;
constexpr const char* ReadBackModule = "FROMPIXM";
constexpr const char* ChainRunModule = "ZIDUZARI";

struct Pipe {
    std::string moduleText;
    PIXMSGFUNC lastModule = nullptr;
    PageContainer collected;
    LONG_PTR source = 0;    // a connected page container, or 0
    LONG_PTR attached = 0;  // what the opener attached to a message-function pipe
    IsisModuleLink next{};  // the next module of a module-text pipe (PIX_DRV_SETNEXT)
    IsisHandleBlock* driverBlock = nullptr;
};

struct Reader {
    LONG_PTR pipe;
    size_t position = 0;
};

struct Store {
    std::mutex lock;
    std::map<LONG_PTR, Pipe> pipes;
    std::map<LONG_PTR, Reader> readers;
    LONG_PTR nextHandle = 1;
};

Store& Pipes() {
    static Store store;
    return store;
}

LONG_PTR PipeOf(const IsisModuleLink* link) {
    return link != nullptr ? reinterpret_cast<LONG_PTR>(link->moduleHandle) : 0;
}

// The page a pipe offers: its source container when one is connected, else what it collected.
bool PageOf(const Pipe& pipe, PageContainer& page) {
    if (pipe.source != 0) {
        return PageContainers::Snapshot(pipe.source, page);
    }
    page = pipe.collected;
    return true;
}

// What modules send into the pipe. A message-function pipe hands every message to its function,
// the start-driver message with the record its opener attached; a module-text pipe keeps its
// next module and collects tags and data, and accepts everything else.
LONG PipeMessage(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    PIXMSGFUNC function = nullptr;
    LONG_PTR attached = 0;
    {
        Store& store = Pipes();
        std::lock_guard<std::mutex> guard(store.lock);
        const auto found = store.pipes.find(reinterpret_cast<LONG_PTR>(handle));
        if (found == store.pipes.end()) {
            return Failure;
        }
        Pipe& pipe = found->second;
        function = pipe.lastModule;
        attached = pipe.attached;
        if (function == nullptr) {
            PageContainer& page = pipe.collected;
            switch (message & 0xFFFFu) {
                case PIX_DRV_SETNEXT:
                    pipe.next = parameter1 != 0
                                    ? *reinterpret_cast<const IsisModuleLink*>(parameter1)
                                    : IsisModuleLink{};
                    return 0;
                case PIX_TAG_SET_LONG:
                    page.tags[static_cast<LONG>(parameter1 & 0xFFFF)] = parameter2;
                    return 0;
                case PIX_TAG_SET_RATIONAL: {
                    // Kept packed as page containers keep rationals: numerator in the low 16
                    // bits, denominator above.
                    const auto* pair = reinterpret_cast<const LONG*>(parameter2);
                    if (pair == nullptr) {
                        return Failure;
                    }
                    const DWORD packed = (static_cast<DWORD>(pair[0]) & 0xFFFFu) |
                                         (static_cast<DWORD>(pair[1]) << 16);
                    page.tags[static_cast<LONG>(parameter1 & 0xFFFF)] = static_cast<LONG>(packed);
                    return 0;
                }
                case PIX_DRV_DATA: {
                    const auto length = static_cast<LONG>(parameter1 & 0xFFFF);
                    if (length > 0 && parameter2 == 0) {
                        return Failure;
                    }
                    const auto* bytes = reinterpret_cast<const BYTE*>(parameter2);
                    page.data.insert(page.data.end(), bytes, bytes + std::max<LONG>(length, 0));
                    return 0;
                }
                default:
                    return 0;
            }
        }
    }
    // The function runs without the store's lock: it may queue pages and wait for its reader.
    if ((message & 0xFFFFu) == PIX_DRV_SDRIVER) {
        parameter2 = attached;
    }
    return function(handle, message, parameter1, parameter2);
}

// Sends one message to a module link; a link without a function answers Failure.
LONG SendTo(const IsisModuleLink& link, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    if (link.messageFunction == nullptr) {
        return Failure;
    }
    return link.messageFunction(link.moduleHandle, message, parameter1, parameter2);
}

// The read-back module: the attached container's page goes to the next module as one window of
// one page (start driver, new zone, the page's tags, the data in read-buffer pieces, end page,
// end driver). Resolutions, which the container keeps packed (numerator in the low 16 bits,
// denominator above), go as rationals. It neither rotates nor changes the compression.
LONG RunReadBack(const IsisModuleLink& next, const PageContainer& page, LPBYTE buffer, LONG size) {
    constexpr LONG XResolution = 282;
    constexpr LONG YResolution = 283;
    if (buffer == nullptr || size <= 0) {
        return Failure;
    }
    for (const DWORD message : {DWORD{PIX_DRV_SDRIVER}, DWORD{PIX_DRV_NZONE}}) {
        const LONG answer = SendTo(next, message, 0, 0);
        if (answer < 0) {
            return answer;
        }
    }
    for (const auto& [tag, value] : page.tags) {
        LONG answer = 0;
        if (tag == XResolution || tag == YResolution) {
            const auto packed = static_cast<DWORD>(value);
            const LONG pair[2] = {static_cast<LONG>(packed & 0xFFFFu),
                                  static_cast<LONG>(packed >> 16)};
            answer = SendTo(next, PIX_TAG_SET_RATIONAL, tag, reinterpret_cast<LONG_PTR>(pair));
        } else {
            answer = SendTo(next, PIX_TAG_SET_LONG, tag, value);
        }
        if (answer < 0) {
            return answer;
        }
    }
    const LONG chunk = std::min<LONG>(size, 0xFFFF);
    for (size_t offset = 0; offset < page.data.size(); offset += static_cast<size_t>(chunk)) {
        const LONG length = static_cast<LONG>(
            std::min<size_t>(static_cast<size_t>(chunk), page.data.size() - offset));
        std::memcpy(buffer, page.data.data() + offset, static_cast<size_t>(length));
        const LONG answer = SendTo(next, PIX_DRV_DATA, length, reinterpret_cast<LONG_PTR>(buffer));
        if (answer < 0) {
            return answer;
        }
    }
    for (const DWORD message : {DWORD{PIX_DRV_EPAGE}, DWORD{PIX_DRV_EDRIVER}}) {
        const LONG answer = SendTo(next, message, 0, 0);
        if (answer < 0) {
            return answer;
        }
    }
    return 0;
}

// Whether the run was handed a driver's handle block (whose third word is its own address)
// rather than a module link (whose third word is a pipe number of this module).
bool IsHandleBlock(LPVOID linkOrBlock) {
    LPVOID self = nullptr;
    std::memcpy(&self, static_cast<const BYTE*>(linkOrBlock) + offsetof(IsisHandleBlock, self),
                sizeof self);
    return self == linkOrBlock;
}

// The chain-run pipe a driver's run fills: the one connected to the driver's handle, else the
// newest chain-run pipe with a container; 0 when there is none.
LONG_PTR ChainRunPipeOf(Store& store, const IsisHandleBlock* block) {
    LONG_PTR chosen = 0;
    for (const auto& [handle, pipe] : store.pipes) {
        if (pipe.moduleText != ChainRunModule || pipe.source == 0) {
            continue;
        }
        if (pipe.driverBlock == block) {
            return handle;
        }
        chosen = handle;
    }
    return chosen;
}

// The chain-run module: runs the driver's chain as an application does for one page (start
// page, data reads with the run's buffer until the window ends, the scan-ahead cleared) and
// keeps the page in the pipe's container: the tags the driver sent on to the pipe, then the
// data.
LONG RunChainIntoContainer(IsisHandleBlock* block, LPBYTE buffer, LONG size) {
    LONG_PTR pipeHandle = 0;
    LONG_PTR container = 0;
    {
        Store& store = Pipes();
        std::lock_guard<std::mutex> guard(store.lock);
        pipeHandle = ChainRunPipeOf(store, block);
        if (pipeHandle == 0) {
            return Failure;
        }
        Pipe& pipe = store.pipes.at(pipeHandle);
        container = pipe.source;
        pipe.collected = {};
    }
    if (block->chainEntry == nullptr || buffer == nullptr || size <= 0) {
        return Failure;
    }
    const LONG started = block->chainEntry(block, PIX_DRV_SPAGE, 0, 0);
    if (started < 0) {
        return started;
    }
    const LONG readSize = std::min<LONG>(size, 0xFFFF);
    std::vector<BYTE> data;
    for (;;) {
        const LONG read =
            block->chainEntry(block, PIX_DRV_DATA, readSize, reinterpret_cast<LONG_PTR>(buffer));
        if (read > 0) {
            if (read > readSize) {
                return Failure;
            }
            data.insert(data.end(), buffer, buffer + read);
            continue;
        }
        const LONG code = IsisCodeOf(read);
        if (code == PIX_ERR_ENDZONE || code == PIX_ERR_BATCHSEP) {
            break;
        }
        block->chainEntry(block, PIX_DRV_SCANAHEADCLEAR, 0, 0);
        return read < 0 ? read : Failure;
    }
    // One page: the batch ends here, as an application ends it, so the driver is idle again.
    block->chainEntry(block, PIX_DRV_SCANAHEADCLEAR, 0, 0);
    PageContainer collected;
    {
        Store& store = Pipes();
        std::lock_guard<std::mutex> guard(store.lock);
        const auto found = store.pipes.find(pipeHandle);
        if (found == store.pipes.end()) {
            return Failure;
        }
        collected = std::move(found->second.collected);
    }
    for (const auto& [tag, value] : collected.tags) {
        if (PageContainers::SetTag(container, tag, value) != 0) {
            return Failure;
        }
    }
    constexpr size_t LargestPiece = 0x40000000;
    for (size_t offset = 0; offset < data.size(); offset += LargestPiece) {
        const auto piece = static_cast<LONG>(std::min(LargestPiece, data.size() - offset));
        if (PageContainers::AddData(container, data.data() + offset, piece) != 0) {
            return Failure;
        }
    }
    return PageContainers::EndData(container);
}

}  // namespace

LONG Open(LONG_PTR moduleTextOrFunction, IsisModuleLink* link, bool isFunction) {
    if (link == nullptr || moduleTextOrFunction == 0) {
        return Failure;
    }
    Pipe pipe;
    if (isFunction) {
        pipe.lastModule = reinterpret_cast<PIXMSGFUNC>(moduleTextOrFunction);
    } else {
        pipe.moduleText = reinterpret_cast<const char*>(moduleTextOrFunction);
    }
    Store& store = Pipes();
    std::lock_guard<std::mutex> guard(store.lock);
    const LONG_PTR handle = store.nextHandle++;
    store.pipes.emplace(handle, std::move(pipe));
    *link = {&PipeMessage, 0, reinterpret_cast<PIXHANDLE>(handle), 0};
    return 0;
}

// A module-text pipe takes a page container as its source; a message-function pipe takes the
// opener's record, which its function receives at once with the start-driver message and again
// with every start-driver message sent into the pipe.
LONG Connect(IsisModuleLink* link, LONG_PTR containerOrRecord) {
    PIXMSGFUNC function = nullptr;
    const LONG_PTR handle = PipeOf(link);
    {
        Store& store = Pipes();
        std::lock_guard<std::mutex> guard(store.lock);
        const auto found = store.pipes.find(handle);
        if (found == store.pipes.end()) {
            return Failure;
        }
        function = found->second.lastModule;
        if (function != nullptr) {
            found->second.attached = containerOrRecord;
        } else {
            PageContainer probe;
            if (!PageContainers::Snapshot(containerOrRecord, probe)) {
                return Failure;
            }
            found->second.source = containerOrRecord;
            return 0;
        }
    }
    return function(reinterpret_cast<PIXHANDLE>(handle), PIX_DRV_SDRIVER, 0, containerOrRecord);
}

LONG Run(LPVOID linkOrBlock, LPBYTE buffer, LONG size) {
    if (linkOrBlock == nullptr) {
        return Failure;
    }
    if (IsHandleBlock(linkOrBlock)) {
        return RunChainIntoContainer(static_cast<IsisHandleBlock*>(linkOrBlock), buffer, size);
    }
    PIXMSGFUNC lastModule = nullptr;
    LONG_PTR handle = 0;
    PageContainer page;
    std::string moduleText;
    IsisModuleLink next{};
    {
        Store& store = Pipes();
        std::lock_guard<std::mutex> guard(store.lock);
        handle = PipeOf(static_cast<const IsisModuleLink*>(linkOrBlock));
        const auto found = store.pipes.find(handle);
        if (found == store.pipes.end() || !PageOf(found->second, page)) {
            return Failure;
        }
        lastModule = found->second.lastModule;
        moduleText = found->second.moduleText;
        next = found->second.next;
        if ((moduleText == ReadBackModule || moduleText == ChainRunModule) &&
            found->second.source == 0) {
            return Failure;
        }
    }
    if (lastModule == nullptr) {
        // Only the read-back module runs; the others (rotation, image processing, the test
        // pipe) are only opened by the driver.
        return moduleText == ReadBackModule ? RunReadBack(next, page, buffer, size) : Failure;
    }
    for (const auto& [tag, value] : page.tags) {
        const LONG answer =
            lastModule(reinterpret_cast<PIXHANDLE>(handle), PIX_TAG_SET_LONG, tag, value);
        if (answer < 0) {
            return answer;
        }
    }
    const LONG chunk = buffer != nullptr ? std::min<LONG>(size, 0xFFFF) : 0;
    for (size_t offset = 0; chunk > 0 && offset < page.data.size(); offset += chunk) {
        const LONG length = static_cast<LONG>(std::min<size_t>(chunk, page.data.size() - offset));
        std::memcpy(buffer, page.data.data() + offset, static_cast<size_t>(length));
        const LONG answer = lastModule(reinterpret_cast<PIXHANDLE>(handle), PIX_DRV_DATA, length,
                                       reinterpret_cast<LONG_PTR>(buffer));
        if (answer < 0) {
            return answer;
        }
    }
    return 0;
}

LONG Close(IsisModuleLink* link) {
    Store& store = Pipes();
    std::lock_guard<std::mutex> guard(store.lock);
    const LONG_PTR handle = PipeOf(link);
    if (store.pipes.erase(handle) != 1) {
        return Failure;
    }
    std::erase_if(store.readers,
                  [handle](const auto& entry) { return entry.second.pipe == handle; });
    *link = {};
    return 0;
}

// The pipe becomes the driver's next module (PIX_DRV_SETNEXT through the driver's chain entry),
// so that what the driver sends on reaches the pipe; disconnecting takes the link back.
LONG ConnectDriverHandle(IsisHandleBlock* block, IsisModuleLink* link) {
    {
        Store& store = Pipes();
        std::lock_guard<std::mutex> guard(store.lock);
        const auto found = store.pipes.find(PipeOf(link));
        if (found == store.pipes.end() || block == nullptr) {
            return Failure;
        }
        found->second.driverBlock = block;
    }
    if (block->chainEntry != nullptr) {
        return block->chainEntry(block, PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(link), 0);
    }
    return 0;
}

LONG DisconnectDriverHandle(IsisHandleBlock* block) {
    bool connected = false;
    {
        Store& store = Pipes();
        std::lock_guard<std::mutex> guard(store.lock);
        for (auto& [handle, pipe] : store.pipes) {
            if (pipe.driverBlock == block) {
                pipe.driverBlock = nullptr;
                connected = true;
            }
        }
    }
    if (connected && block != nullptr && block->chainEntry != nullptr) {
        block->chainEntry(block, PIX_DRV_SETNEXT, 0, 0);
    }
    return 0;
}

LONG OpenReader(IsisModuleLink* link, LONG_PTR* reader) {
    Store& store = Pipes();
    std::lock_guard<std::mutex> guard(store.lock);
    const LONG_PTR pipe = PipeOf(link);
    if (reader == nullptr || store.pipes.count(pipe) == 0) {
        return Failure;
    }
    *reader = store.nextHandle++;
    store.readers.emplace(*reader, Reader{pipe});
    return 0;
}

LONG Read(LONG_PTR reader, LPBYTE buffer, LONG size) {
    Store& store = Pipes();
    std::lock_guard<std::mutex> guard(store.lock);
    const auto found = store.readers.find(reader);
    if (found == store.readers.end() || buffer == nullptr || size <= 0) {
        return Failure;
    }
    PageContainer page;
    const auto pipe = store.pipes.find(found->second.pipe);
    if (pipe == store.pipes.end() || !PageOf(pipe->second, page)) {
        return Failure;
    }
    size_t& position = found->second.position;
    if (position >= page.data.size()) {
        return Failure;  // the end of the page
    }
    const size_t count = std::min<size_t>(static_cast<size_t>(size), page.data.size() - position);
    std::memcpy(buffer, page.data.data() + position, count);
    position += count;
    return static_cast<LONG>(count);
}

LONG CloseReader(LONG_PTR reader) {
    Store& store = Pipes();
    std::lock_guard<std::mutex> guard(store.lock);
    return store.readers.erase(reader) == 1 ? 0 : Failure;
}

}  // namespace ModulePipes
