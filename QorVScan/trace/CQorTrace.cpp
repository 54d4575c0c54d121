// The trace log: line prefix, time stamps from the start time and the performance counter,
// thread names in a thread-local slot, rotation, and the hex and command dumps.
#include "trace/CQorTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/TextCopy.h"

namespace {

// The slot of thread names, taken when the library loads and given back when it goes.
class NameSlot {
public:
    // The slot index is per process while its content is per thread. TlsAlloc can run out of
    // slots, and the class then keeps TLS_OUT_OF_INDEXES, so users of Index() must test for that
    // value before they touch the slot.
    NameSlot() : index_(TlsAlloc()) {}
    ~NameSlot() {
        if (index_ != TLS_OUT_OF_INDEXES)
            TlsFree(index_);
    }
    NameSlot(const NameSlot&) = delete;
    NameSlot& operator=(const NameSlot&) = delete;
    DWORD Index() const { return index_; }

private:
    DWORD index_;
};

// Built on the first call. The CQorTrace constructor calls it on purpose, so that the slot exists
// before the trace object is complete and therefore outlives it at static destruction.
NameSlot& ThreadNameSlot() {
    static NameSlot slot;
    return slot;
}

// Null means either that no slot could be had or that this thread has set no name, since a new
// slot reads as null in every thread. The string belongs to the calling thread's slot, and only
// SetThreadName and ClearThreadName delete it.
std::string* StoredName() {
    const DWORD index = ThreadNameSlot().Index();
    if (index == TLS_OUT_OF_INDEXES)
        return nullptr;
    return static_cast<std::string*>(TlsGetValue(index));
}

// Three characters go out for each byte, the high digit first: 0x2A becomes "2A " with its
// trailing blank. A count of zero leaves the line as it was.
void AppendHex(std::string& line, const BYTE* bytes, std::size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 0x0F];
        line += ' ';
    }
}

struct CommandNameEntry {
    BYTE code;
    const char* name;
};

constexpr CommandNameEntry kCommandNames[] = {
    {0x00, "TestUnitReady"},  {0x03, "RequestSense"},  {0x12, "Inquiry"},
    {0x15, "ModeSelect"},     {0x16, "ReserveUnit"},   {0x17, "ReleaseUnit"},
    {0x1A, "ModeSense"},      {0x1B, "Scan"},          {0x1C, "ReceiveDiagnostic"},
    {0x1D, "SendDiagnostic"}, {0x24, "SetWindow"},     {0x25, "GetWindow"},
    {0x28, "Read"},           {0x2A, "Send"},          {0x31, "ObjectPosition"},
    {0xC3, "Rescan"},         {0xC4, "Discard"},       {0xD5, "GetScanMode"},
    {0xD6, "DefineScanMode"}, {0xD8, "StopBatch"},     {0xD9, "SleepControl"},
    {0xE0, "GetAdjustData"},  {0xE1, "SetAdjustData"},
};

// Holds the trace lock for a scope.
class TraceLock {
public:
    // The section is held by reference, so it must outlive this object. The destructor leaves it
    // on every way out of the scope, early returns and exceptions included.
    explicit TraceLock(CRITICAL_SECTION& section) : section_(section) {
        EnterCriticalSection(&section_);
    }
    ~TraceLock() { LeaveCriticalSection(&section_); }
    TraceLock(const TraceLock&) = delete;
    TraceLock& operator=(const TraceLock&) = delete;

private:
    CRITICAL_SECTION& section_;
};

}  // namespace

CQorTrace& CQorTrace::Get() {
    static CQorTrace trace;
    return trace;
}

CQorTrace::CQorTrace() {
    InitializeCriticalSection(&lock_);
    // Makes the name slot now rather than at the first name, which fixes the order of destruction
    // of the two statics.
    ThreadNameSlot();
    // Wall-clock time is read only here. Now() adds the counter's progress to this pair of start
    // values, so a later change of the system clock does not move the stamps. The frequency keeps
    // its default of 1 if the query fails, so the division there never meets zero.
    GetLocalTime(&startTime_);
    LARGE_INTEGER value{};
    if (QueryPerformanceFrequency(&value) && value.QuadPart > 0)
        counterFrequency_ = value.QuadPart;
    if (QueryPerformanceCounter(&value))
        startCounter_ = value.QuadPart;
}

CQorTrace::~CQorTrace() {
    DeleteCriticalSection(&lock_);
}

