// The debug image dump: raw page data appended to files in the user's temporary folder.
//
// Each page's file is created here, exclusively, in the user's own temporary folder, and only
// that file is appended to; a name planted in the folder beforehand is never written through.
#include "image/DebugImageDump.h"

#include "helpers/CCriticalSection.h"
#include "helpers/CSectionLock.h"
#include "logs/DriverLog.h"
#include "tovex/ScopedWin32Handle.h"

namespace {

// Attempts at a fresh ".jpg" name before the page is given up.
constexpr int kNameAttempts = 8;

struct DumpState {
    CCriticalSection lock;
    std::string fileName;
};

DumpState& Dump() {
    static DumpState state;
    return state;
}

// A new, empty file of our own for the next page; empty when none could be made.
std::string CreateDumpFile(bool jpeg) {
    char folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof(folder), folder);
    if (length == 0 || length >= sizeof(folder)) {
        return {};
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char name[MAX_PATH] = {};
        // The system makes a unique name and creates the file under it.
        if (GetTempFileNameA(folder, "Img", 0, name) == 0) {
            return {};
        }
        if (!jpeg) {
            return name;
        }
        // A JPEG page gets the same name with ".jpg" added, created as a new file.
        std::string jpegName = std::string(name) + ".jpg";
        tovex::base::ScopedWin32Handle file(CreateFileA(jpegName.c_str(), GENERIC_WRITE,
                                                        FILE_SHARE_READ, nullptr, CREATE_NEW,
                                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        DeleteFileA(name);
        if (file.IsValid()) {
            return jpegName;
        }
    }
    return {};
}

}  // namespace

void WriteDebugImage(LPCVOID data, DWORD length, bool lastBlock, bool jpeg) {
    if (IsWriteImageOn()) {
        WriteBinaryImage(data, length, lastBlock, jpeg);
    }
}

void WriteBinaryImage(LPCVOID data, DWORD length, bool lastBlock, bool jpeg) {
    DumpState& dump = Dump();
    CSectionLock guard(&dump.lock);
    if (dump.fileName.empty()) {
        dump.fileName = CreateDumpFile(jpeg);
        if (!dump.fileName.empty()) {
            DriverLogPrintf("WriteBinaryImage save to %s", dump.fileName.c_str());
        }
    }
    AppendBytesToFile(dump.fileName.c_str(), data, length);
    if (lastBlock) {
        if (!dump.fileName.empty()) {
            DriverLogPrintf("WriteBinaryImage close %s", dump.fileName.c_str());
        }
        dump.fileName.clear();
    }
}

void AppendBytesToFile(LPCSTR fileName, LPCVOID data, DWORD length) {
    if (fileName == nullptr || fileName[0] == '\0' || data == nullptr) {
        return;
    }
    tovex::base::ScopedWin32Handle file(CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_READ,
                                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                    nullptr));
    if (!file.IsValid()) {
        return;
    }
    SetFilePointer(file.Get(), 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file.Get(), data, length, &written, nullptr);
}

std::string GetDebugImageName() {
    DumpState& dump = Dump();
    CSectionLock guard(&dump.lock);
    return dump.fileName;
}

void ClearDebugImageName() {
    DumpState& dump = Dump();
    CSectionLock guard(&dump.lock);
    dump.fileName.clear();
}
