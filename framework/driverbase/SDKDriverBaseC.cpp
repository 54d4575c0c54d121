// The driver base class: construction, the tag list, the module links and the kit defaults of
// its virtual operations.
#include "driverbase/SDKDriverBaseC.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "runtime/IsisRuntime.h"
#include "filters/CIPManager.h"
#include "runtime/ModuleBaseName.h"
#include "runtime/SDKDriverContextGuardC.h"
#include "runtime/KitText.h"
#include "debuglog/SDKDebugLogC.h"
#include "IsisTagNumbers.h"

namespace {

// The remembered index of the last GetTag hit, shared by every driver of the process. A look-up
// reads it once and uses it only when the entry there has the id asked for.
std::atomic<size_t> lastTagIndex{0};

}  // namespace

// The order matters at the end: the validity marker is written last, so an object that carries
// ValidityMarker already has its module base name filled in and folded to upper case. The tag list
// starts empty, and the derived class fills it through AddTag.
SDKDriverBaseC::SDKDriverBaseC() {
    SDKDebugPrintDefault("SDKDriverBaseC init\n");
    SetDriver(this);
    SDKGetModuleBaseName(m_Session.m_szModuleBaseName, sizeof m_Session.m_szModuleBaseName);
    // Only the letters a to z are folded, by plain arithmetic, so the result does not depend on
    // the locale: "abc_1" becomes "ABC_1". Other bytes stay as they are.
    for (char* letter = m_Session.m_szModuleBaseName; *letter != '\0'; ++letter) {
        if (*letter >= 'a' && *letter <= 'z') {
            *letter = static_cast<char>(*letter - 'a' + 'A');
        }
    }
    m_Session.m_lValidityMarker = ValidityMarker;
}

// The derived part is already destroyed when this body runs, so the pointers in the list may refer
// to tags that no longer exist. Clearing the vector drops the pointers without following them;
// keep it so, and call no tag from here.
SDKDriverBaseC::~SDKDriverBaseC() {
    // The tags belong to the derived class; only the list goes.
    m_TagRegistry.m_TagList.clear();
    SDKDebugPrintDefault("SDKDriverBaseC destroyed\n");
}

// ---- Tag list ----

void SDKDriverBaseC::AddTag(SDKTagBaseC* tag) {
    try {
        // The entry starts with number 0, which the look-ups by number refuse, so the tag can be
        // reached only by name until RefreshTagIds copies its real number.
        m_TagRegistry.m_TagList.push_back({tag, 0});
    } catch (const std::bad_alloc&) {
        // The list stays as it was.
    }
}

// A tag reached by name only has the number 0 (as every tag has before the driver reads the
// numbers), so 0 finds nothing.
SDKTagBaseC* SDKDriverBaseC::GetTag(DWORD id) {
    // Only the low 16 bits name the tag: an id of 0x00011234 looks for 0x1234, and 0x00010000
    // counts as 0.
    const WORD wanted = static_cast<WORD>(id & 0xFFFFu);
    if (wanted == 0) {
        throw PIX_ERR_NOTAG;
    }
    const std::vector<TagListEntry>& tags = m_TagRegistry.m_TagList;
    // The index is only a hint, and another driver with a different list may have stored it. The
    // bounds check and the number check below make a stale value harmless, which is why relaxed
    // ordering is enough: a miss merely costs the full search.
    const size_t remembered = lastTagIndex.load(std::memory_order_relaxed);
    if (remembered < tags.size() && tags[remembered].id == wanted) {
        return tags[remembered].tag;
    }
    for (size_t index = 0; index < tags.size(); ++index) {
        if (tags[index].id == wanted) {
            lastTagIndex.store(index, std::memory_order_relaxed);
            return tags[index].tag;
        }
    }
    throw PIX_ERR_NOTAG;
}

// The same search as GetTag for callers that can do without the tag: it answers null instead of
// throwing, and it neither reads nor changes the remembered index.
SDKTagBaseC* SDKDriverBaseC::FindTag(DWORD id) {
    const WORD wanted = static_cast<WORD>(id & 0xFFFFu);
    if (wanted == 0) {
        return nullptr;
    }
    for (const TagListEntry& entry : m_TagRegistry.m_TagList) {
        if (entry.id == wanted) {
            return entry.tag;
        }
    }
    return nullptr;
}

SDKTagBaseC* SDKDriverBaseC::GetTagByName(const char* name) {
    SDKTagBaseC* tag = FindTagByName(name);
    if (tag == nullptr) {
        throw PIX_ERR_NOTAG;
    }
    return tag;
}

