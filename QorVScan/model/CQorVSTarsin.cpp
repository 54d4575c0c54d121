// CQorVSTarsin: construction and the monitor hand-over, the scanner's information pages, the
// scanner-side window (resolution steps, X origins), the scan parameter's builder, SCAN's
// preparation of the settings, the look-ahead of pages and the display pictures.
#include "model/CQorVSTarsin.h"

#include <algorithm>
#include <cstring>

#include "LLDRecords.h"
#include "base/ByteFields.h"
#include "protocol/StandardInquiry.h"
#include "settings/VSSettings.h"
#include "trace/CQorTrace.h"

namespace {

// Prepares a virtual scanner for a batch. Construction closes a running monitor program and waits
// for it to end; destruction ends the threads and starts the monitor again. GetScannerInformation
// fills the settings object with pages, windows and inquiry data, and the other steps work on that
// shared object. PrepareScanSettings turns the received windows into adjusted ones through
// ChangeSetWindow and StepResolution, then makes a trial run of BuildScanParam. BuildScanParam and
// PagesAhead read the adjusted front window, so their answers hold for a scan once
// PrepareScanSettings has filled it.
constexpr int kModelRefused = -4996;
// PrepareScanSettings returns this after dealing with the driver's sense data: the feeder does not
// answer, or SetMediumSense turned the medium position down. The kModelRefused returns set no
// sense of their own.
constexpr int kModelCheckCondition = -4999;
constexpr DWORD kScanModePageSize = 20;
constexpr DWORD kWindowSize = 52;
constexpr std::size_t kRevisionOffset = 32;
constexpr std::size_t kRevisionLength = 4;
// The low-level driver's version in its ability record: at most eight bytes from 32.
constexpr std::size_t kAbilityVersionOffset = 32;
constexpr std::size_t kAbilityVersionLength = 8;
// Hardware error 4/80/04 with diagnostic 3637: the feeder does not answer.
constexpr BYTE kHardwareErrorKey = 4;
// Additional sense code in the high byte and its qualifier in the low byte: 0x80 and 0x04.
constexpr WORD kDiagnosticCode = 0x8004;
constexpr int kFeederNotConnectedDiagnostic = 3637;
// Page 0x32 byte 10 bit 3: the chute is open.
constexpr DWORD kChuteOpen = 1;
constexpr DWORD kRgbFlatbed = 2;
constexpr DWORD kRgbFeeder = 1;
constexpr DWORD kDropOutColourBoth = 4;

// The page-0xF0 template: 06 F0 02 00 23, StandardResolution 0x29D5, byte 28 0x6A, byte 31 0x80.
constexpr BYTE kInquiryPageTemplate[40] = {
    0x06, 0xF0, 0x02, 0x00, 0x23, 0, 0, 0, 0,    0, 0, 0,    0, 0, 0, 0, 0, 0, 0x29, 0xD5,
    0,    0,    0,    0,    0,    0, 0, 0, 0x6A, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0,    0};
// The units page: page 3, MeasurementUnitDivisor 1200.
constexpr BYTE kUnitsTemplate[12] = {0x00, 0x00, 0x00, 0x00, 0x03, 0x06,
                                     0x00, 0x00, 0x04, 0xB0, 0x00, 0x00};

CQorTrace& ModelTrace() {
    return CQorTrace::Get();
}

// Window fields are read as DWORD but can hold negative coordinates: 0xFFFFFFFF becomes -1.
// Comparisons such as "below 0" or "beyond the maximum" work only after this conversion.
LONG Signed(DWORD value) {
    return static_cast<LONG>(value);
}

}  // namespace

// The units page is filled here as well as in GetScannerInformation, so unit conversions have a
// divisor before the scanner has been asked for anything.
CQorVSTarsin::CQorVSTarsin() : m_monitorPath(DefaultMonitorPath()) {
    ScanSetting().Units().Assign(kUnitsTemplate, sizeof kUnitsTemplate);
    TakeOverFromMonitor();
}