bool CQorTrace::SetLogFile(const char* fileName) {
    if (fileName == nullptr || *fileName == '\0')
        return false;
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof folder, folder);
    // GetTempPathA gives 0 on failure and the size it needs when the buffer is too small. The
    // folder it returns ends in a backslash, so the name can be appended directly.
    if (length == 0 || length >= sizeof folder)
        return false;
    std::string path = std::string(folder) + fileName;
    if (path.size() >= MAX_PATH)
        return false;
    // Everything that can fail is done before this point, and path and flag change together under
    // the lock. The file itself is not opened until the first line is written.
    TraceLock lock(lock_);
    path_ = std::move(path);
    enabled_ = true;
    return true;
}

void CQorTrace::Disable() {
    TraceLock lock(lock_);
    enabled_ = false;
    path_.clear();
}

bool CQorTrace::IsEnabled() const {
    TraceLock lock(lock_);
    return enabled_;
}

std::string CQorTrace::Path() const {
    TraceLock lock(lock_);
    return path_;
}

std::string CQorTrace::Folder() const {
    TraceLock lock(lock_);
    const std::size_t slash = path_.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
}

// Multiplies before dividing to keep the milliseconds. With a frequency of 10,000,000 and
// 25,000,000 counts since the start, 2,500 ms have passed, which is 25,000,000 FILETIME ticks of
// 100 ns. A negative difference counts as zero, and if the start time cannot be converted the
// start time itself is returned.
SYSTEMTIME CQorTrace::Now() const {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const LONGLONG elapsedMs = (counter.QuadPart - startCounter_) * 1000 / counterFrequency_;
    FILETIME start{};
    SYSTEMTIME now = startTime_;
    if (!SystemTimeToFileTime(&startTime_, &start))
        return now;
    ULONGLONG ticks = (ULONGLONG{start.dwHighDateTime} << 32) | start.dwLowDateTime;
    ticks += static_cast<ULONGLONG>(elapsedMs > 0 ? elapsedMs : 0) * 10000;
    FILETIME stamped{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    FileTimeToSystemTime(&stamped, &now);
    return now;
}

std::string CQorTrace::LinePrefix(const SYSTEMTIME& time, const std::string& threadName,
                                  DWORD threadId) {
    char prefix[128];
    // The name is padded to eight characters and the thread number is hexadecimal: KOBA with
    // thread 0x1A4 gives "[KOBA    :000001a4]". The buffer bounds the result to 127 characters, so
    // a very long name cuts off the end of the prefix.
    std::snprintf(prefix, sizeof prefix, "%04d/%02d/%02d %02d:%02d:%02d.%03d  [%-8s:%08x]  ",
                  time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                  time.wMilliseconds, threadName.c_str(), static_cast<unsigned>(threadId));
    return prefix;
}

std::string CQorTrace::GenerationPath(const std::string& path, int generation) {
    const std::size_t slash = path.find_last_of('\\');
    const std::size_t dot = path.find_last_of('.');
    // A dot counts as the start of the extension only after the last backslash. "C:\T\log.txt"
    // with 3 becomes "C:\T\log3.txt", while "C:\T.x\log" becomes "C:\T.x\log3".
    const std::size_t insert =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
    return path.substr(0, insert) + std::to_string(generation) + path.substr(insert);
}

// The caller must hold the lock and must have closed its handle to the current file, because that
// handle is opened without delete sharing and would block the move.
void CQorTrace::RotateLocked() {
    // Oldest first: generation 9 goes, each younger one moves up, the current file becomes 0.
    for (int generation = 9; generation >= 0; --generation) {
        const std::string target = GenerationPath(path_, generation);
        // MoveFileA does not replace an existing file, so the target has to go first. Missing
        // generations simply make both calls fail, which is ignored.
        DeleteFileA(target.c_str());
        const std::string source = generation == 0 ? path_ : GenerationPath(path_, generation - 1);
        MoveFileA(source.c_str(), target.c_str());
    }
}

bool CQorTrace::WriteLine(const char* text) {
    TraceLock lock(lock_);
    // Tested again although Trace and the dumps have asked already: they let go of the lock in
    // between, and Disable may have run on another thread.
    if (!enabled_)
        return false;
    HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    // The size is checked before the new line is added, so a file can end up past the limit by the
    // line that crossed it. The next call then rotates and opens a fresh file.
    if (GetFileSizeEx(file, &size) && size.QuadPart > static_cast<LONGLONG>(kRotationSize)) {
        CloseHandle(file);
        RotateLocked();
        file = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
    }
    std::string line = LinePrefix(Now(), ThreadName(), GetCurrentThreadId());
    if (text != nullptr)
        line += text;
    line += "\r\n";
    LARGE_INTEGER zero{};
    // OPEN_ALWAYS leaves the file position at the start, so without this seek each line would
    // overwrite the beginning of the log.
    bool written = SetFilePointerEx(file, zero, nullptr, FILE_END) != FALSE;
    DWORD count = 0;
    written = written &&
              WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &count, nullptr) &&
              count == line.size();
    CloseHandle(file);
    return written;
}

