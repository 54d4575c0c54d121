// CQorVSLLD: life cycle, the control thread, the timer, stand-by and USB power, the reporters.
#include "lld/CQorVSLLD.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "LLDStatus.h"
#include "lld/CQorSharedState.h"
#include "lld/CheckScannerConnection.h"
#include "lld/LLDErrorSense.h"
#include "objbase.h"
#include "settings/VSSettings.h"
#include "trace/CQorTrace.h"

namespace {

using tovex::lld::FB_STOP_BUTTON_PRESSED;
using tovex::lld::LLD_NO_DOCUMENT;
using tovex::lld::LLD_NO_IMAGE_DATA;
using tovex::lld::LLD_PAPER_JAM;
using tovex::lld::LLD_POWER_ON_FAILED;
using tovex::lld::LLD_REGISTER_READ_FAILED;

// Runs the scanner from one control thread: callers post it messages and wait on an event, and
// between messages a timer does the periodic work. Init takes the LLD lock and loads the low-level
// library, SetScannerReady finds the scanner, initialises the driver and starts the thread, and
// Terminate joins the thread before letting the library go. m_LLDScanningError holds the blocking
// error and decides what a timer tick does, while the shared error word hands it to other
// processes. The control thread holds the m_hScanning mutex for the length of a scan, which is
// what IsScanning tests.
constexpr BYTE kFeederEmpty = 1;
// Given when a request could not be posted or the control thread ended before answering it.
constexpr int kResultRefused = -4996;
constexpr int kResultCheckCondition = -4999;
constexpr DWORD kMinuteMs = 60000;
constexpr const char* kLLDFileName = "KLDV3150.dll";

CQorTrace& Trace() {
    return CQorTrace::Get();
}

}  // namespace

CQorVSLLD::CQorVSLLD() {
    // Nothing goes back to the driver: this layer answers for the scanner.
    SetNoHost(1);
    // Takes over the error another process left in the shared word, so a blocking condition
    // survives a change of process.
    m_LLDScanningError.store(static_cast<int>(SharedErrorWord().Read()));
    // Cached so that the first timer tick sees no change and does not set the lamp time for an
    // unaltered setting.
    m_standbyTime.store(tovexstatus::ReadValue(HKEY_LOCAL_MACHINE, tovexstatus::kStandbyTime,
                                               tovexstatus::kDefaultStandbyTime));
}

CQorVSLLD::~CQorVSLLD() {
    CQorVSLLD::Terminate();
    // The control thread waits on and releases this mutex, so it is closed after Terminate has
    // joined that thread.
    if (m_hScanning != nullptr)
        CloseHandle(m_hScanning);
}

bool CQorVSLLD::SetDriverInformation(const VSInformation* information) {
    Trace().WriteLine("CQorVSLLD::SetDriverInformation start");
    if (!CQorVSScan::SetDriverInformation(information))
        return false;
    // Before Init there is no wrapper to tell; Init hands over the same flag when it creates one.
    if (m_LLD)
        m_LLD->SetSimulation(information->bSimulated != 0);
    Trace().WriteLine("CQorVSLLD::SetDriverInformation end");
    return true;
}

std::string CQorVSLLD::GetLLDPath() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(qorvs::LibraryModule(), path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return std::string();
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of("\\/");
    folder.erase(slash == std::string::npos ? 0 : slash + 1);
    return folder + kLLDFileName;
}