// Asks each tag for its name instead of using the stored numbers, so it works before RefreshTagIds
// has run. Case is ignored, tags without a name are passed over, and of two tags with the same
// name the one added first wins.
SDKTagBaseC* SDKDriverBaseC::FindTagByName(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const TagListEntry& entry : m_TagRegistry.m_TagList) {
        const char* tagName = entry.tag->GetName();
        if (tagName != nullptr && strcasecmp(tagName, name) == 0) {
            return entry.tag;
        }
    }
    return nullptr;
}

// GetTag and FindTag compare the numbers stored in the list, not those in the tags. This copy must
// therefore run again whenever tags were added or their numbers changed, or the look-ups miss them
// or find them under old numbers.
void SDKDriverBaseC::RefreshTagIds() {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "SDriver fixing up tag IDs");
    for (TagListEntry& entry : m_TagRegistry.m_TagList) {
        const WORD id = entry.tag->GetTagID();
        if (entry.id != id) {
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "SDriver fixing up tag ID: %x", id);
        }
        entry.id = id;
    }
}

bool SDKDriverBaseC::IsScanThread() const {
    // A stored id of 0 means that no thread holds the role. The comparison also holds for an
    // application thread that was entered through SetScanThreadId.
    return m_Batch.m_dwScanThreadId != 0 && m_Batch.m_dwScanThreadId == GetCurrentThreadId();
}

// Reads and clears the request in one call, so each request is reported once: a second call
// answers false until the flag is raised again.
bool SDKDriverBaseC::TakeDeferredUnlock() {
    const bool pending = m_Session.m_bDeferredUnlock;
    m_Session.m_bDeferredUnlock = false;
    return pending;
}

std::string SDKDriverBaseC::NotOfferedText(const char* operation) {
    char line[512] = {};
    // A null name prints as empty, and an overlong one is cut to fit the 512 bytes, terminator
    // included.
    std::snprintf(line, sizeof line, "bad; called %s, which this driver does not offer yet",
                  operation != nullptr ? operation : "");
    return line;
}

// Logs first, because the thrown code alone does not say which operation was missing. As it never
// returns, the defaults that call it need no return value of their own.
[[noreturn]] void SDKDriverBaseC::NotAvailable(const char* operation) {
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "%s", NotOfferedText(operation).c_str());
    throw PIX_ERR_SOFTWARE;
}

// ---- Kit defaults of the virtual operations ----

