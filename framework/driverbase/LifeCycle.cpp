// The driver's life cycle: the open readies the connection tags, the start finds and opens the
// configured scanner, reads the model's capabilities, binds the named tags, sets every tag up at
// its default and locks the device until the start message returns, and the close ends any scan
// and closes the device. Also the end of the scan threads on a cancel, the tags' scan-thread
// copies, the inch area reset and the driver key name.
#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>

#include "DriverErrorTexts.h"
#include "runtime/IsisRuntime.h"
#include "runtime/ModuleBaseName.h"
#include "driverbase/SDKDriverBaseC.h"
#include "runtime/SDKDriverContextGuardC.h"
#include "filters/CIPManager.h"
#include "messages/SDKMsgC.h"
#include "capabilities/SDKPropertyTableC.h"
#include "runtime/KitText.h"
#include "debuglog/SDKDebugLogC.h"
#include "tags/values/SDKChoicePtrC.h"
#include "tags/DeviceListTag.h"
#include "SettingsFile.h"
#include "IsisTagNumbers.h"

namespace {

// Tags that the open makes ready before the device is known; the start readies the others.
// Names compare exactly.
constexpr const char* ConnectionTagNames[] = {"ScannerID",
                                              "Configurations",
                                              "Rescan",
                                              "Config_1",
                                              "Config_2",
                                              "Config_3",
                                              "Config_4",
                                              "DefaultPageSize",
                                              "CopyrightInfo",
                                              "SelectedDeviceText",
                                              "NetworkConnectionInfo",
                                              "NetworkYieldProc",
                                              "NetworkYieldProcParam",
                                              "NetworkSocketHandle",
                                              "NetworkSocketTimeout",
                                              "NetworkNetworkConfig",
                                              "NetworkLocalConfig",
                                              "NetworkSharedConfig",
                                              "NetworkLocalSelected",
                                              "NetworkSharedSelected",
                                              "NetworkNetworkSelected",
                                              "NetworkAddServerType",
                                              "NetworkAddServerName",
                                              "NetworkAddServerIP",
                                              "NetworkAddServerPort",
                                              "NetworkAddShareName",
                                              "NetworkAddUserName",
                                              "NetworkAddTimeout",
                                              "NetworkPortNumberText",
                                              "NetworkIPText",
                                              "NetworkDisableNetworking",
                                              "NetworkDisableNetworkingDialog",
                                              "ProfileUseAdvancedConfig",
                                              "SupportsCitrix",
                                              "NotUsingCitrix",
                                              "WiaHandle"};

bool IsConnectionTag(const char* name) {
    if (name == nullptr) {
        return false;
    }
    for (const char* connectionName : ConnectionTagNames) {
        if (std::strcmp(name, connectionName) == 0) {
            return true;
        }
    }
    return false;
}

// The section of the capability table that holds what every model shares (time-outs, help).
constexpr LONG FirstModelSection = 150;
// The string that names the first model when string 150 is missing.
constexpr UINT FallbackFirstModelString = 131;
constexpr LONG ConnectionOpenFailed = -4646;
constexpr LONG ConnectionRefused = -4640;
constexpr LONG DeviceNotFound = -4536;
constexpr DWORD OneHour = 3600000;
// Sizes of the settings values, terminator included.
constexpr DWORD ModelTextSize = 128;
constexpr DWORD ConnectionTextSize = 64;

// Raises the driver's bulk-setting flag for a scope, also when a tag's set-up throws.
class BulkSetting {
public:
    explicit BulkSetting(SDKDriverBaseC& driver)
        : m_Driver(driver), m_bWasOn(driver.IsBulkSetting()) {
        m_Driver.SetBulkSetting(true);
    }
    ~BulkSetting() { m_Driver.SetBulkSetting(m_bWasOn); }
    BulkSetting(const BulkSetting&) = delete;
    BulkSetting& operator=(const BulkSetting&) = delete;

private:
    SDKDriverBaseC& m_Driver;
    bool m_bWasOn;
};

// Tags that keep their values through a start: the device identity and the configuration.
bool KeepsValueAtStart(SDKTagBaseC* tag) {
    const WORD id = tag->GetTagID();
    const char* name = tag->GetName();
    return id == IsisTag::ScannerID || (id >= 1536 && id <= 1540) || id == 0x7FFF ||
           (name != nullptr && std::strcmp(name, "Rescan") == 0);
}

// The model name that string `number` holds, empty when there is none.
std::string ModelName(UINT number) {
    char name[ModelTextSize] = {};
    if (LoadDriverString(number, name, sizeof name) == 0 && number == FirstModelSection) {
        LoadDriverString(FallbackFirstModelString, name, sizeof name);
    }
    return name;
}

std::string TextOf(SDKTagBaseC* tag) {
    if (tag == nullptr) {
        return {};
    }
    const char* text = tag->GetAscii();
    return text != nullptr ? text : "";
}

}  // namespace

