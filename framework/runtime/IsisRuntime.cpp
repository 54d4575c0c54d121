// Loading the run-time module and calling its ordinals.
#include "runtime/IsisRuntime.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Turns ordinals into callable pointers and supplies a fallback answer where none is found. Each
// wrapper asks Entry for a typed pointer, which goes through EntryPoint: first the override table,
// then GetProcAddress on the module handle, which is loaded by the first request that no override
// answers. Pointers are not cached, so a changed override takes effect at the next lookup. The
// module handle and the override table are the shared state, and both come into being on first
// use.
HMODULE LoadedModule() {
    static HMODULE module = nullptr;
    static std::once_flag loaded;
    // Loaded once and kept for the life of the process, as an imported module would be.
    std::call_once(loaded, [] { module = LoadLibraryA(IsisRuntime::ModuleName); });
    // A failed load is not tried again: the handle stays null, and an ordinal without an override
    // then has no entry point.
    return module;
}

struct Overrides {
    std::mutex lock;
    std::map<WORD, FARPROC> entries;
    // Lets EntryPoint skip the lock and the search while there are no overrides. It is atomic
    // because it is read outside the lock.
    std::atomic<bool> any{false};
};

Overrides& EntryOverrides() {
    static Overrides overrides;
    return overrides;
}

}  // namespace

void IsisRuntime::OverrideEntryPoint(WORD ordinal, FARPROC entry) {
    Overrides& overrides = EntryOverrides();
    std::lock_guard<std::mutex> guard(overrides.lock);
    if (entry != nullptr) {
        overrides.entries[ordinal] = entry;
    } else {
        overrides.entries.erase(ordinal);
    }
    // Set under the same lock as the map, so that two threads overriding at once cannot leave the
    // flag out of step with it. Erasing the last entry turns the lock-free path back on.
    overrides.any = !overrides.entries.empty();
}

FARPROC IsisRuntime::EntryPoint(WORD ordinal) {
    Overrides& overrides = EntryOverrides();
    if (overrides.any) {
        std::lock_guard<std::mutex> guard(overrides.lock);
        const auto found = overrides.entries.find(ordinal);
        if (found != overrides.entries.end()) {
            return found->second;
        }
    }
    HMODULE module = LoadedModule();
    // GetProcAddress takes an ordinal in the low word of its name pointer, which is what
    // MAKEINTRESOURCEA builds.
    return module != nullptr ? GetProcAddress(module, MAKEINTRESOURCEA(ordinal)) : nullptr;
}

bool IsisRuntime::Open() {
    auto open = Entry<IsisModuleFunction>(IsisRuntimeOrdinal::OpenModule);
    if (open == nullptr) {
        return false;
    }
    // The result is dropped, so true means that the entry point was found and called, no more.
    open();
    return true;
}

void IsisRuntime::Close() {
    if (auto close = Entry<IsisModuleFunction>(IsisRuntimeOrdinal::CloseModule)) {
        close();
    }
}

LONG IsisRuntime::PassToNextModule(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                                   LONG_PTR parameter2) {
    auto pass = Entry<IsisPassToNextModuleFunction>(IsisRuntimeOrdinal::PassToNextModule);
    return pass != nullptr ? pass(handle, message, parameter1, parameter2) : 0;
}

LONG IsisRuntime::ErrorText(IsisHandleBlock* block, LONG code, char* buffer, LONG size) {
    auto text = Entry<IsisErrorTextFunction>(IsisRuntimeOrdinal::ErrorText);
    return text != nullptr ? text(0, block, code, buffer, size) : -1;
}

WORD IsisRuntime::CurrentLanguage() {
    constexpr WORD EnglishUnitedStates = 1033;
    auto current = Entry<IsisModuleFunction>(IsisRuntimeOrdinal::CurrentLanguage);
    return current != nullptr ? static_cast<WORD>(current()) : EnglishUnitedStates;
}

void IsisRuntime::SetLanguage(WORD languageId) {
    auto set = Entry<IsisSetLanguageFunction>(IsisRuntimeOrdinal::SetLanguage);
    if (set != nullptr) {
        set(languageId);
    }
}

void IsisRuntime::RegisterLocalisationFile(const char* fileName) {
    auto registerFile =
        Entry<IsisRegisterLocalisationFileFunction>(IsisRuntimeOrdinal::RegisterLocalisationFile);
    if (registerFile != nullptr) {
        registerFile(fileName);
    }
}

void IsisRuntime::SetDriverContext(const char* moduleBaseName) {
    auto setContext = Entry<IsisSetDriverContextFunction>(IsisRuntimeOrdinal::SetDriverContext);
    if (setContext != nullptr) {
        setContext(moduleBaseName);
    }
}

std::string IsisRuntime::Translate(const char* english) {
    if (english == nullptr) {
        return {};
    }
    auto lookUp = Entry<IsisLookUpTranslationFunction>(IsisRuntimeOrdinal::LookUpTranslation);
    auto copy = Entry<IsisCopyTranslationFunction>(IsisRuntimeOrdinal::CopyTranslation);
    // Looking up gives the translation and its length, copying fetches the characters; one is of
    // no use without the other.
    if (lookUp == nullptr || copy == nullptr) {
        return english;
    }
    LONG length = 0;
    LPVOID translation = lookUp(english, &length);
    if (translation == nullptr || length <= 0) {
        return english;
    }
    // One byte more than the reported length leaves room for the terminator: length 5 gives 6
    // bytes, copy is told of 5, and the last is set to zero.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    copy(buffer.data(), translation, length);
    buffer.back() = '\0';
    // Built from a char pointer, the string ends at the first zero byte, even if that comes before
    // length.
    return buffer.data();
}
