// The framework's debug print: settings, line prefix, categories, hex dumps, file or debugger.
#include "debuglog/SDKDebugLogC.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "windows.h"
#include "SettingsFile.h"

namespace {

// Writes one trace for the whole process, filtered by a category mask. A print first makes sure
// the settings are read, then tests its category, and only then takes the line lock and sends
// prefix and text to the log file or, when none is open, to the debugger output. A hex dump holds
// that lock, which is recursive, across its own prints, so its rows stay together. The settings
// lock comes before the line lock, so Initialize must be called ahead of taking lineLock_.
constexpr const char* SettingsSection = "Scanner";
constexpr const char* DashLine = "----------------------------------------------------------\n";
constexpr LONG ShortDumpLimit = 512;
constexpr LONG ShortDumpLength = 64;
constexpr int BytesPerRow = 16;

// The classic 24-character local date and time, e.g. "Wed Jan  2 02:03:55 1980".
std::string LocalTimeText() {
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    char text[32] = {};
    // Months count from 1, so adding 11 modulo 12 turns January (1) into 0 and December (12) into
    // 11.
    std::snprintf(text, sizeof text, "%s %s %2u %02u:%02u:%02u %04u", weekdays[now.wDayOfWeek % 7],
                  months[(now.wMonth + 11) % 12], now.wDay, now.wHour, now.wMinute, now.wSecond,
                  now.wYear);
    return text;
}

// The full path of the library that holds this code (the driver library).
std::string ModulePath() {
    HMODULE module = nullptr;
    const DWORD flags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    // A function's address finds the module that contains it, and the reference count stays as it
    // was, so no FreeLibrary is due.
    if (!GetModuleHandleExA(flags, reinterpret_cast<LPCSTR>(&SDKDebugCategoryName), &module)) {
        return {};
    }
    char path[1024] = {};
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    // A path too long for the buffer makes the call return 1024, so the length is held to 1023; a
    // failure returns 0 and gives an empty string.
    return std::string(path, std::min<DWORD>(length, sizeof path - 1));
}

}  // namespace

const char* SDKDebugCategoryName(DWORD category) {
    switch (category) {
        case SDK_DEBUG_SCSI_CMD:
            return "SCSI_CMD";
        case SDK_DEBUG_SCSI_DATA:
            return "SCSI_DATA";
        case SDK_DEBUG_ISIS_MSG:
            return "ISIS_MSG";
        case SDK_DEBUG_SCAN_APP:
            return "SCAN_APP";
        case SDK_DEBUG_SCAN_THRD:
            return "SCAN_THRD";
        case SDK_DEBUG_FILT_THRD:
            return "FILT_THRD";
        case SDK_DEBUG_TWAIN_API:
            return "TWAIN_API";
        case SDK_DEBUG_TWAIN:
            return "TWAIN";
        case SDK_DEBUG_NETWORK:
            return "NETWORK";
        case SDK_DEBUG_POST_THRD:
            return "POST_THRD";
        case SDK_DEBUG_XML_STRM:
            return "XML_STRM";
        case SDK_DEBUG_PROFILE:
            return "PROFILE";
        default:
            return "UNKNOWN";
    }
}

SDKDebugLogC& SDKDebugLogC::Process() {
    static SDKDebugLogC log;
    return log;
}

SDKDebugLogC::~SDKDebugLogC() {
    // A log that was never used stays silent: Print would run Initialize and open the file just to
    // close it.
    if (initialised_) {
        Print(SDK_DEBUG_EVERY_CATEGORY, "Driver unloaded on %s\n", LocalTimeText().c_str());
    }
    CloseFile();
}

void SDKDebugLogC::Initialize() {
    if (initialised_) {
        return;
    }
    std::lock_guard<std::mutex> guard(initialiseLock_);
    if (initialised_) {
        return;
    }
    mask_ = SDKReadProfileInt(SettingsSection, "SDKDebug", 0);
    startTick_ = GetTickCount();
    append_ = SDKReadProfileInt(SettingsSection, "SDKDebugAppend", 0);
    char fileName[MAX_PATH + 1] = {};
    SDKReadProfileString(SettingsSection, "SDKDebugFile", "", fileName, sizeof fileName);
    if (fileName[0] != '\0') {
        OpenFile(fileName, append_ != 0);
    }
    maxLogging_ = SDKReadProfileInt(SettingsSection, "SDKDebugMaxLogging", 0);
    // Set after the settings, because other threads skip the lock once they see it, and before the
    // load line, whose own call of Initialize would otherwise lock the same non-recursive mutex
    // again.
    initialised_ = true;
    WriteLoadLine();
}

bool SDKDebugLogC::Passes(DWORD category) const {
    const LONG mask = mask_;
    // -2 is 0xFFFFFFFE and lacks the bit of SDK_DEBUG_UNKNOWN (1), so that category needs the
    // second test; so does category 0, which shares no bit with any mask.
    return (category & static_cast<DWORD>(mask)) != 0 || mask == MaskEveryLineFlushed;
}