CQorVSTarsin::~CQorVSTarsin() {
    // The control thread calls this class's hooks: it ends before this part goes, and the
    // scanner is free before the monitor takes it again.
    Terminate();
    StartMonitor();
}

// --- the monitor program ---

void CQorVSTarsin::TakeOverFromMonitor() {
    const HWND window = FindWindowA(nullptr, kMonitorWindowTitle);
    if (window == nullptr)
        return;
    // Stays 0 when the window vanishes between the two calls; the process is then not opened, and
    // the close message is still posted.
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // The handle is opened before the close request. Afterwards the process may already be gone
    // and its id no longer usable, while an open handle can still be waited on.
    const HANDLE process =
        processId != 0 ? OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId) : nullptr;
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (process == nullptr)
        return;
    // PostMessage returns at once, so the wait is what gives the monitor time to let go. It is
    // bounded at 10 seconds and its result is not looked at: construction goes on even when the
    // monitor is still running.
    WaitForSingleObject(process, kMonitorEndWaitMs);
    CloseHandle(process);
}

// Builds the path from the folder of this library, not from the program's current directory. Each
// failure gives an empty string, which StartMonitor takes as "no monitor to start".
std::string CQorVSTarsin::DefaultMonitorPath() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(qorvs::LibraryModule(), path, sizeof path);
    // A path too long for the buffer is cut off and reported with the full buffer size, so a
    // length equal to the size counts as a failure too.
    if (length == 0 || length >= sizeof path)
        return std::string();
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos)
        return std::string();
    // The backslash itself stays, so the file name can be appended directly.
    folder.erase(slash + 1);
    return folder + kMonitorFileName;
}

// A failed start is traced and otherwise ignored, because this runs in the destructor and there is
// no caller to tell.
void CQorVSTarsin::StartMonitor() {
    const std::string& path = m_monitorPath;
    if (path.empty())
        return;
    // The full path is the application name, so nothing is searched; the command line is the
    // quoted path alone (a folder with a blank cannot start another program).
    std::string commandLine = "\"" + path + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &started)) {
        ModelTrace().Trace("CreateProcess(%s) error %d", path.c_str(),
                           static_cast<int>(GetLastError()));
        return;
    }
    // Closing both handles does not end the monitor; it runs on by itself and this process keeps
    // no hold on it.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

// --- the scanner's information ---