// ---- Open ----

void SDKDriverBaseC::NewDriver() {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "NewDriver\n");
    SDKDriverContextGuardC guard(this);
    char baseName[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(baseName, sizeof baseName);
    HelpInitialized();
    char localisationFile[MAX_PATH + 8] = {};
    std::snprintf(localisationFile, sizeof localisationFile, "%s.loc", baseName);
    IsisRuntime::RegisterLocalisationFile(localisationFile);
    for (TagListEntry& entry : m_TagRegistry.m_TagList) {
        if (IsConnectionTag(entry.tag->GetName())) {
            entry.tag->Initialize();
            entry.id = entry.tag->GetTagID();
            entry.tag->SetDefault();
        }
    }
    m_TagRegistry.m_NamedTags.BindOpenTags(*this);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Done w/NewDriver\n");
    m_Session.m_bStarted = false;
    m_pIPManager.reset();
}

void SDKDriverBaseC::DriverPerms(const char* model, DWORD permissions) {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "DriverPerms(model=%s  dwDrvPerm=0x%x)",
                  model != nullptr ? model : "", static_cast<unsigned>(permissions));
    SDKTagBaseC* scannerId = FindTag(IsisTag::ScannerID);
    if (model != nullptr && model[0] != '\0' && scannerId != nullptr) {
        scannerId->SetAscii(model);
    }
}

// ---- Configuration ----

// The model and connection to try: "<model> on <connection>" from the Config_1 tag, else the
// ScannerID tag's model (or, when it has none or on the second pass, the settings file's) with
// the settings file's connection.
void SDKDriverBaseC::ReadConfiguredDevice(int pass, std::string& model, std::string& connection) {
    model = TextOf(FindTag(IsisTag::ScannerID));
    connection.clear();
    const std::string configuration = TextOf(NamedTag(SDKNamedTag::Config1));
    const size_t separator = configuration.find(" on ");
    if (separator != std::string::npos && separator != 0) {
        model = configuration.substr(0, std::min<size_t>(separator, ModelTextSize - 1));
        connection = configuration.substr(separator + 4);
        return;
    }
    char section[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(section, sizeof section);
    if (model.empty() || pass > 0) {
        char text[ModelTextSize] = {};
        SDKReadProfileString(section, "Model", "", text, sizeof text);
        model = text;
    }
    char text[ConnectionTextSize] = {};
    SDKReadProfileString(section, "Connection", "", text, sizeof text);
    connection = text;
}

// Looks the model up among the driver's model names and opens and matches its device. True when
// the device is the model's; an open failure other than the two fatal ones is kept in
// `openError` and ends the search.
bool SDKDriverBaseC::OpenConfiguredDevice(const std::string& model, const std::string& connection,
                                          LONG& openError) {
    for (UINT number = FirstModelSection;; ++number) {
        const std::string name = ModelName(number);
        if (name.empty()) {
            return false;
        }
        if (strcasecmp(name.c_str(), model.c_str()) != 0) {
            continue;
        }
        m_Model.m_lCapabilitySection = static_cast<LONG>(number);
        if (!m_Model.m_bDeviceInitialised) {
            Initialize(0);
            SetTimeout(
                SDKPropertyTableC(GetCapabilityTable(), FirstModelSection).GetLong(12003, 1000));
            m_Model.m_bDeviceInitialised = true;
        }
        try {
            Open(connection.c_str());
        } catch (LONG code) {
            if (code == ConnectionOpenFailed || code == ConnectionRefused) {
                throw;
            }
            openError = code;
            return false;
        }
        const SDKPropertyTableC table(GetCapabilityTable(), m_Model.m_lCapabilitySection);
        const char* inquiry = table.GetAscii(12001, "");
        if (Match(inquiry, table.GetAscii(12002, ""), table.GetLong(12000, 36)) &&
            (IsSimulated() || IsSupportedDevice(inquiry))) {
            if (SDKTagBaseC* scannerId = FindTag(IsisTag::ScannerID)) {
                scannerId->SetAscii(model.c_str());
            }
            return true;
        }
        Close();
        return false;
    }
}

// Without a screen nobody can answer the configure dialog: it ends as cancelled, and the second
// pass reads the settings again (another program may have written them meanwhile).
void SDKDriverBaseC::AskForConfiguration() {
    SDKDebugPrintDefault("Driver needs to be configured - preparing to display configure dialog.");
    HWND owner = GetActiveWindow();
    if (owner == nullptr) {
        SDKDebugPrintDefault(
            "No parent window found, probably capture, trying to locate Capture dialog");
        owner = FindWindowA("CaptureMain", nullptr);
        SDKDebugPrintDefault("FindWindow returned %04x",
                             static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(owner) & 0xFFFF));
    }
    if (owner == nullptr) {
        SDKDebugPrintDefault(
            "No parent window found, probably exchange, trying to locate Exchange dialog");
        owner = FindWindowA(nullptr, "Acrobat Exchange");
        SDKDebugPrintDefault("FindWindow returned %04x",
                             static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(owner) & 0xFFFF));
    }
    SDKDebugPrintDefault("The configure dialog is not available here; it counts as cancelled.");
}