bool CQorVSLLD::Init() {
    Trace().WriteLine("CQorVSLLD::Init() start");
    if (!CQorVSScan::Init())
        return false;
    if (m_hScanning == nullptr) {
        m_hScanning = CreateMutexA(nullptr, FALSE, nullptr);
        if (m_hScanning == nullptr) {
            Trace().Trace("m_hScanning = CreateMutex(NULL, FALSE, NULL); error %d",
                          static_cast<int>(GetLastError()));
            return false;
        }
    }
    // A second record keeps the binding the control thread may be using.
    if (m_LLD && m_LLD->IsLoaded()) {
        m_LLD->SetSimulation(Information().bSimulated != 0);
        return true;
    }
    Trace().WriteLine("LockLLD() start");
    // Terminate gives this lock back whenever m_LLD is set, so the two belong together: the
    // wrapper is created right after the lock is taken, and it is kept even when Load fails.
    if (!LockLLD())
        return false;
    Trace().WriteLine("LockLLD() end");
    m_LLD = std::make_unique<CQorLLD>();
    m_LLD->SetSimulation(Information().bSimulated != 0);
    Trace().WriteLine("m_LLD->Load start");
    const bool loaded = m_LLD->Load(GetLLDPath().c_str());
    Trace().WriteLine("m_LLD->Load end");
    return loaded;
}

// Tries the configured name first, then usbscan0 up to usbscan followed by kDeviceNames - 1, and
// stops at the first one the driver accepts. The prefix has 11 characters and an int at most 11
// more, so 32 bytes hold any index.
bool CQorVSLLD::FindScanner(const char* firstName) {
    if (firstName[0] != '\0' && m_LLD->FindScannerEx(firstName) != 0)
        return true;
    Trace().WriteLine("m_LLD->FindScannerEx() failed --> try again");
    for (int index = 0; index < kDeviceNames; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "\\\\.\\usbscan%d", index);
        if (m_LLD->FindScannerEx(name) != 0) {
            Trace().Trace("m_LLD->FindScannerEx() success  --> device name is %s", name);
            return true;
        }
    }
    Trace().WriteLine("m_LLD->FindScannerEx() failed");
    return false;
}

bool CQorVSLLD::SetScannerReady() {
    Trace().WriteLine("CQorVSLLD::SetScannerReady() start");
    if (!m_LLD)
        return false;
    const char* name = Information().cDeviceName;
    Trace().Trace("m_LLD->FindScannerEx(%s) start", name);
    Trace().Trace("m_vsInfo.cDeviceName is [%s]", name);
    if (!FindScanner(name))
        return false;
    // Set as soon as the device is found, before the driver is initialised. If InitializeDriver
    // then fails, RestartDriver still gets past its ready test and can try again.
    m_scannerReady.store(true);
    Trace().WriteLine("m_LLD->FindScannerEx end");
    Trace().WriteLine("m_LLD->InitializeDriver start");
    if (m_LLD->InitializeDriver() == 0)
        return false;
    Trace().WriteLine("m_LLD->InitializeDriver end");
    Trace().WriteLine("beginScanThreadWithoutScan start");
    const bool started = beginScanThreadWithoutScan();
    Trace().WriteLine("beginScanThreadWithoutScan end");
    Trace().WriteLine("CQorVSLLD::SetScannerReady() end");
    return started;
}

namespace {

DWORD WINAPI ControlThreadEntry(LPVOID self) {
    CQorTrace::SetThreadName("RUSKO");
    // An exception leaving a thread entry would end the whole process. Caught here it ends just
    // this thread, and callers that also wait on the thread handle wake up instead of hanging.
    try {
        static_cast<CQorVSLLD*>(self)->ScanImageThread();
    } catch (...) {
        CQorTrace::Get().WriteLine("unKnown throw error");
    }
    CQorTrace::ClearThreadName();
    return 0;
}

}  // namespace