bool CQorVSTarsin::GetScannerInformation() {
    ModelTrace().WriteLine("CQorVSTarsin::GetScannerInformation() start");
    BYTE ability[CQorLLD::kAbilitySize] = {};
    // A missing driver object and an answer of 0 leave the same way, with the driver error put
    // into the sense data. The later failures in this method return false without that call.
    if (!m_LLD || m_LLD->GetScannerAbilityEx(ability) == 0) {
        SetLLDErrorSense();
        return false;
    }
    CQorScanSettings& settings = ScanSetting();
    struct PageCopies {
        BYTE code;
        CQorMemoryBlock& current;
        CQorMemoryBlock& received;
    };
    // The entries hold references, so the loop below writes straight into the settings' own pages.
    const PageCopies pages[] = {
        {0x32, settings.Page32(CQorScanSettings::PAGE_CURRENT),
         settings.Page32(CQorScanSettings::PAGE_RECEIVED)},
        {0x36, settings.Page36(CQorScanSettings::PAGE_CURRENT),
         settings.Page36(CQorScanSettings::PAGE_RECEIVED)},
        {0x30, settings.Page30(CQorScanSettings::PAGE_CURRENT),
         settings.Page30(CQorScanSettings::PAGE_RECEIVED)},
    };
    // A page first gets its 20 zero bytes, since the page code needs a block to be written into.
    // The received copy is taken last, so both copies start out equal.
    for (const PageCopies& page : pages) {
        const BYTE zeros[kScanModePageSize] = {};
        if (!page.current.Assign(zeros, sizeof zeros) ||
            !SetScanModeField(page.current, SM_PageCode, page.code) ||
            !page.received.Assign(page.current))
            return false;
    }
    // The front window (side 0) of each of the three sets becomes 52 zero bytes; the back windows
    // are not touched here.
    const BYTE window[kWindowSize] = {};
    for (int set :
         {CQorScanSettings::RECEIVED, CQorScanSettings::ADJUSTED, CQorScanSettings::RESCAN}) {
        if (!settings.Window(set, 0).Assign(window, sizeof window))
            return false;
    }
    // The standard answer with the low-level driver's version as its revision: the first four
    // characters that are not '.', taken from at most its eight bytes ("0.0.8.0" → "0080").
    BYTE inquiry[tovex::protocol::kStandardInquiryData.size()];
    std::memcpy(inquiry, tovex::protocol::kStandardInquiryData.data(), sizeof inquiry);
    // Counts the characters kept, while index counts those read. A version shorter than four
    // characters, such as "1.2", writes "12" and leaves the last two revision bytes as the
    // standard answer has them.
    std::size_t written = 0;
    for (std::size_t index = 0; index < kAbilityVersionLength && written < kRevisionLength;
         ++index) {
        const char character = static_cast<char>(ability[kAbilityVersionOffset + index]);
        if (character == '\0')
            break;
        if (character != '.')
            inquiry[kRevisionOffset + written++] = static_cast<BYTE>(character);
    }
    if (!settings.InquiryData(0).Assign(inquiry, sizeof inquiry) ||
        !settings.InquiryData(1).Assign(inquiry, sizeof inquiry))
        return false;
    // Page 0xF0: the maximum window (block 1) and the answer (block 0), whose width is the one
    // the driver is told.
    CQorInquiryPageData page;
    // The 40 template bytes go to the front of the page buffer and the rest stays zero; the fields
    // below are then set over them.
    BYTE pageBytes[CQorVSScan::kInquiryPageLength] = {};
    std::memcpy(pageBytes, kInquiryPageTemplate, sizeof kInquiryPageTemplate);
    if (!page.Assign(pageBytes, sizeof pageBytes))
        return false;
    const std::pair<int, DWORD> values[] = {
        {CQorInquiryPageData::Basic_X_Resolution, 1200},
        {CQorInquiryPageData::Basic_Y_Resolution, 1200},
        {CQorInquiryPageData::Maximum_X_Resolution, 1200},
        {CQorInquiryPageData::Maximum_Y_Resolution, 1200},
        {CQorInquiryPageData::Minimum_X_Resolution, 100},
        {CQorInquiryPageData::Minimum_Y_Resolution, 100},
        {CQorInquiryPageData::WindowWidth, kMaximumWidth},
        {CQorInquiryPageData::WindowLength, kMaximumLength},
    };
    for (const auto& [field, value] : values)
        if (!page.SetDataContent(field, value))
            return false;
    // Both blocks come from the same page and differ in the width alone: 10224 units in block 1,
    // 10205 in block 0. BuildScanParam takes its limit from MaximumWidthUnits(1), not from the
    // width the driver is told.
    if (!settings.InquiryPage(1).Assign(page) || !settings.InquiryPage(0).Assign(page) ||
        !settings.InquiryPage(0).SetDataContent(CQorInquiryPageData::WindowWidth, kReportedWidth))
        return false;
    if (!settings.Units().Assign(kUnitsTemplate, sizeof kUnitsTemplate))
        return false;
    ModelTrace().WriteLine("CQorVSTarsin::GetScannerInformation() end");
    return true;
}

// --- windows ---

