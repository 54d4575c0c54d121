// The system's texts for its error numbers, as FormatMessageA gives them.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "system/CallFailure.h"
#include "errhandlingapi.h"
#include "memoryapi.h"
#include "stringapiset.h"
#include "winbase.h"
#include "fileapi.h"
#include "winerror.h"

using tovex::platform::FailWith;

namespace {

// Answers FormatMessageA from a constant table of English texts keyed by Win32 error number. A
// call first has its flags and language checked, then TextOf finds the text by binary search, and
// the result goes either into the caller's buffer or into a block made by Allocate. The search
// only works on a table in ascending order, which is enforced at compile time. There is no state
// besides that table, so one call never depends on another.
struct SystemText {
    // The plain Win32 number and the key of the search, so it must be unique in the table. TextOf
    // turns the HRESULT form into this one before it searches.
    DWORD error;
    std::string_view text;
};

// In the order of the numbers.
constexpr std::array<SystemText, 115> kSystemTexts = {{
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_BLOCK, "The storage control block address is invalid."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_ACCESS, "The access code is invalid."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_BAD_UNIT, "The system cannot find the device specified."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_BAD_COMMAND, "The device does not recognize the command."},
    {ERROR_CRC, "Data error (cyclic redundancy check)."},
    {ERROR_BAD_LENGTH, "The program issued a command but the command length is incorrect."},
    {ERROR_SEEK, "The drive cannot locate a specific area or track on the disk."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the "
     "file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_BAD_NETPATH, "The network path was not found."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_SEM_TIMEOUT, "The semaphore timeout period has expired."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_WAIT_NO_CHILDREN, "There are no child processes to wait for."},
    {ERROR_NEGATIVE_SEEK,
     "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_DISCARDED, "The segment is already discarded and cannot be locked."},
    {ERROR_NOT_LOCKED, "The segment is already unlocked."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
    {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_BAD_PIPE, "The pipe state is invalid."},
    {ERROR_PIPE_BUSY, "All pipe instances are busy."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore."},
    {ERROR_PARTIAL_COPY,
     "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
    {ERROR_INVALID_LOCK_RANGE,
     "A requested file lock operation cannot be processed due to an invalid byte range."},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
    {ERROR_ARITHMETIC_OVERFLOW, "Arithmetic result exceeded 32 bits."},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application "
     "request."},
    {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state."},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_UNRECOGNIZED_VOLUME,
     "The volume does not contain a recognized file system. Please make sure that all required "
     "file system drivers are loaded and that the volume is not corrupted."},
    {ERROR_FILE_INVALID,
     "The volume for a file has been externally altered so that the opened file is no longer "
     "valid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_REGISTRY_CORRUPT,
     "The registry is corrupted. The structure of one of the files containing registry data is "
     "corrupted, or the system's memory image of the file is corrupted, or the file could not "
     "be recovered because the alternate copy or log was absent or corrupted."},
    {ERROR_REGISTRY_IO_FAILED,
     "An I/O operation initiated by the registry failed unrecoverably. The registry could not "
     "read in, or write out, or flush, one of the files that contain the system's image of the "
     "registry."},
    {ERROR_KEY_DELETED,
     "Illegal operation attempted on a registry key that has been marked for "
     "deletion."},
    {ERROR_KEY_HAS_CHILDREN,
     "Cannot create a symbolic link in a registry key that already has subkeys or values."},
    {ERROR_NO_UNICODE_TRANSLATION,
     "No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_DLL_INIT_FAILED, "A dynamic link library (DLL) initialization routine failed."},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
    {ERROR_MAPPED_ALIGNMENT,
     "The base address or the file offset specified does not have the proper alignment."},
    {ERROR_NO_ASSOCIATION,
     "No application is associated with the specified file for this operation."},
    {ERROR_MESSAGE_SYNC_ONLY, "The message can be used only with synchronous operations."},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected."},
    {ERROR_NOT_FOUND, "Element not found."},
    {ERROR_INTERNAL_ERROR, "An internal error occurred."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_INVALID_MENU_HANDLE, "Invalid menu handle."},
    {ERROR_INVALID_CURSOR_HANDLE, "Invalid cursor handle."},
    {ERROR_INVALID_GW_COMMAND, "Invalid GW_* command."},
    {ERROR_TLW_WITH_WSCHILD, "Cannot create a top-level child window."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_WINDOW_OF_OTHER_THREAD, "Invalid window; it belongs to other thread."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."},
    {ERROR_CLASS_HAS_WINDOWS, "Class still has open windows."},
    {ERROR_INVALID_INDEX, "Invalid index."},
    {ERROR_CONTROL_ID_NOT_FOUND, "Control ID not found."},
    {ERROR_INVALID_MSGBOX_STYLE, "Invalid message box style."},
    {ERROR_INVALID_THREAD_ID, "Invalid thread identifier."},
    {ERROR_NO_SYSTEM_RESOURCES,
     "Insufficient system resources exist to complete the requested service."},
    {ERROR_MENU_ITEM_NOT_FOUND, "A menu item was not found."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_INVALID_DATATYPE, "The specified datatype is invalid."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND,
     "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND,
     "The specified resource name cannot be found in the image file."},
    {ERROR_RESOURCE_LANG_NOT_FOUND,
     "The specified resource language ID cannot be found in the image file."},
    {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
    {ERROR_DEVICE_NOT_AVAILABLE, "The device is not ready for use."},
}};

// The lookup below relies on the order; an entry left out of the count would be empty.
constexpr bool IsOrderedAndComplete() {
    for (size_t i = 0; i < kSystemTexts.size(); ++i) {
        // The array has a fixed size, so with fewer initialisers than 115 the remaining entries
        // hold error 0 and an empty text, which is what this test finds. More than 115 do not
        // compile in the first place. Adding a text therefore means raising the count too.
        if (kSystemTexts[i].text.empty())
            return false;
        // The order is strict: >= turns down a repeated number as well as a misplaced one, so 5
        // after 5 fails just like 5 after 6. The first entry has no predecessor, so i > 0 must be
        // tested before the entry at i - 1 is read.
        if (i > 0 && kSystemTexts[i - 1].error >= kSystemTexts[i].error)
            return false;
    }
    return true;
}
// Stops the build when the table breaks the rule, so TextOf need not check anything at run time.
// Without it, a misplaced entry would only show as some numbers not being found.
static_assert(IsOrderedAndComplete());

// The upper 16 bits that HRESULT_FROM_WIN32 puts on a Win32 error, whose own number stays in the
// lower 16: error 5 becomes 0x80070005.
constexpr DWORD kWin32ErrorFacility = 0x80070000u;  // HRESULT_FROM_WIN32

// Takes a number in either form, plain or wrapped as an HRESULT. An empty result means that the
// table has no entry for it, which FormatMessageA reports as ERROR_MR_MID_NOT_FOUND.
std::optional<std::string_view> TextOf(DWORD messageId) {
    // Only this exact upper half is stripped. 0x80070005 becomes 5 and finds "Access is denied.",
    // while 0x80004005 keeps its full value and matches no entry.
    if ((messageId & 0xFFFF0000u) == kWin32ErrorFacility)
        messageId &= 0xFFFFu;
    // Gives the first entry whose number is not below the one asked for, which need not be an
    // exact match.
    const auto found =
        std::lower_bound(kSystemTexts.begin(), kSystemTexts.end(), messageId,
                         [](const SystemText& entry, DWORD id) { return entry.error < id; });
    // The end must be tested first, since a number above the last entry leaves nothing to
    // dereference. The comparison then rejects gaps: asking for 10 lands on ERROR_BAD_FORMAT,
    // which is 11, and yields nothing.
    if (found == kSystemTexts.end() || found->error != messageId)
        return std::nullopt;
    // The view points at a string literal, so it stays valid for the whole run and nobody has to
    // release it.
    return found->text;
}

// The texts are English: neutral, default and English languages are all it has.
bool HasLanguage(DWORD languageId) {
    // Drops the sublanguage and keeps the low 10 bits, so regional variants count alike: 0x0409
    // and 0x0809 both give 0x09, LANG_ENGLISH, and 0x0400 gives LANG_NEUTRAL. German, 0x0407,
    // gives 0x07 and is refused.
    const WORD primary = PRIMARYLANGID(languageId);
    return primary == LANG_NEUTRAL || primary == LANG_ENGLISH;
}

// Puts the text into a new block and stores the block's address through the caller's pointer. The
// block then belongs to the caller, who releases it with LocalFree. If the allocation fails, the
// caller's pointer is not written.
DWORD Allocate(const std::string& text, LPSTR buffer, DWORD minimumSize) {
    // Here the caller's size is a lower limit, not an upper one. "Access is denied." with its line
    // break has 19 characters and needs 20 bytes with the terminator, so a minimum of 0 allocates
    // 20 and a minimum of 64 allocates 64.
    const SIZE_T size = std::max<SIZE_T>(text.size() + 1, minimumSize);
    // LMEM_FIXED makes the result a pointer that can be used at once, not a handle that must be
    // locked first.
    auto* memory = static_cast<char*>(LocalAlloc(LMEM_FIXED, size));
    if (memory == nullptr)
        return FailWith<DWORD>(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(memory, text.c_str(), text.size() + 1);
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is where the address goes.
    *reinterpret_cast<LPSTR*>(buffer) = memory;
    // Counts the characters without the terminator, and without any extra room the minimum size
    // added, so both ways of delivering a message return the same number.
    return static_cast<DWORD>(text.size());
}

}  // namespace

// Returns the number of characters delivered, without the terminator. The arguments are not used,
// so an insert such as %1 comes out as it stands in the table.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID /*lpSource*/, DWORD dwMessageId,
                            DWORD dwLanguageId, LPSTR lpBuffer, DWORD nSize,
                            va_list* /*Arguments*/) {
    // Module message tables do not exist here; with FROM_SYSTEM beside FROM_HMODULE the
    // system's texts answer, as they would for a module without the message.
    if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 ||
        (dwFlags & FORMAT_MESSAGE_FROM_STRING) != 0 || lpBuffer == nullptr)
        return FailWith<DWORD>(ERROR_INVALID_PARAMETER);
    // Checked before the number is looked up, so a language that is not available is reported as
    // such even when the number has no text either.
    if (!HasLanguage(dwLanguageId))
        return FailWith<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND);
    const auto text = TextOf(dwMessageId);
    if (!text)
        return FailWith<DWORD>(ERROR_MR_MID_NOT_FOUND);
    // A line width asks for the text without its line breaks.
    std::string message(*text);
    // The width sits in the low byte of the flags. Any non-zero value has the same effect: the
    // closing line break is left off and the text is not wrapped to that width. "Access is
    // denied." is then 17 characters instead of 19.
    if ((dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == 0)
        message += "\r\n";
    // Must come before the size check below, because in this mode nSize is a minimum that may well
    // be 0, and lpBuffer is the address of a pointer, not room for text.
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER)
        return Allocate(message, lpBuffer, nSize);
    // nSize has to cover the terminator as well: a message of 19 characters fits in 20 but not in
    // 19. A message that does not fit is not cut, and the buffer stays untouched.
    if (message.size() + 1 > nSize)
        return FailWith<DWORD>(ERROR_INSUFFICIENT_BUFFER);
    // The extra byte is the terminator that c_str() provides, already allowed for in the size
    // check.
    std::memcpy(lpBuffer, message.c_str(), message.size() + 1);
    return static_cast<DWORD>(message.size());
}