bool CQorVSLLD::beginScanThreadWithoutScan() {
    // A thread is started once: a later call returns true without doing anything. If the ready
    // event exists but the thread handle does not, another start is under way and the answer is
    // false.
    if (m_scanThreadHandle != nullptr || m_hThreadReady != nullptr)
        return m_scanThreadHandle != nullptr;
    m_hThreadReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (m_hThreadReady == nullptr) {
        Trace().Trace("CreateEvent error (getlasterror==%d)", static_cast<int>(GetLastError()));
        return false;
    }
    DWORD id = 0;
    m_scanThreadHandle = CreateThread(nullptr, 0, &ControlThreadEntry, this, 0, &id);
    if (m_scanThreadHandle == nullptr) {
        m_scanThreadId.store(0);
        CloseHandle(m_hThreadReady);
        m_hThreadReady = nullptr;
        return false;
    }
    // Zero means no control thread to GetLLDDataWithMessage and Terminate, so the id is published
    // before anyone is told the thread is ready.
    m_scanThreadId.store(id);
    // The thread sets it once its message queue exists, or ends without it.
    const HANDLE waits[2] = {m_hThreadReady, m_scanThreadHandle};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    CloseHandle(m_hThreadReady);
    m_hThreadReady = nullptr;
    return true;
}

void CQorVSLLD::ScanImageThread() {
    CoInitialize(nullptr);
    MSG message;
    // Peeking makes Windows create the thread's message queue. PostThreadMessageA fails for a
    // thread without one, so this must come before the ready event is set.
    PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    // The chute's picture and solenoid are set before the thread is reported ready, so the
    // first command finds them in place.
    BizChuteCheckAndShowLCD();
    SetEvent(m_hThreadReady);
    // With no window the timer posts WM_TIMER to this thread's queue, and each SetTimer call
    // returns a new id. The variable must therefore be updated on every restart, or KillTimer
    // would name a dead timer.
    UINT_PTR timer = SetTimer(nullptr, 0, kTimerMs, nullptr);
    // GetMessageA returns 0 for WM_QUIT and -1 on an error; the comparison ends the loop for both.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // For most requests wParam is the caller's event, but WM_LLD_SETBITMAPDATA carries the
        // bitmap pointer there and its length in lParam. This loop signals nothing for that
        // message, so the bitmap must stay valid until it has been handled.
        const auto event = reinterpret_cast<HANDLE>(message.wParam);
        switch (message.message) {
            case WM_LLD_SCAN_START:
                HandleScanStart(event);
                break;
            case WM_LLD_GET_MEDIUM_POSITION:
                Trace().WriteLine("WM_LLD_GET_MEDIUM_POSITION OnGetMediumPosition start");
                // The buffer in lParam belongs to the waiting caller. It has to be filled before
                // the event is set, because the caller may read or free it as soon as it wakes.
                OnGetMediumPosition(reinterpret_cast<BYTE*>(message.lParam));
                SetEvent(event);
                Trace().WriteLine("WM_LLD_GET_MEDIUM_POSITION OnGetMediumPosition end");
                break;
            case WM_LLD_GET_BUTTONINFO:
                Trace().WriteLine("WM_LLD_GET_BUTTONINFO OnGetButtonInfo start");
                OnGetButtonInfo(reinterpret_cast<BYTE*>(message.lParam));
                SetEvent(event);
                Trace().WriteLine("WM_LLD_GET_BUTTONINFO OnGetButtonInfo end");
                break;
            case WM_LLD_TEST_SCANNER:
                Trace().WriteLine("WM_LLD_GET_BUTTONINFO OnTestScanner start");
                if (event == nullptr)
                    Trace().Trace("OnTestScanner error, hEvent = 0x%x", 0);
                else
                    SetEvent(event);
                Trace().WriteLine("WM_LLD_GET_BUTTONINFO OnTestScanner end");
                break;
            case WM_LLD_SETBITMAPDATA:
                Trace().WriteLine("WM_LLD_SETBITMAPDATA OnTestScanner start");
                OnSetBitmapData(reinterpret_cast<BYTE*>(message.wParam),
                                static_cast<int>(message.lParam));
                Trace().WriteLine("WM_LLD_SETBITMAPDATA OnTestScanner end");
                break;
            case WM_CLOSE:
                Trace().WriteLine("WM_CLOSE ");
                PostQuitMessage(0);
                break;
            case WM_TIMER:
                // Restarted after the run, so the interval counts from its end.
                KillTimer(nullptr, timer);
                // ApplyUsbPower throws when the driver cannot give the USB state. Catching it
                // inside the loop keeps the thread alive and lets the timer restart; the status
                // becomes the error the next tick acts on.
                try {
                    OnTimer();
                } catch (const StatusThrown& thrown) {
                    Trace().Trace("llderror is %d", thrown.status);
                    m_LLDScanningError.store(thrown.status);
                }
                timer = SetTimer(nullptr, 0, kTimerMs, nullptr);
                break;
            default:
                break;
        }
    }
    if (!KillTimer(nullptr, timer))
        Trace().Trace("KillTimer error %d", static_cast<int>(GetLastError()));
    CoUninitialize();
}