namespace {

// While the driver asks for a configuration, the device list offers every model it serves;
// afterwards (also when the question fails) only the configured one again.
class ListingEveryModel {
public:
    explicit ListingEveryModel(SDKDeviceListTagI* deviceList) : deviceList_(deviceList) {
        if (deviceList_ != nullptr)
            deviceList_->SetAllModels(true);
    }
    ~ListingEveryModel() {
        if (deviceList_ != nullptr)
            deviceList_->SetAllModels(false);
    }
    ListingEveryModel(const ListingEveryModel&) = delete;
    ListingEveryModel& operator=(const ListingEveryModel&) = delete;

private:
    SDKDeviceListTagI* deviceList_;
};

}  // namespace

void SDKDriverBaseC::CheckConfiguration() {
    m_Session.m_dwLastNoPageTick = GetTickCount() - OneHour;
    auto* deviceList = dynamic_cast<SDKDeviceListTagI*>(FindTag(IsisTag::Config_1));
    LONG openError = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::string model;
        std::string connection;
        ReadConfiguredDevice(pass, model, connection);
        if (!model.empty() && !connection.empty() &&
            OpenConfiguredDevice(model, connection, openError)) {
            return;
        }
        // The configured device is not there: the device list is built again when asked.
        if (deviceList != nullptr)
            deviceList->MakeStale();
        if (pass == 0) {
            ListingEveryModel listing(deviceList);
            AskForConfiguration();
        }
    }
    throw openError != 0 ? openError : DeviceNotFound;
}

// ---- Start ----

void SDKDriverBaseC::StartDriver() {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "StartDriver\n");
    CheckConfiguration();
    m_pIPManager = std::make_unique<CIPManager>(this);
    SetTimeout(SDKPropertyTableC(GetCapabilityTable(), FirstModelSection).GetLong(12004, 25000));
    SetupCapabilities();
    ConfigureIPManager();
    for (TagListEntry& entry : m_TagRegistry.m_TagList) {
        SDKDebugPrintDefault("tagid = 0x%x, name = \"%s\"\n", entry.tag->GetTagID(),
                             entry.tag->GetName());
        if (!IsConnectionTag(entry.tag->GetName())) {
            entry.id = entry.tag->GetTagID();
        }
    }
    m_TagRegistry.m_NamedTags.BindStartTags(*this);
    m_TagRegistry.m_pWindowTag = NamedTag(SDKNamedTag::Window);
    m_TagRegistry.m_pJobSepDetectedTag = NamedTag(SDKNamedTag::JobSepDetected);
    {
        BulkSetting bulk(*this);
        for (TagListEntry& entry : m_TagRegistry.m_TagList) {
            if (!IsConnectionTag(entry.tag->GetName())) {
                entry.tag->Initialize();
            }
        }
    }
    SetStartDefaults();
    m_TagRegistry.m_NamedTags.SetMultiWindow(m_TagRegistry.m_pWindowTag->GetChoice()->GetCount() >
                                             1);
    HelpInitialized();
    m_Session.m_bStarted = true;
    m_Session.m_bDeferredUnlock = true;
    try {
        LockDevice();
    } catch (...) {
        // No release may stay pending for a lock that is not held.
        try {
            SDKDevC::UnlockDevice();
        } catch (LONG) {
        }
        m_Session.m_bDeferredUnlock = false;
        throw;
    }
}