bool CQorTrace::Trace(const char* format, ...) {
    if (!IsEnabled() || format == nullptr)
        return false;
    char text[kMaximumText + 1];
    va_list arguments;
    va_start(arguments, format);
    // Cuts the text to kMaximumText characters and terminates it. The line prefix is added later
    // by WriteLine and does not count towards that limit.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return WriteLine(text);
}

bool CQorTrace::TraceHex(const char* label, const void* data, std::size_t length) {
    if (!IsEnabled())
        return false;
    std::string line;
    if (label != nullptr && *label != '\0') {
        line = label;
        line += "   ";
    }
    const auto* bytes = static_cast<const BYTE*>(data);
    if (bytes != nullptr) {
        // At 64 bytes the two halves would meet exactly, so the whole block is shown. From 65 on
        // at least one byte is left out between them.
        if (length >= 65) {
            AppendHex(line, bytes, 32);
            line += "... ";
            AppendHex(line, bytes + length - 32, 32);
        } else {
            AppendHex(line, bytes, length);
        }
    }
    return WriteLine(line.c_str());
}

// The command block must hold as many bytes as CommandLength gives for its first byte. A code
// without a length gives a line with the name alone. Command and data are two separate WriteLine
// calls, so lines of other threads can come between them.
bool CQorTrace::TraceCommand(const char* label, const BYTE* commandBlock, const void* data,
                             std::size_t length) {
    if (!IsEnabled() || commandBlock == nullptr)
        return false;
    const char* name = CommandName(commandBlock[0]);
    std::string caption = label != nullptr ? std::string(label) + ": " + name : std::string(name);
    bool written = TraceHex(caption.c_str(), commandBlock, CommandLength(commandBlock[0]));
    if (data != nullptr) {
        const std::string dataCaption =
            label != nullptr ? std::string(label) + ": Data" : std::string("Data");
        // The call stands before "&& written" so that the data line is still tried when the
        // command line failed.
        written = TraceHex(dataCaption.c_str(), data, length) && written;
    }
    return written;
}

bool CQorTrace::SetThreadName(const char* name) {
    const DWORD index = ThreadNameSlot().Index();
    if (index == TLS_OUT_OF_INDEXES)
        return false;
    try {
        // The copy is made before the old name is deleted, so running out of memory leaves the
        // thread with its former name.
        auto* copy = new std::string(name != nullptr ? name : "");
        delete StoredName();
        if (!TlsSetValue(index, copy)) {
            delete copy;
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

void CQorTrace::ClearThreadName() {
    const DWORD index = ThreadNameSlot().Index();
    if (index == TLS_OUT_OF_INDEXES)
        return;
    delete StoredName();
    // Resets the slot after the delete, so that ThreadName falls back to the default and a second
    // call deletes null.
    TlsSetValue(index, nullptr);
}

std::string CQorTrace::ThreadName() {
    const std::string* name = StoredName();
    return name != nullptr ? *name : std::string("KOBA");
}

// This list and kCommandNames are kept separately. 0x3B, 0x3C and 0xFF have a length here but no
// name there, so they are dumped as UnknownCommand with ten bytes. A new command needs an entry in
// both.
std::size_t CQorTrace::CommandLength(BYTE code) {
    switch (code) {
        case 0x00:
        case 0x03:
        case 0x12:
        case 0x15:
        case 0x16:
        case 0x17:
        case 0x1A:
        case 0x1B:
        case 0x1C:
        case 0x1D:
        case 0xC3:
        case 0xC4:
        case 0xD5:
        case 0xD6:
        case 0xD8:
        case 0xD9:
            return 6;
        case 0x24:
        case 0x25:
        case 0x28:
        case 0x2A:
        case 0x31:
        case 0x3B:
        case 0x3C:
        case 0xFF:
            return 10;
        default:
            return code >= 0xE0 && code <= 0xEF ? 10 : 0;
    }
}

const char* CQorTrace::CommandName(BYTE code) {
    for (const auto& entry : kCommandNames) {
        if (entry.code == code)
            return entry.name;
    }
    return "UnknownCommand";
}