void CQorVSLLD::HandleScanStart(HANDLE event) {
    Trace().WriteLine("WM_LLD_SCAN_START ScanImageThread start");
    Trace().WriteLine("WaitForSingleObject(m_hScanning, INFINITE); start");
    // The mutex is taken before the caller is released, so an IsScanning call made right after a
    // successful start already sees the scan. Taking and releasing both happen here because a
    // mutex belongs to the thread that took it.
    WaitForSingleObject(m_hScanning, INFINITE);
    Trace().WriteLine("WaitForSingleObject(m_hScanning, INFINITE); end");
    m_batchRunning.store(true);
    // Releases the caller at the start of the scan, not at its end. The caller then closes the
    // handle, so the event must not be used after this line.
    SetEvent(event);
    RunScanBody();
    m_batchRunning.store(false);
    ReleaseMutex(m_hScanning);
    const DWORD now = GetTickCount();
    // Stand-by time counts from the end of the scan, and the re-arm interval in KeepLampAlive
    // starts again from the same moment.
    tovexstatus::WriteValue(tovexstatus::kStartTime, now);
    tovexstatus::WriteValue(tovexstatus::kLastTime, now);
    Trace().WriteLine("WM_LLD_SCAN_START ScanImageThread end");
}

bool CQorVSLLD::StartScanOnControlThread() {
    if (!beginScanThreadWithoutScan())
        return false;
    const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr) {
        Trace().Trace("CreateEvent error = %d in CQorVSLLD::beginScanThread",
                      static_cast<int>(GetLastError()));
        return false;
    }
    if (!PostThreadMessageA(m_scanThreadId.load(), WM_LLD_SCAN_START,
                            reinterpret_cast<WPARAM>(event), 0)) {
        CloseHandle(event);
        return false;
    }
    // The event comes first because the lowest signalled index is reported: a thread that answered
    // and then ended still counts as a successful start. If the thread ended without answering,
    // the result is false.
    const HANDLE waits[2] = {event, m_scanThreadHandle};
    const DWORD waited = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    CloseHandle(event);
    return waited == WAIT_OBJECT_0;
}

// Hands one request to the control thread and blocks until it is handled; 0 means handled, and the
// data itself arrives in the buffer behind lParam. It must not be called on the control thread,
// which would wait for an event that it alone can set.
int CQorVSLLD::GetLLDDataWithMessage(UINT message, LPARAM lParam) {
    const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr) {
        Trace().Trace("GetLLDDataWithMessage CreateEvent error = %d",
                      static_cast<int>(GetLastError()));
        return kResultRefused;
    }
    // Without a control thread nobody would ever set the event.
    const DWORD thread = m_scanThreadId.load();
    if (thread == 0 ||
        !PostThreadMessageA(thread, message, reinterpret_cast<WPARAM>(event), lParam)) {
        CloseHandle(event);
        return kResultRefused;
    }
    // The thread sets the event, or ends (Terminate) without handling it.
    const HANDLE waits[2] = {event, m_scanThreadHandle};
    const DWORD waited = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    CloseHandle(event);
    return waited == WAIT_OBJECT_0 ? 0 : kResultRefused;
}

