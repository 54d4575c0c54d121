// The pipe store, the pipe's message function, readers and runs.
#include "ModulePipes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "PageContainers.h"

namespace ModulePipes {
namespace {

constexpr LONG Failure = -1;

struct Pipe {
    std::string moduleText;
    PIXMSGFUNC lastModule = nullptr;
    PageContainer collected;
    LONG_PTR source = 0;  // a connected page container, or 0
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

// What modules send into the pipe: tags and data are collected, everything else is accepted.
LONG PipeMessage(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    Store& store = Pipes();
    std::lock_guard<std::mutex> guard(store.lock);
    const auto found = store.pipes.find(reinterpret_cast<LONG_PTR>(handle));
    if (found == store.pipes.end()) {
        return Failure;
    }
    PageContainer& page = found->second.collected;
    switch (message & 0xFFFu) {
        case PIX_TAG_SET_LONG:
            page.tags[static_cast<LONG>(parameter1 & 0xFFFF)] = parameter2;
            return 0;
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

LONG Connect(IsisModuleLink* link, LONG_PTR container) {
    PageContainer probe;
    if (!PageContainers::Snapshot(container, probe)) {
        return Failure;
    }
    Store& store = Pipes();
    std::lock_guard<std::mutex> guard(store.lock);
    const auto found = store.pipes.find(PipeOf(link));
    if (found == store.pipes.end()) {
        return Failure;
    }
    found->second.source = container;
    return 0;
}

LONG Run(LPVOID linkOrBlock, LPBYTE buffer, LONG size) {
    PIXMSGFUNC lastModule = nullptr;
    LONG_PTR handle = 0;
    PageContainer page;
    {
        Store& store = Pipes();
        std::lock_guard<std::mutex> guard(store.lock);
        handle = PipeOf(static_cast<const IsisModuleLink*>(linkOrBlock));
        const auto found = store.pipes.find(handle);
        if (found == store.pipes.end() || !PageOf(found->second, page)) {
            return Failure;
        }
        lastModule = found->second.lastModule;
    }
    if (lastModule == nullptr) {
        return 0;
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

LONG ConnectDriverHandle(IsisHandleBlock* block, IsisModuleLink* link) {
    Store& store = Pipes();
    std::lock_guard<std::mutex> guard(store.lock);
    const auto found = store.pipes.find(PipeOf(link));
    if (found == store.pipes.end() || block == nullptr) {
        return Failure;
    }
    found->second.driverBlock = block;
    return 0;
}

LONG DisconnectDriverHandle(IsisHandleBlock* block) {
    Store& store = Pipes();
    std::lock_guard<std::mutex> guard(store.lock);
    for (auto& [handle, pipe] : store.pipes) {
        if (pipe.driverBlock == block) {
            pipe.driverBlock = nullptr;
        }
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