DWORD CQorVSTarsin::StepResolution(DWORD requested, bool flatbed, bool enhancedColour,
                                   bool chuteOpen) {
    // Steps are 300, 600 and 1200. The first comparison is strict, so a request of exactly 300
    // takes 600 here, while the plain flatbed below keeps 300.
    if (flatbed && enhancedColour)
        return requested < 300 ? 300 : requested <= 600 ? 600 : 1200;
    // The smallest step that is not below the request wins: 76 gives 150, 300 stays 300, and
    // anything above 600 gives 1200.
    if (flatbed) {
        for (const DWORD step : {75U, 150U, 300U, 600U})
            if (requested <= step)
                return step;
        return 1200;
    }
    // The feeder and the chute end at 600, so a request of 1200 comes back as 600. As on the
    // flatbed, 300 itself already takes the higher step.
    if (enhancedColour)
        return requested < 300 ? 300 : 600;
    // The open chute has fewer steps than the feeder: a request of 200 gives 300 here and stays
    // 200 below.
    if (chuteOpen)
        return requested <= 150 ? 150 : requested <= 300 ? 300 : 600;
    for (const DWORD step : {150U, 200U, 300U, 400U})
        if (requested <= step)
            return step;
    return 600;
}

// Changes the window in place and stops at the first field that cannot be set, so after false it
// may be half changed. PrepareScanSettings therefore passes a local copy.
bool CQorVSTarsin::ChangeSetWindow(CQorWindowData& window) {
    CQorScanSettings& settings = ScanSetting();
    const bool flatbed = settings.IsPlaten();
    const bool enhanced =
        GetScanModeField(settings.Page32(CQorScanSettings::PAGE_RECEIVED), SM_EnhancedColor) != 0;
    const bool chute = IsChuteOpen();
    if (!window.SetImageKind(8))
        return false;
    // Each axis is stepped by itself, so a request of 200 x 300 on the feeder stays 200 x 300.
    for (const int field : {CQorWindowData::XAxisResolution, CQorWindowData::YAxisResolution}) {
        const DWORD stepped =
            StepResolution(window.GetDataContent(field), flatbed, enhanced, chute);
        if (!window.SetDataContent(field, stepped))
            return false;
    }
    // Whatever width and X were asked for, the scanner-side window covers the full 10224 units
    // from X 0.
    if (!window.SetDataContent(CQorWindowData::WindowWidth, kMaximumWidth) ||
        !window.SetDataContent(CQorWindowData::XAxisUpperLeft, 0))
        return false;
    // Cuts the length to what is left of the glass. With top 12000 and length 5000 the room is
    // 14032 - 12000 = 2032, which becomes the length. A negative top counts as 0, and a top beyond
    // the glass leaves a length of 0. Feeder windows keep their length.
    if (flatbed) {
        const LONG top = Signed(window.GetDataContent(CQorWindowData::YAxisUpperLeft));
        const LONG length = Signed(window.GetDataContent(CQorWindowData::WindowLength));
        const LONG room =
            std::max<LONG>(static_cast<LONG>(kFlatbedLength) - std::max<LONG>(top, 0), 0);
        if (length > room &&
            !window.SetDataContent(CQorWindowData::WindowLength, static_cast<DWORD>(room)))
            return false;
    }
    return true;
}

bool CQorVSTarsin::WindowXOrigin(CQorWindowData& window, int side) {
    const LONG width = Signed(window.GetDataContent(CQorWindowData::WindowWidth));
    const LONG maximum = static_cast<LONG>(kMaximumWidth);
    LONG x = Signed(window.GetDataContent(CQorWindowData::XAxisUpperLeft));
    // With the chute open the requested X is replaced. Front: width 6000 starts at 3800, but width
    // 7000 would end at 10800, so it moves to 10224 - 7000 = 3224. Back: the right edge is fixed
    // at 6344, so width 6000 starts at 344, and width 7000 would give -656 and is raised to 0.
    if (IsChuteOpen()) {
        if (side == 0)
            x = static_cast<LONG>(kChuteFrontOrigin) + width > maximum
                    ? maximum - width
                    : static_cast<LONG>(kChuteFrontOrigin);
        else
            x = static_cast<LONG>(kChuteBackEdge) - width;
        x = std::max<LONG>(x, 0);
    } else if (side == 0) {
        x = std::max<LONG>(x, 0);
    } else if (x + width > maximum) {
        // A back window reaching past the maximum is moved, not cut: X 5000 with width 6000
        // becomes X 4224.
        x = std::max<LONG>(maximum - width, 0);
    }
    return window.SetDataContent(CQorWindowData::XAxisUpperLeft, static_cast<DWORD>(x));
}