LONG SDKDriverBaseC::DoMoreDialog(HWND) {
    NotAvailable("DoMoreDialog");
}
LONG SDKDriverBaseC::DoAboutDialog(HWND) {
    NotAvailable("DoAboutDialog");
}
void SDKDriverBaseC::ClearDialogFlag() {
    m_Dialog.m_bDialogFlag = false;
}
void SDKDriverBaseC::GetDialogResourceName(LONG kind, char* name, bool* sheet, DWORD*) {
    // Every kind other than 0 and 1 gets the extended dialog, so 2 and 7 give the same name. The
    // longest name takes 15 bytes with its terminator, and the copy checks no size.
    const char* resource = kind == 0 ? "SETDIALOG" : kind == 1 ? "MOREDIALOG" : "EXTENDEDDIALOG";
    if (name != nullptr) {
        std::strcpy(name, resource);
    }
    if (sheet != nullptr) {
        *sheet = false;
    }
}
void SDKDriverBaseC::AddDialogPanelItem(const char*, LONG, const char*) {
    NotAvailable("AddDialogPanelItem");
}
void SDKDriverBaseC::AddDialogPanelSheet(const char*) {
    NotAvailable("AddDialogPanelSheet");
}
LONG SDKDriverBaseC::DoSetDialog(LONG_PTR, LONG_PTR) {
    NotAvailable("DoSetDialog");
}
LONG SDKDriverBaseC::GetToolTipText(WORD, char*, LONG) {
    NotAvailable("GetToolTipText");
}
LONG SDKDriverBaseC::SetAllDefaults() {
    TagSetDefault(0);
    TagSetDefault(0);
    return 0;
}
LONG SDKDriverBaseC::PanelSpareHookA(LONG_PTR, LONG_PTR) {
    return 0;
}
LONG SDKDriverBaseC::ShowHelpTopic(HWND, const char*) {
    NotAvailable("ShowHelpTopic");
}
LONG SDKDriverBaseC::PanelSpareHookB(LONG_PTR, LONG_PTR) {
    return 0;
}
LONG SDKDriverBaseC::GetDialogPanelButtons(LONG*, LONG) {
    NotAvailable("GetDialogPanelButtons");
}
LONG SDKDriverBaseC::PanelSpareHookC() {
    return 0;
}
void SDKDriverBaseC::GetNetworkManagerTitle(char* text, LONG size) {
    char title[MAX_PATH + 32] = {};
    // The text starts with the comma that separates page names from the caption, so the page part
    // in front of it is empty. The name comes in upper case from the constructor.
    std::snprintf(title, sizeof title, ",Zannet Manager for %s", m_Session.m_szModuleBaseName);
    SDKStrCopyN(text, title, static_cast<DWORD>(size));
}
void SDKDriverBaseC::GetNetworkPageList(char* text, LONG size) {
    SDKStrCopyN(text, "PPG_SCANNETWORK|PPG_SCANLOCAL", static_cast<DWORD>(size));
}
LONG SDKDriverBaseC::ShareScanner(LONG_PTR) {
    NotAvailable("ShareScanner");
}
LONG SDKDriverBaseC::StopSharing(LONG_PTR, LONG_PTR) {
    NotAvailable("StopSharing");
}
LONG SDKDriverBaseC::AddNetworkConfig(LONG_PTR) {
    NotAvailable("AddNetworkConfig");
}
LONG SDKDriverBaseC::DeleteNetworkConfig(LONG_PTR) {
    NotAvailable("DeleteNetworkConfig");
}
LONG SDKDriverBaseC::GetNetworkShareState() {
    return 0;
}
HINSTANCE SDKDriverBaseC::GetInstance() {
    HMODULE module = nullptr;
    // Finds the module by an address inside it, so the answer is the module that holds
    // SDKGetModuleBaseName, not necessarily the program's executable. The reference count is left
    // alone, so the caller must not free the handle.
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&SDKGetModuleBaseName), &module);
    return module;
}
LONG SDKDriverBaseC::NoPageHook(LONG_PTR*) {
    return PIX_ERR_NOPAGE;
}
LONG SDKDriverBaseC::SpareHookA(LONG_PTR) {
    return 0;
}
LONG SDKDriverBaseC::SpareHookB() {
    return 0;
}
bool SDKDriverBaseC::IsSupportedDevice(const char*) {
    return true;
}
bool SDKDriverBaseC::CheckOptionBit(LONG optionFlags) {
    // Tests the bit of value 4 alone: flags of 6 answer true, flags of 3 answer false.
    return (optionFlags & 4) != 0;
}
void SDKDriverBaseC::ScanBatchStart(DWORD) {}