// The add-on manager from the model's capability values: restricted when the add-on is offered
// (13100 or 13200) with switch 12050 at 1, the mode of 13150 when 13200 is offered, and always
// the option flag of 13200's bit 1.
void SDKDriverBaseC::ConfigureIPManager() {
    const SDKCapabilitiesC& capabilities = Capabilities();
    if ((capabilities.m_lCapability13100 != 0 || capabilities.m_lCapability13200 != 0) &&
        capabilities.m_lCapability12050 == 1) {
        m_pIPManager->SetRestricted(true);
    }
    if (capabilities.m_lCapability13200 != 0) {
        m_pIPManager->SetMode(capabilities.m_lCapability13150);
    }
    m_pIPManager->SetOptionFlag(capabilities.m_bCapability13200Bit1 ? 1 : 0);
}

// Every tag takes its default except those that identify the device; setting defaults must not
// change whether the device part counts as the simulated one.
void SDKDriverBaseC::SetStartDefaults() {
    const bool simulated = simulated_;
    try {
        for (TagListEntry& entry : m_TagRegistry.m_TagList) {
            if (!KeepsValueAtStart(entry.tag)) {
                entry.tag->SetDefault();
            }
        }
    } catch (...) {
        simulated_ = simulated;
        throw;
    }
    simulated_ = simulated;
}

// ---- Close ----

namespace {

// What a batch left in a queue when the application closes the driver without clearing it: the
// queue holds the messages, and nobody will read them any more. Taken from the queue itself,
// past any layers above it.
void DiscardQueuedMessages(SDKQueueC& queue) {
    while (!queue.IsEmpty()) {
        delete queue.SDKQueueC::GetBuffer(1, nullptr, SDK_DEBUG_ISIS_MSG);
    }
}

}  // namespace

void SDKDriverBaseC::EndDriver() {
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "EndDriver\n");
    if (m_Dialog.m_pPaintCallback != nullptr) {
        m_Dialog.m_pPaintCallback(2, 0, m_Dialog.m_lPaintUserData);
        m_Dialog.m_pPaintCallback = nullptr;
    }
    if (m_Model.m_bDeviceInitialised) {
        CancelScanAndWait();
        Uninitialize();
    }
    m_pIPManager.reset();
    // No scan thread is left to write the queues.
    for (SDKQueueC* queue : std::initializer_list<SDKQueueC*>{
             &m_Batch.m_qScan, &m_Batch.m_qDriver, &m_Batch.m_qExtra, &m_Batch.m_qPostFilter,
             &m_Batch.m_qPreview, &m_Batch.m_qNextPage}) {
        DiscardQueuedMessages(*queue);
    }
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "EndDriver 2\n");
    Close();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "EndDriver 3\n");
}

// ---- Scan threads ----

void SDKDriverBaseC::SetScanCancel() {
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "SetScanCancel called");
    m_Batch.m_bScanCancel = true;
}

void SDKDriverBaseC::SetScanStop() {
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "SetScanStop called");
    m_Batch.m_bScanStop = true;
}

namespace {

// Deletes what an ended scan left in one of its queues; `Queue` is the layer taken from (the
// scan queue's own, below its fix-up layers), so that data bytes go back to the queue's budget.
template <class Queue>
void DiscardEndedScanMessages(Queue& queue, const char* name) {
    while (!queue.IsEmpty()) {
        SDKMsgC* message = queue.Queue::GetBuffer(1, nullptr, SDK_DEBUG_SCAN_APP);
        if (message == nullptr) {
            return;
        }
        SDKDebugPrint(SDK_DEBUG_SCAN_APP, "The batch's end deletes message=%d left in %s",
                      static_cast<int>(message->GetType()), name);
        delete message;
    }
}

}  // namespace