// PrepareScanSettings runs this on a copy of the received page before that copy becomes the
// current one, so the chute field reflects the present state and not what the driver sent.
bool CQorVSTarsin::Page32Hook(CQorMemoryBlock& page) {
    return SetScanModeField(page, SM_BusinessCardChute, IsChuteOpen() ? kChuteOpen : 0);
}

// --- the scan parameter ---

bool CQorVSTarsin::BuildScanParam(ScanParamBytes& param) {
    using tovex::base::WriteLittle16;
    CQorScanSettings& settings = ScanSetting();
    CQorWindowData& window = settings.Window(CQorScanSettings::ADJUSTED, 0);
    const LONG x = Signed(window.GetDataContent(CQorWindowData::XAxisUpperLeft));
    const LONG width = Signed(window.GetDataContent(CQorWindowData::WindowWidth));
    LONG top = Signed(window.GetDataContent(CQorWindowData::YAxisUpperLeft));
    LONG length = 0;
    LONG left = 0;
    const bool flatbed = settings.IsPlaten();
    // A flatbed window that runs over the end is moved up with its length kept: top 10000 and
    // length 5000 give top 9032. A length above 14032 makes the top negative, and the range check
    // below refuses it.
    if (flatbed) {
        length = Signed(window.GetDataContent(CQorWindowData::WindowLength));
        if (top + length > static_cast<LONG>(kFlatbedLength))
            top = static_cast<LONG>(kFlatbedLength) - length;
        left = x;
    } else {
        length = static_cast<LONG>(kFlatbedLength);
        // The feeder's X is counted from the other side, so the left edge is mirrored: with a
        // maximum of 10224, X 1000 and width 5000 give 10224 - 1000 - 5000 = 4224. The length is
        // the fixed 14032 and the top 0, whatever the window says.
        const LONG maximum = static_cast<LONG>(settings.MaximumWidthUnits(1));
        // The signs are tested first, and the sum is written as a subtraction so that huge values
        // cannot overflow. Past this test the mirrored left edge cannot be negative.
        if (x < 0 || width < 0 || x > maximum - width) {
            ModelTrace().Trace("ScanParam: window X %d, width %d beyond %d", static_cast<int>(x),
                               static_cast<int>(width), static_cast<int>(maximum));
            return false;
        }
        top = 0;
        left = maximum - x - width;
    }
    // Every value travels in 16 bits: a window outside them does not fit the scanner.
    for (const LONG value : {top, length, left, width})
        if (value < 0 || value > 0xFFFF)
            return false;
    const bool colour = settings.SamplesPerPixel(CQorScanSettings::ADJUSTED, 0) == 3;
    BYTE source = 0;
    if (flatbed)
        source = 0;
    else if (settings.IsBusinessCardChute())
        source = settings.IsDuplex() ? 6 : 7;
    else
        source = settings.IsDuplex() ? 3 : 1;
    // Clears what the caller's array held before, so bytes not set below go out as 0.
    param.fill(0);
    // The fixed-size view matches the array's length. WriteLittle16 puts the low byte first: 300
    // is stored as 2C 01.
    const std::span<std::uint8_t, CQorLLD::kScanParamSize> bytes(param);
    WriteLittle16(
        bytes, 0,
        static_cast<std::uint16_t>(window.GetDataContent(CQorWindowData::XAxisResolution)));
    WriteLittle16(
        bytes, 2,
        static_cast<std::uint16_t>(window.GetDataContent(CQorWindowData::YAxisResolution)));
    WriteLittle16(bytes, 4, static_cast<std::uint16_t>(left));
    WriteLittle16(bytes, 6, static_cast<std::uint16_t>(top));
    WriteLittle16(bytes, 8, static_cast<std::uint16_t>(width));
    WriteLittle16(bytes, tovex::lld::LLDScanParam::kLengthOffset,
                  static_cast<std::uint16_t>(length));
    param[16] = colour ? 4 : 2;
    param[17] = source;
    param[18] = colour ? 24 : 8;
    param[19] = 1;
    param[22] = 1;
    param[23] = 255;
    param[25] = 2;
    param[33] = settings.IsBatchMode() && settings.BatchLimit() == 0 ? 1 : 0;
    return true;
}

