// Test support: the machine, the test driver's factory and the recording next module.
#include "LifeCycleTestSupport.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "base/CheckedArithmetic.h"
#include "driverbase/DriverFactory.h"
#include "runtime/ModuleBaseName.h"
#include "SettingsFile.h"

// Shapes a driver before it exists. The tag and table switches below are read when
// CreateDriverObject builds the driver, so a test sets them before it opens an instance, while
// openThrows and throwPlace are used up by the call they hit. The fixture opens, starts and ends
// instances through ZirAdar and remembers each opened handle until it is closed. The switches and
// recorded calls are shared by the whole process, so SetUp resets them before each test.
std::string LifeCycleTestDriver::omittedTagName;
const SDKCapabilityPair* LifeCycleTestDriver::capabilityTable = nullptr;
bool LifeCycleTestDriver::pageSizesFromTable = false;
LONG LifeCycleTestDriver::openThrows = 0;
bool LifeCycleTestDriver::withWindowCounts = false;

SDKChoicePtrC CapabilityPageSizeTagC::GetChoice() {
    const SDKCapabilitiesC& capabilities = GetDriver()->Capabilities();
    return new SDKChoiceListAsciiC(static_cast<LONG>(capabilities.m_PageSizes.size()),
                                   capabilities.m_PageSizes.data(), capabilities.m_DefaultPageSize,
                                   GetChoiceModifications());
}

// Keeps its own copy of the table pointer, so a later change of the static switch does not reach a
// driver already built.
LifeCycleTestDriver::LifeCycleTestDriver() : m_pCapabilityTable(capabilityTable) {
    AddTag(&m_ScanOrientation);
    AddTag(&m_DataOrientation);
    if (pageSizesFromTable) {
        // An entry of that name already in the list goes first, so a lookup by name cannot find it
        // ahead of the table's tag.
        std::erase_if(m_TagRegistry.m_TagList, [](const TagListEntry& entry) {
            return std::string(entry.tag->GetName()) == "PageSize";
        });
        AddTag(&m_PageSizeFromTable);
    }
    if (withWindowCounts) {
        AddTag(&m_WindowCountFront);
        AddTag(&m_WindowCountBack);
    }
    // Runs last so that it can also drop a tag added above, such as ScanOrientation. A name that
    // matches nothing removes nothing.
    if (!omittedTagName.empty()) {
        std::erase_if(m_TagRegistry.m_TagList, [](const TagListEntry& entry) {
            return omittedTagName == entry.tag->GetName();
        });
    }
}

const SDKCapabilityPair* LifeCycleTestDriver::GetCapabilityTable() {
    return m_pCapabilityTable != nullptr ? m_pCapabilityTable : TestDriverC::GetCapabilityTable();
}

void LifeCycleTestDriver::ThrowIfAskedAt(ThrowPlace place) {
    // A failed exchange writes the current value into its first argument, hence the copy. Test and
    // reset are one atomic step, so of two threads reaching the same hook only one throws.
    ThrowPlace asked = place;
    if (!throwPlace.compare_exchange_strong(asked, ThrowPlace::None)) {
        return;
    }
    switch (throwKind.load()) {
        case ThrowKind::Runtime:
            throw std::runtime_error("the test driver's hook failed");
        case ThrowKind::Memory:
            throw std::bad_alloc();
        // 65536 times 65536 is 4294967296, one more than a DWORD can hold.
        case ThrowKind::Size:
            (void)tovex::base::CheckedMultiply<DWORD>(0x10000u, 0x10000u);
            break;
    }
}

void LifeCycleTestDriver::Open(const char* deviceName) {
    // Recorded before the throw, so a failed open appears in deviceCalls too. The exchange clears
    // the request, and the next open goes through to the base.
    deviceCalls.push_back(std::string("open ") + deviceName);
    if (const LONG code = std::exchange(openThrows, 0); code != 0) {
        throw code;
    }
    TestDriverC::Open(deviceName);
}

void LifeCycleTestDriver::Close() {
    deviceCalls.push_back("close");
    TestDriverC::Close();
}