// Asks the scan to cancel, frees every thread that waits on a queue (whatever the pages-ahead
// count says), waits for the scan and filter threads to end, and arms the queues again. A thread
// that has not ended within ScanThreadPatience keeps its handle, the cancel request and the
// released queues: the wait ends with PIX_ERR_SOFTWARE, and the driver is not freed while the
// thread may still run (OutlivedByScanThreads). The next call waits for it again.
void SDKDriverBaseC::CancelScanAndWait() {
    if (IsScanThread()) {
        // The scan thread cannot wait for its own end.
        throw PIX_ERR_SOFTWARE;
    }
    if (!m_Batch.m_bScanStop) {
        SetScanCancel();
    }
    SDKMaxByteQueueC* queues[] = {&m_Batch.m_qScan, &m_Batch.m_qDriver, &m_Batch.m_qExtra,
                                  &m_Batch.m_qPostFilter, &m_Batch.m_qPreview};
    for (SDKMaxByteQueueC* queue : queues) {
        queue->CancelWaits();
    }
    for (HANDLE* thread : {&m_Batch.m_hScanThread, &m_Batch.m_hFilterThread,
                           &m_Batch.m_hAdditionalFilterThread, &m_Batch.m_hPostFilterThread}) {
        if (*thread != nullptr) {
            if (WaitForSingleObject(*thread, ScanThreadPatience) != WAIT_OBJECT_0) {
                SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                              "CancelScanAndWait: a thread of the scan has not ended after %lu ms; "
                              "its handle is kept",
                              static_cast<unsigned long>(ScanThreadPatience));
                m_Batch.m_bThreadsOutlived = true;
                throw PIX_ERR_SOFTWARE;
            }
            CloseHandle(*thread);
            *thread = nullptr;
        }
    }
    m_Batch.m_bThreadsOutlived = false;
    m_Batch.m_FilterManager.WaitAll();
    m_Batch.m_bScanCancel = false;
    for (SDKMaxByteQueueC* queue : queues) {
        queue->ResumeWaits();
    }
}

// The page protocol ends a batch at the first scan done or error it reads, but a stage may have
// put more behind it: a filter stage that fails puts its error and then a scan done, and the
// reader, or the application's cancel, stops at the error. Once every writer has ended nothing
// of the batch is still to come, and what is left would otherwise open the next batch (a scan
// done read first ends it with no page) and stay queued after it. The preview queue is the
// preview pipe's, filled before its page set-up, and keeps its messages.
void SDKDriverBaseC::DiscardEndedBatchMessages() {
    DiscardEndedScanMessages(static_cast<SDKMaxByteQueueC&>(m_Batch.m_qScan), "m_qScan");
    for (const auto& [queue, name] :
         {std::pair{&m_Batch.m_qDriver, "m_qDriver"}, std::pair{&m_Batch.m_qExtra, "m_qExtra"},
          std::pair{&m_Batch.m_qPostFilter, "the post-filter queue"}}) {
        DiscardEndedScanMessages(*queue, name);
    }
    DiscardEndedScanMessages(m_Batch.m_qNextPage, "m_qNextPage");
}

void SDKDriverBaseC::CreateTagCopies() {
    for (TagListEntry& entry : m_TagRegistry.m_TagList) {
        entry.tag->CreateCopy();
    }
}

void SDKDriverBaseC::DeleteTagCopies() {
    for (TagListEntry& entry : m_TagRegistry.m_TagList) {
        entry.tag->DeleteCopy();
    }
}

void SDKDriverBaseC::ResetInchAreaTags() {
    for (SDKNamedTag which : {SDKNamedTag::XPositionInch, SDKNamedTag::YPositionInch,
                              SDKNamedTag::ImageWidthInch, SDKNamedTag::ImageLengthInch}) {
        if (SDKTagBaseC* tag = NamedTag(which)) {
            tag->SetDefault();
        }
    }
}

void SDKDriverBaseC::GetDriverKeyName(char* buffer, DWORD size) {
    char baseName[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(baseName, sizeof baseName);
    const std::string keyName = std::string(baseName) + "-" + TextOf(FindTag(IsisTag::ScannerID));
    SDKStrCopyN(buffer, keyName.c_str(), size);
}

void SDKDriverBaseC::SetExtentLimits(bool length, const SDKRatC& minimum, const SDKRatC& maximum) {
    SDKCapabilitiesC& capabilities = m_Model.m_Capabilities;
    (length ? capabilities.m_MinLength : capabilities.m_MinWidth) = minimum;
    (length ? capabilities.m_MaxLength : capabilities.m_MaxWidth) = maximum;
}

void SDKDriverBaseC::SetMaximumPageExtent(const SDKRatC& width, const SDKRatC& length) {
    SDKCapabilitiesC& capabilities = m_Model.m_Capabilities;
    capabilities.m_MaxWidth = width;
    capabilities.m_MaxLength = length;
    if (!capabilities.m_PageSizes.empty()) {
        SDKAsciiChoiceItemC& largest = capabilities.m_PageSizes.back();
        if (strcasecmp(static_cast<const char*>(largest.text), SDKScannersMaximumName) == 0) {
            largest.value = SDKPackRational(width);
            largest.extra = SDKPackRational(length);
        }
    }
}