void SDKDebugLogC::PrintV(DWORD category, const char* format, va_list arguments) {
    Initialize();
    if (!Passes(category)) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(lineLock_);
    char line[LineBufferSize + 2] = {};
    // Unsigned subtraction survives a wrap of the tick counter; 12345 ms print as "  12.345".
    const unsigned elapsed = GetTickCount() - startTick_;
    int length =
        std::snprintf(line, LineBufferSize, "%4u.%03u t%-5x %-9s ", elapsed / 1000, elapsed % 1000,
                      static_cast<unsigned>(GetCurrentThreadId()), SDKDebugCategoryName(category));
    Write(line, static_cast<size_t>(std::min<int>(length, LineBufferSize - 1)));

    length = std::vsnprintf(line, LineBufferSize, format, arguments);
    size_t textLength = length < 0 ? 0 : std::min<size_t>(length, LineBufferSize - 1);
    // Line ends of the caller are stripped and one CR LF added, so a text may end with a newline
    // or not. At most 259 characters remain, which with CR, LF and the terminator fill the 262
    // bytes of the buffer.
    while (textLength > 0 && (line[textLength - 1] == '\r' || line[textLength - 1] == '\n')) {
        --textLength;
    }
    line[textLength++] = '\r';
    line[textLength++] = '\n';
    line[textLength] = '\0';
    Write(line, textLength);
    if (mask_ == MaskEveryLineFlushed && file_ != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(file_);
    }
}

void SDKDebugLogC::Print(DWORD category, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintV(category, format, arguments);
    va_end(arguments);
}

void SDKDebugLogC::HexDump(DWORD category, const char* description, const void* data, LONG length) {
    Initialize();
    if (!Passes(category)) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(lineLock_);
    Print(category, "Description: %s, Len %d\n", description != nullptr ? description : "",
          static_cast<int>(length));
    Print(category, "%s", DashLine);
    // Null data or a length below 1 gives no rows, though the heading prints the length as passed.
    const LONG total = data != nullptr && length > 0 ? length : 0;
    // 600 bytes with maxLogging_ 0 show 64, which is four rows and the "etc" line; 512 bytes still
    // show all 32 rows.
    const LONG shown = (total > ShortDumpLimit && maxLogging_ == 0) ? ShortDumpLength : total;
    const auto* bytes = static_cast<const BYTE*>(data);
    for (LONG row = 0; row < shown; row += BytesPerRow) {
        std::string text;
        char cell[16];
        std::snprintf(cell, sizeof cell, "%3d - ", static_cast<int>(row));
        text += cell;
        for (int place = 0; place < BytesPerRow; ++place) {
            if (row + place < shown) {
                std::snprintf(cell, sizeof cell, "%02x ", bytes[row + place]);
                text += cell;
            } else {
                text += "   ";
            }
        }
        for (int place = 0; place < BytesPerRow && row + place < shown; ++place) {
            const BYTE value = bytes[row + place];
            text += (value >= 0x20 && value <= 0x7F) ? static_cast<char>(value) : '.';
        }
        Print(category, "%s\n", text.c_str());
    }
    if (shown < total) {
        Print(category, "      ...etc...\n");
    }
    Print(category, "%s", DashLine);
}

void SDKDebugLogC::SetFile(const char* path) {
    // Without this the next print would read the settings and replace the file and mask chosen
    // here.
    Initialize();
    std::lock_guard<std::recursive_mutex> guard(lineLock_);
    CloseFile();
    if (path == nullptr) {
        mask_ = 0;
        return;
    }
    OpenFile(path, true);
    // All bits set let every category but 0 through, without the flush after each line that -2
    // brings; the mask must be set before the load line, which 0 would drop.
    mask_ = -1;
    WriteLoadLine();
}

void SDKDebugLogC::Write(const char* text, size_t length) {
    if (file_ != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file_, text, static_cast<DWORD>(length), &written, nullptr);
    } else {
        OutputDebugStringA(std::string(text, length).c_str());
    }
}

void SDKDebugLogC::OpenFile(const char* path, bool append) {
    // Overwrites file_, so an open file must be closed first. On failure Write falls back to the
    // debugger output.
    file_ = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ != INVALID_HANDLE_VALUE && append) {
        // OPEN_ALWAYS starts at the beginning of the file, where new lines would overwrite old
        // ones.
        SetFilePointer(file_, 0, nullptr, FILE_END);
    }
}

void SDKDebugLogC::CloseFile() {
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
}

void SDKDebugLogC::WriteLoadLine() {
    Print(SDK_DEBUG_EVERY_CATEGORY, "Driver %s loaded on %s\n", ModulePath().c_str(),
          LocalTimeText().c_str());
}

void SDKDebugPrintV(DWORD category, const char* format, va_list arguments) {
    SDKDebugLogC::Process().PrintV(category, format, arguments);
}

// Variable arguments can only be handed on as a va_list, hence the separate PrintV forms.
void SDKDebugPrint(DWORD category, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    SDKDebugPrintV(category, format, arguments);
    va_end(arguments);
}

void SDKDebugPrintDefault(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    SDKDebugPrintV(SDK_DEBUG_UNKNOWN, format, arguments);
    va_end(arguments);
}

void SDKDebugHexDump(DWORD category, const char* description, const void* data, LONG length) {
    SDKDebugLogC::Process().HexDump(category, description, data, length);
}

void SDKDebugSetFile(const char* path) {
    SDKDebugLogC::Process().SetFile(path);
}