bool CQorVSLLD::IsScanning() {
    if (m_hScanning == nullptr)
        return false;
    // For a platen or single-page scan the caller waits up to 10 seconds for the end, so a scan
    // just finishing is reported as over. A batch is answered at once. On the control thread the
    // answer is false, since the owner of a mutex can take it again.
    const bool onePage = ScanSetting().IsPlaten() || !ScanSetting().IsBatchMode();
    const DWORD waited = WaitForSingleObject(m_hScanning, onePage ? 10000 : 0);
    if (waited == WAIT_TIMEOUT)
        return true;
    // A thread that ended while holding the mutex leaves it abandoned, but that wait still grants
    // ownership, so it has to be released as well.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        ReleaseMutex(m_hScanning);
    return false;
}

bool CQorVSLLD::Terminate() {
    if (m_scanThreadHandle != nullptr && m_scanThreadId.load() != 0) {
        Trace().WriteLine("CQorVSLLD::Terminate() start");
        DeleteDriverProcess();
        // A batch on the control thread ends first: stopped, and its pipeline emptied.
        if (m_batchRunning.load() || IsEditThreadAlive()) {
            // The cancel flag is set before the driver is told to stop, so the batch can already
            // see it when the driver call takes effect.
            m_bCancel.store(1);
            if (m_LLD)
                m_LLD->SetSwStopButton();
            DrainWhileBatchRuns();
        }
        PostThreadMessageA(m_scanThreadId.load(), WM_CLOSE, 0, 0);
        Trace().WriteLine("::WaitForSingleObject(m_scanThreadHandle, INFINITE); start");
        // The thread calls into m_LLD, so it must have ended before the base class shuts down and
        // the wrapper is destroyed below.
        WaitForSingleObject(m_scanThreadHandle, INFINITE);
        Trace().WriteLine("::WaitForSingleObject(m_scanThreadHandle, INFINITE); stop");
        CloseHandle(m_scanThreadHandle);
        m_scanThreadHandle = nullptr;
        m_scanThreadId.store(0);
        Trace().WriteLine("CQorVSLLD::Terminate() end");
    }
    CQorVSScan::Terminate();
    // Terminate can run twice, once by a caller and once from the destructor. The null wrapper
    // then keeps UnlockLLD from being called a second time.
    if (m_LLD) {
        m_LLD.reset();
        UnlockLLD();
    }
    return true;
}

int CQorVSLLD::RestartDriver() {
    Trace().WriteLine("CQorVSLLD::RestartDriver() start");
    // With no scanner ready or no wrapper there is nothing to restart, and that is reported as 1,
    // the same as success.
    if (!m_scannerReady.load() || !m_LLD)
        return 1;
    // No command runs while the scanner is being found again.
    EnterCriticalSection(&CommandLock());
    // The work sits in its own method so that its early returns still pass through
    // LeaveCriticalSection.
    const int result = RestartUnderCommandLock();
    LeaveCriticalSection(&CommandLock());
    return result;
}

int CQorVSLLD::RestartUnderCommandLock() {
    m_LLD->TerminateDriver();
    // Cleared before the search, so both early returns below leave the scanner marked as not
    // ready.
    m_scannerReady.store(false);
    char path[kPortNameBuffer] = {};
    // No device path leaves the stored error as it was. A path the driver cannot open stores
    // LLD_REGISTER_READ_FAILED instead, which makes OnTimer probe for the scanner.
    if (!FindDevicePath(path, sizeof path))
        return 0;
    if (!FindScanner(path)) {
        m_LLDScanningError.store(LLD_REGISTER_READ_FAILED);
        return 0;
    }
    m_scannerReady.store(true);
    Trace().WriteLine("find scanner again.");
    Trace().WriteLine("m_LLD->InitializeDriver()");
    m_LLD->InitializeDriver();
    Trace().WriteLine("m_LLD->InitializeScanner()");
    m_LLD->InitializeScanner();
    RestartChute();
    // Tells other processes that the chute has been set, so it is written after RestartChute has
    // done it.
    SharedSolenoidWord().Write(1);
    Trace().WriteLine("BizChuteCheckAndShowLCD()");
    m_LLDScanningError.store(0);
    // What the loss left is over with the scanner found again, or it would end the next batch
    // before its first sheet: the stop press the timer kept for the driver, and the batch the
    // loss ended (the driver could not unload it while the scanner was gone).
    ClearPendingKeys();
    if (!m_batchRunning.load() && !IsEditThreadAlive())
        DeleteDriverProcess();
    Trace().WriteLine("CQorVSLLD::RestartDriver() end");
    return 1;
}