// --- SCAN ---

int CQorVSTarsin::PrepareScanSettings() {
    ModelTrace().WriteLine("CQorVSTarsin::PrepareScanSettings() start");
    // Taking the mutex shows that no scan is running. It is released at once, because holding it
    // would block the next scan. After 60 seconds without it the settings are refused and left
    // unchanged.
    if (m_hScanning != nullptr) {
        const DWORD waited = WaitForSingleObject(m_hScanning, kScanningWaitMs);
        if (waited == WAIT_TIMEOUT || waited == WAIT_FAILED)
            return kModelRefused;
        ReleaseMutex(m_hScanning);
    }
    CQorScanSettings& settings = ScanSetting();
    OnGetBizSensorStatus();
    // The hook works on a local copy, so when it fails the current page keeps its old content.
    CQorMemoryBlock page32;
    if (!page32.Assign(settings.Page32(CQorScanSettings::PAGE_RECEIVED)) || !Page32Hook(page32) ||
        !settings.Page32(CQorScanSettings::PAGE_CURRENT).Assign(page32))
        return kModelRefused;
    const bool flatbed = settings.IsPlaten();
    const bool chute = settings.IsBusinessCardChute();
    // Asks for the medium position on the feeder path alone; the flatbed and the chute skip it. A
    // non-zero result of the message goes back to the caller unchanged.
    if (!flatbed && !chute) {
        BYTE record[CQorLLD::kAdfParamSize] = {1, 0, 0, 0};
        const int sent =
            GetLLDDataWithMessage(WM_LLD_GET_MEDIUM_POSITION, reinterpret_cast<LPARAM>(record));
        if (sent != 0)
            return sent;
        CQorSenseData& sense = Sense(DRIVER);
        if (record[0] != 1) {
            sense.SetSenseKeyAndCode(kHardwareErrorKey, kDiagnosticCode);
            sense.SetDiagnosticCode(kFeederNotConnectedDiagnostic);
            return kModelCheckCondition;
        }
        if (!SetMediumSense(record[1], sense))
            return kModelCheckCondition;
    }
    // Duplex needs a window for each side. If one was not received, it is copied from the other
    // and given its own identifier, 0 for the front or 1 for the back.
    if (settings.IsDuplex()) {
        CQorWindowData& front = settings.Window(CQorScanSettings::RECEIVED, 0);
        CQorWindowData& back = settings.Window(CQorScanSettings::RECEIVED, 1);
        if (back.GetSize() == 0) {
            if (!back.Assign(front) || !back.SetDataContent(CQorWindowData::WindowIdentifier, 1))
                return kModelRefused;
        } else if (front.GetSize() == 0) {
            if (!front.Assign(back) || !front.SetDataContent(CQorWindowData::WindowIdentifier, 0))
                return kModelRefused;
        }
    }
    // Gives the range of sides for the loops below: 0 to 1 for duplex, 1 alone for back only,
    // otherwise 0 alone.
    const int first = settings.IsDuplex() ? 0 : (settings.IsBackOnly() ? 1 : 0);
    const int last = settings.IsDuplex() ? 1 : first;
    const bool colourRequest = settings.IsColorRequest(CQorScanSettings::PAGE_CURRENT);
    for (int side = first; side <= last; ++side) {
        CQorWindowData& adjusted = settings.Window(CQorScanSettings::ADJUSTED, side);
        if (Signed(adjusted.GetDataContent(CQorWindowData::YAxisUpperLeft)) < 0)
            return kModelRefused;
        // Stepping and widening happen in this copy. The received window keeps the resolution
        // asked for, so another SCAN steps from the request and not from an earlier result.
        CQorWindowData window;
        if (!window.Assign(settings.Window(CQorScanSettings::RECEIVED, side)) ||
            !ChangeSetWindow(window))
            return kModelRefused;
        // Reads the current page, which was replaced above, so this must stay after the page 0x32
        // step.
        if (colourRequest && !window.IsColor() && !window.SetColor(8))
            return kModelRefused;
        if (!adjusted.Assign(window))
            return kModelRefused;
    }
    if (flatbed) {
        if (!settings.Window(CQorScanSettings::ADJUSTED, 0)
                 .SetDataContent(CQorWindowData::RGBFormat, kRgbFlatbed))
            return kModelRefused;
    } else {
        for (int side = first; side <= last; ++side) {
            CQorWindowData& adjusted = settings.Window(CQorScanSettings::ADJUSTED, side);
            if (!adjusted.SetDataContent(CQorWindowData::RGBFormat, kRgbFeeder))
                return kModelRefused;
            // With value 4 for drop-out or emphasis the scanner-side window is switched to colour,
            // while the received window stays monochrome. This needs the adjusted windows that the
            // loop above has filled.
            const bool both = settings.DropOutColor(side) == kDropOutColourBoth ||
                              settings.EmphasisColor(side) == kDropOutColourBoth;
            if (both && !adjusted.IsColor() && !adjusted.SetColor(8))
                return kModelRefused;
            // The origin rule works on the received window with the width asked for; the adjusted
            // window stays at X 0 and full width.
            if (!WindowXOrigin(settings.Window(CQorScanSettings::RECEIVED, side), side))
                return kModelRefused;
        }
    }
    // A window the scanner cannot take fails here, before a batch starts.
    ScanParamBytes param{};
    // The bytes are thrown away here; only whether they can be built matters.
    if (!BuildScanParam(param))
        return kModelRefused;
    ModelTrace().WriteLine("CQorVSTarsin::PrepareScanSettings() end");
    return 0;
}