void SDKDriverBaseC::FindDeviceAgain() {}
void SDKDriverBaseC::ScanBatchFinish(DWORD) {}
bool SDKDriverBaseC::ScanPageLoaded(DWORD) {
    return true;
}
void SDKDriverBaseC::ScanPageStart(DWORD) {}
void SDKDriverBaseC::ScanPageFinish(DWORD) {}
void SDKDriverBaseC::ScanPageCleanup(DWORD) {}
void SDKDriverBaseC::ScanPageToAppFinish(LONG) {}
void SDKDriverBaseC::ScanReadData(SDKMsgC**, DWORD) {}
void SDKDriverBaseC::ScanReadFirstData(SDKMsgC**, DWORD) {}
void SDKDriverBaseC::ScanCancel(DWORD) {}
void SDKDriverBaseC::ScanStop(DWORD) {}
void SDKDriverBaseC::ScanReadPanel() {}
void SDKDriverBaseC::SetupFilters() {}
void SDKDriverBaseC::ResolveDefaultIndex(LONG* index, LONG_PTR) {
    // Only -1 stands for "no index given"; other negative values pass through unchanged.
    if (index != nullptr && *index == -1) {
        *index = 0;
    }
}
void SDKDriverBaseC::ScanThreadEnded() {}
LONG SDKDriverBaseC::SendGammaTable(SDKTagBaseC*) {
    return 0;
}
LONG SDKDriverBaseC::SendGamma(WORD tagId) {
    // GetTag throws PIX_ERR_NOTAG for an unknown number before the table hook is reached. A driver
    // that sends gamma tables needs to override only SendGammaTable; SendDither works with
    // SendDitherTable in the same way.
    return SendGammaTable(GetTag(tagId));
}
LONG SDKDriverBaseC::SendDitherTable(SDKTagBaseC*) {
    return 0;
}
LONG SDKDriverBaseC::SendDither(WORD tagId) {
    return SendDitherTable(GetTag(tagId));
}
LONG SDKDriverBaseC::GammaSpareHookA() {
    return 0;
}
LONG SDKDriverBaseC::GammaSpareHookB() {
    return 0;
}
LONG SDKDriverBaseC::GammaSpareHookC() {
    return 0;
}
LONG SDKDriverBaseC::GammaSpareHookD() {
    return 0;
}
LONG SDKDriverBaseC::EndorserPrintString(LONG_PTR) {
    return 0;
}
// The preset operations from here to ImportPreset, apart from PresetSpareHook, throw
// PIX_ERR_SOFTWARE. Even PresetExists throws instead of answering false, so a driver with presets
// must override each one it uses.
void SDKDriverBaseC::GetPresetFolder(char*) {
    NotAvailable("GetPresetFolder");
}
void SDKDriverBaseC::GetPresetPath(const char*, char*) {
    NotAvailable("GetPresetPath");
}
void SDKDriverBaseC::SanitizePresetName(const char*, char*) {
    NotAvailable("SanitizePresetName");
}
LONG SDKDriverBaseC::CompareProfileINIFiles(const char*, const char*) {
    NotAvailable("CompareProfileINIFiles");
}
void SDKDriverBaseC::WriteDefaultPreset(bool) {
    NotAvailable("WriteDefaultPreset");
}
void SDKDriverBaseC::BuildPresetList(SDKAsciiChoiceItemC*, LONG*, LONG) {
    NotAvailable("BuildPresetList");
}
LONG SDKDriverBaseC::SavePreset(LONG_PTR) {
    NotAvailable("SavePreset");
}
void SDKDriverBaseC::SaveSelectedPreset() {
    NotAvailable("SaveSelectedPreset");
}
bool SDKDriverBaseC::PresetExists(const char*) {
    NotAvailable("PresetExists");
}
void SDKDriverBaseC::MakeUniquePresetName(const char*, char*) {
    NotAvailable("MakeUniquePresetName");
}
void SDKDriverBaseC::WritePresetDescription(const char*, const char*) {
    NotAvailable("WritePresetDescription");
}
void SDKDriverBaseC::LoadSelectedPreset() {
    NotAvailable("LoadSelectedPreset");
}
LONG SDKDriverBaseC::DeletePreset(LONG_PTR) {
    NotAvailable("DeletePreset");
}
void SDKDriverBaseC::DeleteSelectedPreset() {
    NotAvailable("DeleteSelectedPreset");
}
LONG SDKDriverBaseC::NewPresetDialog(HWND) {
    NotAvailable("NewPresetDialog");
}
LONG SDKDriverBaseC::ConfirmDeletePreset(HWND) {
    NotAvailable("ConfirmDeletePreset");
}
LONG SDKDriverBaseC::ImportPresetDialog(HWND) {
    NotAvailable("ImportPresetDialog");
}
LONG SDKDriverBaseC::PresetSpareHook(LONG_PTR) {
    return 0;
}
LONG SDKDriverBaseC::SavePresetDialog(HWND) {
    NotAvailable("SavePresetDialog");
}
LONG SDKDriverBaseC::ImportPreset(const char*) {
    NotAvailable("ImportPreset");
}
// After a scan or a window error the application sees the first window again.
void SDKDriverBaseC::ResetWindowTags() {
    SDKTagBaseC* window = m_TagRegistry.m_pWindowTag;
    // The bound tag is reset only while it carries the Window number.
    if (window != nullptr && window->GetTagID() == IsisTag::Window) {
        window->SetLong(0, 0);
    }
    // FindTag, not GetTag: a driver without this tag skips the step instead of throwing.
    if (SDKTagBaseC* windowList = FindTag(5955)) {
        windowList->SetLong(0, 0);
    }
}
void SDKDriverBaseC::HelpInitialized() {}
void SDKDriverBaseC::StaticSelectColor(LONG_PTR) {
    // Does nothing while FindFocusControl answers null. A driver that overrides FindFocusControl
    // must override this operation and SetFocusControlOption too, or both throw as soon as a
    // control has the focus.
    if (FindFocusControl() != nullptr) {
        NotAvailable("StaticSelectColor");
    }
}
void SDKDriverBaseC::SetFocusControlOption(BYTE) {
    if (FindFocusControl() != nullptr) {
        NotAvailable("SetFocusControlOption");
    }
}
// No dialog control list exists without the dialogs, so no control has the focus.
SDKCustCtrlC* SDKDriverBaseC::FindFocusControl() {
    return nullptr;
}
LONG SDKDriverBaseC::GetExtendedErrorLength() {
    return 8192;
}
LONG SDKDriverBaseC::GetExtendedError(LONG, char* text) {
    // The text is emptied for every code, so a caller that ignores the answer still reads a
    // terminated string.
    if (text != nullptr) {
        text[0] = '\0';
    }
    return PIX_ERR_NO_EXTENDED_ERROR;
}