bool CQorVSLLD::FindDevicePath(char* buffer, DWORD size) {
    return CheckScannerConnection(buffer, size);
}

// --- status reporters ---

BYTE CQorVSLLD::ReadLLDStatus() {
    BYTE status = 0;
    // A failed query gives 0, the same value as no error, so callers cannot tell the two apart
    // except by the trace.
    if (m_LLD == nullptr || m_LLD->GetScannerStatus(&status) == 0) {
        Trace().WriteLine("GetScannerStatus error in GetLLDErrorAndSendMessage");
        return 0;
    }
    return status;
}

void CQorVSLLD::SendLLDErrorMessage(BYTE status) {
    CQorSenseData sense;
    BuildLLDErrorSense(status, sense);
    SendErrorMessage(sense);
}

int CQorVSLLD::GetLLDErrorAndSendMessage() {
    BYTE status = ReadLLDStatus();
    if (status == 0)
        return 0;
    // Missing image data is turned into a paper jam before anything is stored, so the local error,
    // the shared word and the message agree.
    if (status == LLD_NO_IMAGE_DATA)
        status = LLD_PAPER_JAM;
    m_LLDScanningError.store(status);
    // A stop press is kept in this object alone: it is not shared or shown as an error, and
    // OnTimer clears it on its next run.
    if (status == FB_STOP_BUTTON_PRESSED)
        return status;
    SharedErrorWord().Write(status);
    SendLLDErrorMessage(status);
    return status;
}

// Fills the driver's sense data and returns the check-condition result on every path. When the
// status itself cannot be read, the fallback key and code stand in, so the caller still finds
// sense data.
int CQorVSLLD::SetLLDErrorSense() {
    CQorSenseData& sense = Sense(DRIVER);
    BYTE status = 0;
    if (m_LLD == nullptr || m_LLD->GetScannerStatus(&status) == 0) {
        sense.SetSenseKeyAndCode(kLLDFallbackSenseKey, kLLDFallbackSenseCode);
        sense.SetDiagnosticCode(0);
        return kResultCheckCondition;
    }
    BuildLLDErrorSense(status, sense);
    // This status also shuts the driver down and clears the ready flag, so the scanner has to be
    // found and initialised again.
    if (status == LLD_REGISTER_READ_FAILED) {
        m_LLD->TerminateDriver();
        m_scannerReady.store(false);
    }
    return kResultCheckCondition;
}

// --- stand-by, USB power, the timer ---

int CQorVSLLD::StandbyMinutesForScanner(int minutes) {
    if (minutes < 1)
        return kNoStandby;
    // Integer division rounds down to a multiple of 4: 15 gives 12, 3 gives 0 and 63 gives 60.
    // From 64 on the result exceeds 63 and becomes the longest time instead.
    const int steps = minutes / 4 * 4;
    return steps > 63 ? kLongestStandbyMinutes : steps;
}