void LifeCycleTestDriver::StartScanThread(LPTHREAD_START_ROUTINE body, LPVOID argument) {
    m_Batch.m_hScanThread = CreateThread(nullptr, 0, body, argument, 0, nullptr);
}

SDKDriverBaseC* CreateDriverObject() {
    return new LifeCycleTestDriver();
}

std::vector<RecordingModule::Call> RecordingModule::calls;
LONG RecordingModule::answer = 0;

LONG RecordingModule::Receive(PIXHANDLE, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    Call call{message, parameter1, parameter2, {}};
    // The high part of parameter1 counts the WORDs at parameter2: 0x03000000 gives 768. They are
    // copied here because the sender's buffer need not outlive the call. With a null parameter2
    // the list stays empty.
    if (message == 0x371 && parameter2 != 0) {
        const auto* values = reinterpret_cast<const WORD*>(parameter2);
        call.values.assign(values, values + (static_cast<ULONG_PTR>(parameter1) >> 16));
    }
    calls.push_back(std::move(call));
    return answer;
}

void FreshMachine::SetUp() {
    MachineTest::SetUp();
    LifeCycleTestDriver::omittedTagName.clear();
    LifeCycleTestDriver::capabilityTable = nullptr;
    LifeCycleTestDriver::pageSizesFromTable = false;
    LifeCycleTestDriver::openThrows = 0;
    LifeCycleTestDriver::withWindowCounts = false;
    // throwKind keeps its value, which matters only once a place is set. The stage counters also
    // run on, so tests compare them with an earlier reading.
    LifeCycleTestDriver::throwPlace = LifeCycleTestDriver::ThrowPlace::None;
    RecordingModule::calls.clear();
    RecordingModule::answer = 0;
    clock_.emplace();
}

void FreshMachine::TearDown() {
    // Ends what a test left open while the clock is still installed, since ending a driver may
    // have to wait for its threads.
    for (PIXHANDLE handle : open_) {
        ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0);
    }
    clock_.reset();
}

std::string FreshMachine::SettingsSection() {
    char baseName[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(baseName, sizeof baseName);
    return baseName;
}

// A failed ASSERT leaves only this function; the caller carries on with the failure recorded.
void FreshMachine::Configure(const char* model, const char* connection) {
    ASSERT_TRUE(SDKWriteProfileString(SettingsSection().c_str(), "Model", model));
    ASSERT_TRUE(SDKWriteProfileString(SettingsSection().c_str(), "Connection", connection));
}

PIXHANDLE FreshMachine::Open() {
    IsisModuleLink opener = {};
    if (ZirAdar(nullptr, PIX_DRV_NDRIVER, 0, reinterpret_cast<LONG_PTR>(&opener)) != 0) {
        return nullptr;
    }
    open_.push_back(opener.moduleHandle);
    return opener.moduleHandle;
}

PIXHANDLE FreshMachine::OpenAndStart() {
    Configure(TestDriverC::ModelName, "None");
    PIXHANDLE handle = Open();
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_SDRIVER, 0, 0), 0);
    return handle;
}

void FreshMachine::Close(PIXHANDLE handle) {
    // Forgotten before it is ended, so TearDown does not end the same handle again, even when the
    // check below fails.
    open_.erase(std::remove(open_.begin(), open_.end(), handle), open_.end());
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0), 0);
}

void FreshMachine::LinkRecordingModule(PIXHANDLE handle) {
    // Static, so that its address stays valid after this function returns.
    static int moduleMarker = 0;
    IsisModuleLink next = {&RecordingModule::Receive, 0, &moduleMarker, 0};
    ASSERT_EQ(ZirAdar(handle, PIX_DRV_SETNEXT, reinterpret_cast<LONG_PTR>(&next), 0), 0);
}

LifeCycleTestDriver& FreshMachine::DriverOf(PIXHANDLE handle) {
    // The unchecked cast holds because CreateDriverObject builds nothing but LifeCycleTestDriver.
    return *static_cast<LifeCycleTestDriver*>(static_cast<IsisHandleBlock*>(handle)->driver);
}

LONG CodeOf(LONG result) {
    return result >= 0 ? 0 : IsisCodeOf(result);
}
