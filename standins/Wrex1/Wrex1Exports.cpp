// The ISIS run-time module's entry points and its ordinal table: each ordinal names the
// exported function behind it. Memory, files, byte inversion, texts and containers are real;
// the chain entry (23) answers 0, as the run-time has no chain of its own here.
#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "IsisRuntimeOrdinals.h"
#include "ModulePipes.h"
#include "PageContainers.h"
#include "RuntimeErrorTexts.h"
#include "RuntimeFiles.h"
#include "RuntimeTexts.h"
#include "tovex/modules.h"

// The open count is a hook of the Linux suites, exported by name there only: the Windows
// library exports its ordinal table and nothing else (cmake/CheckModuleExports.cmake).
#ifdef _WIN32
#define WREX_TEST_HOOK
#else
#define WREX_TEST_HOOK TOVEX_EXPORT
#endif

namespace {
// Counted by WrexOpenModule and WrexCloseModule only. No other entry point depends on it, so calls
// work whether or not the module was opened.
std::atomic<LONG> openCount{0};
constexpr LONG EnglishUnitedStates = 0x0409;
// The interface language a driver set; 0 until one is set, which answers U.S. English.
std::atomic<LONG> currentLanguage{0};
}  // namespace

extern "C" {

// A request for 0 bytes is raised to 1, because the C library may answer null for a size of 0,
// which a caller would take for a lack of memory. Both allocation ordinals lead here; `zeroFill`
// alone decides whether the block is cleared, not the ordinal used.
TOVEX_EXPORT LPVOID WrexAllocate(DWORD byteCount, LONG zeroFill) {
    return zeroFill != 0 ? std::calloc(byteCount == 0 ? 1 : byteCount, 1)
                         : std::malloc(byteCount == 0 ? 1 : byteCount);
}
// The block must come from WrexAllocate, as both use the C library's heap. Null is accepted and
// does nothing.
TOVEX_EXPORT LONG WrexFree(LPVOID block) {
    std::free(block);
    return 0;
}
TOVEX_EXPORT LONG WrexCloseFile(LONG_PTR file) {
    return RuntimeFiles::Close(file);
}
// Only the name is used. The file is opened for reading and must exist, whatever the other four
// arguments say.
TOVEX_EXPORT LONG_PTR WrexOpenFile(LPCSTR name, LONG, LONG, LONG, LONG) try {
    return RuntimeFiles::Open(name);
}
TOVEX_EXPORT_FAILS(static_cast<LONG_PTR>(0))
TOVEX_EXPORT LONG WrexReadFile(LONG_PTR file, LPSTR buffer, LONG count) try {
    // At most one byte arrives per call, so a caller that wants more has to loop until the answer
    // is 0 or negative.
    return RuntimeFiles::Read(file, buffer, count);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexPassToNextModule(PIXHANDLE, DWORD, LONG_PTR, LONG_PTR) {
    return 0;
}
TOVEX_EXPORT LONG WrexErrorText(LONG, IsisHandleBlock*, LONG code, LPSTR buffer, LONG size) try {
    // The text depends on the code alone; the first argument and the handle block are not used.
    return RuntimeErrorTexts::Write(code, buffer, size);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexOpenPipe(LONG, LONG_PTR moduleTextOrFunction, IsisModuleLink* link,
                               LONG isFunction) try {
    // `isFunction` tells how the LONG_PTR before it is to be read, as a module text or as a
    // function address. Any non-zero value means a function.
    return ModulePipes::Open(moduleTextOrFunction, link, isFunction != 0);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexClosePipe(IsisModuleLink* link) try { return ModulePipes::Close(link); }
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexRunPipe(LPVOID linkOrBlock, LPBYTE buffer, LONG size) try {
    return ModulePipes::Run(linkOrBlock, buffer, size);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexInvertBytes(const BYTE* source, LPBYTE destination, WORD byteCount) {
    // Null pointers are accepted only when there is nothing to invert.
    if (byteCount > 0 && (source == nullptr || destination == nullptr)) {
        return -1;
    }
    for (WORD index = 0; index < byteCount; ++index) {
        // The operator widens the byte to int, so the cast brings it back: 0x0F becomes 0xFFFFFFF0
        // and then 0xF0. Each byte is read before its place is written, so source and destination
        // may be the same buffer.
        destination[index] = static_cast<BYTE>(~source[index]);
    }
    return 0;
}
TOVEX_EXPORT LONG WrexConnectPipe(IsisModuleLink* link, LONG, LONG_PTR container) try {
    return ModulePipes::Connect(link, container);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexOpenTextPipe(LONG, LPCSTR moduleText, IsisModuleLink* link, LONG) try {
    // Does the same as WrexOpenPipe with `isFunction` at 0; the text pointer travels as a LONG_PTR
    // because Open takes both kinds in one parameter.
    return ModulePipes::Open(reinterpret_cast<LONG_PTR>(moduleText), link, false);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexOpenModule() {
    ++openCount;
    return 0;
}
TOVEX_EXPORT LONG WrexCloseModule() {
    --openCount;
    return 0;
}
WREX_TEST_HOOK LONG WrexOpenCount() {
    return openCount;
}
TOVEX_EXPORT LONG WrexOpenPipeReader(IsisModuleLink* link, LONG_PTR* reader) try {
    return ModulePipes::OpenReader(link, reader);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexReadPipe(LONG_PTR reader, LPBYTE buffer, LONG size, LONG) try {
    // The last argument is not used.
    return ModulePipes::Read(reader, buffer, size);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexClosePipeReader(LONG_PTR reader) try {
    return ModulePipes::CloseReader(reader);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexConnectDriverHandle(IsisHandleBlock* block, IsisModuleLink* link) try {
    return ModulePipes::ConnectDriverHandle(block, link);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexDisconnectDriverHandle(IsisHandleBlock* block) try {
    return ModulePipes::DisconnectDriverHandle(block);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexSetLanguage(LONG languageId) {
    // Only the low word is kept: 0x00010407 is stored as 0x0407. A value whose low word is 0
    // brings back the default.
    currentLanguage = languageId & 0xFFFF;
    return 0;
}
TOVEX_EXPORT LONG WrexCurrentLanguage() {
    // Read once, so that the value tested is the value returned even if another thread sets the
    // language in between.
    const LONG language = currentLanguage;
    return language != 0 ? language : EnglishUnitedStates;
}
TOVEX_EXPORT LONG WrexRegisterLocalisationFile(LPCSTR fileName) try {
    return RuntimeTexts::RegisterFile(fileName);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LPVOID WrexLookUpTranslation(LPCSTR english, LONG* length) try {
    // The result points to a std::string, not to characters. The caller must treat it as a handle,
    // pass it to WrexCopyTranslation and not free it, since the table owns it. The length set here
    // is the buffer size that the copy needs.
    const std::string* translation = RuntimeTexts::LookUp(english, length);
    return translation != nullptr ? const_cast<std::string*>(translation) : nullptr;
}
TOVEX_EXPORT_FAILS(static_cast<LPVOID>(nullptr))
TOVEX_EXPORT LPSTR WrexCopyTranslation(LPSTR buffer, LPVOID translation, LONG length) {
    // Without a translation the buffer is returned untouched; the English text is not copied in
    // its place. A length of 0 or less has to stop here, because the subtraction below would wrap
    // to a huge size.
    if (buffer == nullptr || translation == nullptr || length <= 0) {
        return buffer;
    }
    const auto* text = static_cast<const std::string*>(translation);
    // `length` includes the terminator: for "Hello" and a length of 4, three characters are copied
    // and the buffer holds "Hel". string::copy writes no terminator, so it is added afterwards.
    const size_t count = std::min<size_t>(text->size(), static_cast<size_t>(length) - 1);
    text->copy(buffer, count);
    buffer[count] = '\0';
    return buffer;
}
// The window is ignored, so a dialog keeps the texts it has.
TOVEX_EXPORT LONG WrexTranslateDialog(HWND) {
    return 0;
}
TOVEX_EXPORT LONG WrexSetDriverContext(LPCSTR moduleBaseName) try {
    // The context holds for every later lookup in the process, so each driver has to set its own
    // before it translates.
    return RuntimeTexts::SetContext(moduleBaseName);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexNotice() {
    // Three ordinals share this entry; none of them has anything to do here.
    return 0;
}
// A container is filled by setting tags and adding data in any number of pieces; ending the data
// closes it to further pieces. It lives until WrexFreeContainer, as nothing here frees it on its
// own.
TOVEX_EXPORT LONG WrexNewContainer(LONG_PTR* container) try {
    return PageContainers::New(container);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexFreeContainer(LONG_PTR container) try {
    return PageContainers::Free(container);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexSetContainerTag(LONG_PTR container, LONG tag, LONG_PTR value) try {
    return PageContainers::SetTag(container, tag, value);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexGetContainerTag(LONG_PTR container, LONG tag, LONG_PTR* value) try {
    return PageContainers::GetTag(container, tag, value);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexEndContainerData(LONG_PTR container) try {
    return PageContainers::EndData(container);
}
TOVEX_EXPORT_FAILS(-1)
TOVEX_EXPORT LONG WrexAddContainerData(LONG_PTR container, const void* data, LONG byteCount) try {
    return PageContainers::AddData(container, data, byteCount);
}
TOVEX_EXPORT_FAILS(-1)

namespace Ordinal = IsisRuntimeOrdinal;

// Functions are named by strings, so the compiler does not notice when an export is renamed and
// its entry is not. Several ordinals may name one function. The entry with the null name marks the
// end and must stay last.
const TovexOrdinalEntry TovexOrdinalTable[] = {
    {Ordinal::AllocateZeroed, "WrexAllocate"},
    {Ordinal::Allocate, "WrexAllocate"},
    {Ordinal::FreeZeroed, "WrexFree"},
    {Ordinal::Free, "WrexFree"},
    {Ordinal::CloseFile, "WrexCloseFile"},
    {Ordinal::OpenFile, "WrexOpenFile"},
    {Ordinal::ReadFile, "WrexReadFile"},
    {Ordinal::PassToNextModule, "WrexPassToNextModule"},
    {Ordinal::ErrorText, "WrexErrorText"},
    {Ordinal::OpenPipe, "WrexOpenPipe"},
    {Ordinal::ClosePipe, "WrexClosePipe"},
    {Ordinal::RunPipe, "WrexRunPipe"},
    {Ordinal::InvertBytes, "WrexInvertBytes"},
    {Ordinal::ConnectPipe, "WrexConnectPipe"},
    {Ordinal::OpenTextPipe, "WrexOpenTextPipe"},
    {Ordinal::CloseMiniFilterPipe, "WrexClosePipe"},
    {Ordinal::OpenModule, "WrexOpenModule"},
    {Ordinal::CloseModule, "WrexCloseModule"},
    {Ordinal::OpenPipeReader, "WrexOpenPipeReader"},
    {Ordinal::ReadPipe, "WrexReadPipe"},
    {Ordinal::ClosePipeReader, "WrexClosePipeReader"},
    {Ordinal::ConnectDriverHandle, "WrexConnectDriverHandle"},
    {Ordinal::DisconnectDriverHandle, "WrexDisconnectDriverHandle"},
    {Ordinal::SetLanguage, "WrexSetLanguage"},
    {Ordinal::CurrentLanguage, "WrexCurrentLanguage"},
    {Ordinal::RegisterLocalisationFile, "WrexRegisterLocalisationFile"},
    {Ordinal::LookUpTranslation, "WrexLookUpTranslation"},
    {Ordinal::CopyTranslation, "WrexCopyTranslation"},
    {Ordinal::TranslateDialog, "WrexTranslateDialog"},
    {Ordinal::SetDriverContext, "WrexSetDriverContext"},
    {Ordinal::FilterStartNotice, "WrexNotice"},
    {Ordinal::EndAddons, "WrexNotice"},
    {Ordinal::BeginAddons, "WrexNotice"},
    {Ordinal::NewContainer, "WrexNewContainer"},
    {Ordinal::FreeContainer, "WrexFreeContainer"},
    {Ordinal::SetContainerTag, "WrexSetContainerTag"},
    {Ordinal::GetContainerTag, "WrexGetContainerTag"},
    {Ordinal::EndContainerData, "WrexEndContainerData"},
    {Ordinal::AddContainerData, "WrexAddContainerData"},
    {0, nullptr},
};

}  // extern "C"