void CQorVSLLD::SetLampTime(bool apply) {
    const int configured = tovexstatus::ReadValue(HKEY_LOCAL_MACHINE, tovexstatus::kStandbyTime,
                                                  tovexstatus::kDefaultStandbyTime);
    m_standbyTime.store(configured);
    // Without apply just the cached setting is refreshed; the scanner and the time stamps stay
    // untouched.
    if (!apply)
        return;
    const int minutes = StandbyMinutesForScanner(configured);
    const DWORD now = GetTickCount();
    tovexstatus::WriteValue(tovexstatus::kStartTime, now);
    tovexstatus::WriteValue(tovexstatus::kLastTime, now);
    Trace().Trace("set lamp time %d", minutes);
    Trace().Trace("m_LLD->TestScanner(0x20, 0, 1, %d) start", minutes);
    if (m_LLD->TestScanner(0x20, 0, 1, static_cast<BYTE>(minutes)) == 0)
        Trace().Trace("0x20, 0, 1, standbyTime) error %d", ReadLLDStatus());
    Trace().Trace("m_LLD->TestScanner(0x20, 0, 1, %d) end", minutes);
}

void CQorVSLLD::KeepLampAlive() {
    const int standby = m_standbyTime.load();
    // A stand-by time up to the longest the scanner is given was set in full by SetLampTime. A
    // longer one has to be renewed in parts, which is what the rest of this method does.
    if (standby <= kLongestStandbyMinutes || m_LLDScanningError.load() != 0)
        return;
    const DWORD now = GetTickCount();
    // A missing start time reads as now, which leaves the full stand-by time remaining.
    const auto start = static_cast<DWORD>(
        tovexstatus::ReadValue(HKEY_CURRENT_USER, tovexstatus::kStartTime, static_cast<int>(now)));
    const DWORD standbyMs = static_cast<DWORD>(standby) * kMinuteMs;
    // Unsigned: a deadline already past, or a start that lies ahead, wraps above the time.
    const DWORD remaining = start + standbyMs - now;
    // With 100 minutes (6,000,000 ms) and a deadline passed 1 ms ago, remaining is 4,294,967,295
    // and the method returns, leaving the lamp to go off. The same arithmetic stays right when the
    // tick count wraps to 0.
    if (remaining > standbyMs)
        return;
    const auto last = static_cast<DWORD>(
        tovexstatus::ReadValue(HKEY_CURRENT_USER, tovexstatus::kLastTime, static_cast<int>(now)));
    // A missing last time reads as now, so the difference is 0 and nothing is re-armed until a
    // scan or SetLampTime has written it. Under 4 minutes the rounding below would give 0.
    if (now - last < kRearmIntervalMs || remaining / kMinuteMs < 4)
        return;
    if (m_LLD->InitializeScanner() == 0)
        return;
    // Rounded down to a multiple of 4, so the lamp is not kept on past the deadline: 11 minutes
    // left gives 8.
    DWORD minutes = remaining / kMinuteMs / 4 * 4;
    if (minutes > kLongestStandbyMinutes)
        minutes = kLongestStandbyMinutes;
    // Stamped before the command is sent, so a failed one is not repeated on the next tick but
    // after the re-arm interval.
    tovexstatus::WriteValue(tovexstatus::kLastTime, now);
    Trace().Trace("set lamp time %d", static_cast<int>(minutes));
    if (m_LLD->TestScanner(0x20, 0, 1, static_cast<BYTE>(minutes)) == 0)
        Trace().WriteLine("m_LLD->TestScanner failed");
}

void CQorVSLLD::ApplyUsbPower() {
    const bool wanted = tovexstatus::ReadValue(HKEY_LOCAL_MACHINE, tovexstatus::kUsbPower, 0) != 0;
    BYTE current = 0;
    // The throw leaves OnTimer as well and is caught in the WM_TIMER case of ScanImageThread,
    // which stores the status as the blocking error.
    if (m_LLD->GetUsbPowerOnStatus(&current) == 0)
        throw StatusThrown{ReadLLDStatus()};
    if (wanted == (current != 0))
        return;
    Trace().WriteLine(wanted ? "m_LLD->SetUsbPowerOnStatus(TRUE);\t"
                             : "m_LLD->SetUsbPowerOnStatus(FALSE);");
    // Giving up here loses nothing: the state still differs from the setting, so the next
    // error-free tick tries again.
    if (m_LLDScanningError.load() != 0 || m_LLD->InitializeScanner() == 0) {
        Trace().WriteLine(
            wanted ? "m_LLDScanningError==FB_NO_ERROR&&m_LLD->InitializeScanner() error (1)"
                   : "m_LLDScanningError==FB_NO_ERROR&&m_LLD->InitializeScanner() error (2)");
        return;
    }
    m_LLD->SetUsbPowerOnStatus(wanted ? 1 : 0);
}