// The checks run from the costliest page down, and the first that fits decides. The product is
// formed in 64 bits. A colour page of 5112 x 7016 pixels has 107,597,376 samples, above the limit,
// so one page is read ahead.
LONG CQorVSTarsin::PagesAhead() {
    CQorScanSettings& settings = ScanSetting();
    const unsigned long long samples = settings.SamplesPerPixel(CQorScanSettings::ADJUSTED, 0);
    const unsigned long long lines = settings.PixelLength(CQorScanSettings::ADJUSTED, 0);
    const unsigned long long pixels = settings.PixelWidth(CQorScanSettings::ADJUSTED, 0);
    if (samples * lines * pixels > kLargePageSamples)
        return 1;
    // Pages with few bits or fewer than three samples are small enough for 100 ahead at any
    // resolution that passed the size check.
    if (settings.BitsPerPixel(CQorScanSettings::ADJUSTED, 0) <= 7 || samples < 3)
        return 100;
    // The finer axis decides: a small colour page at 300 x 600 counts as 600 and is read one
    // ahead.
    const DWORD resolution = std::max(settings.XResolution(CQorScanSettings::ADJUSTED, 0),
                                      settings.YResolution(CQorScanSettings::ADJUSTED, 0));
    if (resolution >= 600)
        return 1;
    if (resolution >= 400)
        return 2;
    return 100;
}

// --- display ---

void CQorVSTarsin::SetDefaultBitmap(int which) {
    std::vector<BYTE> record;
    // Picture 103 is shown for 1 and picture 101 for any other number. Without a driver or a
    // readable picture the display keeps what it shows.
    if (!m_LLD || !DisplayPictureRecord(which == 1 ? kChutePicture : kStandardPicture, record))
        return;
    // An answer of 0 is a failure; it is reported to the debugger output, and the back light is
    // still switched on.
    if (m_LLD->SetBitmapData(record.data(), static_cast<int>(record.size())) == 0)
        OutputDebugStringA("SetBitmapData failed");
    m_LLD->SetLCDBackLight(1);
}