void CQorVSLLD::OnTimer() {
    if (!m_LLD)
        return;
    // Read once to choose the branch. The stored error may change while the checks below run,
    // which is why it is loaded again before the scanner is initialised.
    const int error = m_LLDScanningError.load();
    if (error == 0) {
        CheckPowerButton();
        const int configured = tovexstatus::ReadValue(HKEY_LOCAL_MACHINE, tovexstatus::kStandbyTime,
                                                      tovexstatus::kDefaultStandbyTime);
        // The cached value changes in SetLampTime alone on this path. If initialisation fails, the
        // difference remains and the new setting is applied once the error is gone.
        if (configured != m_standbyTime.load()) {
            if (m_LLDScanningError.load() == 0 && m_LLD->InitializeScanner() != 0) {
                SetLampTime(true);
            } else {
                Trace().WriteLine("m_LLD->InitializeScanner() error !!!!!!!!");
                m_LLDScanningError.store(kScannerInitializationFailed);
            }
        } else {
            KeepLampAlive();
        }
        BYTE adf[CQorLLD::kAdfParamSize] = {0, 0, 0, 1};
        // Byte 1 counts just when the call succeeded; after a failure the length window stays as
        // it is.
        if (m_LLD->GetADFMode(adf) != 0 && adf[1] == kFeederEmpty)
            ClearLengthWindow();
        CheckChute();
        CheckPowerButton();
        CheckPickUpRollerWithADF();
        ApplyUsbPower();
        return;
    }
    if (error == LLD_POWER_ON_FAILED || error == LLD_REGISTER_READ_FAILED) {
        Trace().WriteLine(
            "m_LLDScanningError==FB_SCANNER_CONNECT_FAILED or FB_NOT_FIND_SCANNER in OnTimer()");
        {
            // A stop press kept for the driver (byte 0 0x80, byte 2 0x10).
            std::lock_guard<std::mutex> hold(m_keysLock);
            m_pendingKeys[0] = 0x80;
            // Combined with OR so that other keys pending in this byte are kept.
            // RestartUnderCommandLock drops them with ClearPendingKeys.
            m_pendingKeys[2] |= 0x10;
        }
        // Probing is spread out: with a limit of 3, four ticks raise the count to 4 and the fifth
        // asks the driver. The count then returns to 0.
        if (m_retryCount <= kProbeAfterTicks) {
            ++m_retryCount;
            return;
        }
        if (m_LLD->IsConnected() != 0) {
            Trace().WriteLine("scanner is Connected!!!!!!");
            m_LLDScanningError.store(0);
        } else if (ReadLLDStatus() == LLD_REGISTER_READ_FAILED) {
            // The pause holds up the control thread, so requests posted meanwhile wait for it to
            // end.
            Sleep(kLostProbePauseMs);
            Trace().WriteLine("scanner is disconnected.");
        }
        m_retryCount = 0;
        return;
    }
    // These conditions do not block for long: one tick clears them and the next does the normal
    // work again.
    if (error == LLD_NO_DOCUMENT || error == FB_STOP_BUTTON_PRESSED) {
        m_LLDScanningError.store(0);
        return;
    }
    // Any other error stays until something else clears it. Each tick writes it to the shared word
    // again, so a process starting now takes it over in its constructor.
    SharedErrorWord().Write(static_cast<DWORD>(error));
    ShowErrorOnLCD();
    CheckButton2();
}
