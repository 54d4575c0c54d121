// The maker's pre-handling of every ISIS message the application sends: the obsolete tag number
// is converted, a table of pre-handlers (found through a process-wide cache) answers some tag,
// choice, dialog and page messages itself and adjusts others, the framework's dispatcher runs
// behind a guard, and afterwards the post-steps move the stack states along and the driver's
// LastError and LastScannerError tags record the error.
//
// Not here yet: the computed image width and length (they come with the scan geometry of the
// scan flow; until then the framework answers), the model's orientation translation, the scan
// panel's closing at a stack and the scan-ahead clear's page erase (model layer).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "IsisDefinitions.h"
#include "IsisErrorCodes.h"
#include "runtime/UnexpectedException.h"
#include "files/MakerFolder.h"
#include "helpers/CSectionLock.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "settings/profile/SetupProfileC.h"
#include "IsisTagNumbers.h"

namespace {

// {application number, driver number}, ended by {0, 0}.
constexpr WORD TagNumberConversion[][2] = {{0x1061, 0x085C}, {0, 0}};

constexpr LONG ScannerErrorCodes[] = {
    -4400, -4401, -4402, -4403, -4404, -4405, -4406, -4407, -4408, -4409, -4410, -4413,
    -4415, -4421, -4426, -4427, -4428, -4429, -4430, -4431, -4432, -4434, -4435, -4436,
    -4437, -4438, -4439, -4440, -4456, -4457, -4458, -4459, -4462, -4464, -4707, -4708,
    -4709, -4710, -4716, -4760, -4761, -4762, -4763, -4764, -4791};
static_assert(std::size(ScannerErrorCodes) == 45);
constexpr DWORD ConvertedTagRefused = 0xEE6A0000;  // -4502 in the high half
constexpr DWORD DialogFlagsSet = 0x2002;
constexpr DWORD DialogFlagsCleared = 0x4200;
constexpr DWORD RangeChoiceFlags = 0x20000;
constexpr DWORD SetNextPause = 500;
constexpr DWORD FilterThreadWait = 5000;
constexpr LONG ScannerHardwareError = -4431;

bool IsConvertedMessage(WORD message) {
    switch (message) {
        case 0x310:
        case 0x311:
        case 0x312:
        case 0x314:
        case 0x315:
        case 0x320:
        case 0x321:
        case 0x322:
        case 0x323:
        case 0x330:
        case 0x331:
        case 0x332:
        case 0x333:
        case 0x340:
        case 0x341:
        case 0x342:
        case 0x343:
        case 0x344:
        case 0x345:
        case 0x346:
        case 0x347:
        case 0x350:
        case 0x410:
        case 0x411:
        case 0x415:
            return true;
        default:
            return false;
    }
}

LONG ErrorResult(LONG code, WORD base) {
    return PackIsisCode(code, base);
}

template <class T>
T* PointerOf(LONG_PTR parameter) {
    return reinterpret_cast<T*>(parameter);
}

}  // namespace

bool IsScannerErrorCode(LONG code) {
    return std::find(std::begin(ScannerErrorCodes), std::end(ScannerErrorCodes), code) !=
           std::end(ScannerErrorCodes);
}

// One message in work: its parameters and result, which a pre-handler may change.
struct PreHandlerCall {
    SDK_DRIVERC& driver;
    PIXHANDLE handle;
    WORD message;
    LONG_PTR& parameter1;
    LONG_PTR& parameter2;
    LONG& result;

    WORD Tag() const { return IsisTagOf(parameter1); }
};

// The pre-handlers: each answers true when the framework is still to handle the message.
class MessagePreHandlers {
public:
    using Handler = bool (*)(PreHandlerCall&);
    static Handler Find(WORD message);

private:
    struct Row {
        WORD message;
        Handler handler;
    };
    static const Row Table[];
    static constexpr size_t RowCount = 43;

    static bool Clears(PreHandlerCall& call) {
        call.driver.m_Messages.m_bPageSizeSetInScanDialog = false;
        return true;
    }
    static bool Perms(PreHandlerCall& call);
    static bool SetNext(PreHandlerCall& call);
    static bool SetDialog(PreHandlerCall& call);
    static bool SetMore(PreHandlerCall& call);
    static bool ExtendedDialog(PreHandlerCall& call);
    static bool SwapWindows(PreHandlerCall& call);
    static bool GetString(PreHandlerCall& call);
    static bool GetLong(PreHandlerCall& call);
    static bool GetRational(PreHandlerCall& call);
    static bool GetAscii(PreHandlerCall& call);
    static bool GetLength(PreHandlerCall& call);
    static bool TwainInformation(PreHandlerCall& call);
    static bool SetAscii(PreHandlerCall& call);
    static bool SetLong(PreHandlerCall& call);
    static bool GetLongDefault(PreHandlerCall& call);
    static bool SaveValue(PreHandlerCall& call);
    static bool RestoreValue(PreHandlerCall& call);
    static bool SaveFile(PreHandlerCall& call);
    static bool RestoreFile(PreHandlerCall& call);
    static bool SaveFileEx(PreHandlerCall& call);
    static bool ChoiceCount(PreHandlerCall& call);
    static bool ChoiceFlags(PreHandlerCall& call);
    static bool ChoiceLong(PreHandlerCall& call);
    static bool ChoiceAscii(PreHandlerCall& call);
    static bool ChoiceAsciiLength(PreHandlerCall& call);
    static bool ModifyChoice(PreHandlerCall& call);
    static bool NewStack(PreHandlerCall& call);
    static bool NewPage(PreHandlerCall& call);
    static bool EndStack(PreHandlerCall& call);
    static bool EndZone(PreHandlerCall& call);
    static bool Stack(PreHandlerCall& call);
    static bool ScanAheadClear(PreHandlerCall& call);
    static bool SendGamma(PreHandlerCall& call);
    static bool ReadGammaFile(PreHandlerCall& call);
    static bool ResetGammaModes(PreHandlerCall& call);
    // Brightness (0x502) is the text-enhancement brightness while the driver offers text
    // enhancement (either of its two capability flags) and FilterTextEnhanced is on.
    static bool BrightnessIsTextEnhancement(SDK_DRIVERC& driver);

    // Helpers.
    static bool SpreadSizeAnswer(SDK_DRIVERC& driver, bool width, LONG* value);
    static bool ImageSizeAnswer(PreHandlerCall& call, bool width);
    static bool IsJobTitle(PreHandlerCall& call) { return call.Tag() == IsisTag::JobTitle; }
    static void ChangeDialogFlags(LONG_PTR& flags);
    static SDKTagBaseC* GammaModeTagOf(SDK_DRIVERC& driver, WORD gammaTag);
    static bool FindGammaTags(SDK_DRIVERC& driver, WORD gammaTag, SDKTagBaseC** gamma,
                              SDKTagBaseC** length);
    static void RestoreDefaultIni(SDK_DRIVERC& driver);
};

const MessagePreHandlers::Row MessagePreHandlers::Table[] = {
    {PIX_DRV_PERMS, Perms},
    {PIX_DRV_SETNEXT, SetNext},
    {PIX_DRV_SET_DIALOG, SetDialog},
    {PIX_DRV_SET_MORE, SetMore},
    {PIX_DRV_EXTENDED_DIALOG, ExtendedDialog},
    {PIX_DRV_SWAP_WINDOWS, SwapWindows},
    {PIX_DRV_GET_STRING, GetString},
    {PIX_TAG_GET_LONG, GetLong},
    {PIX_TAG_GET_RATIONAL, GetRational},
    {PIX_TAG_GET_ASCII, GetAscii},
    {PIX_TAG_GET_LENGTH, GetLength},
    {PIX_TAG_GET_TWAIN_INFO, TwainInformation},
    {PIX_TAG_SET_ASCII, SetAscii},
    {PIX_TAG_SET_LONG, SetLong},
    {PIX_TAG_GET_LONG_DEF, GetLongDefault},
    {PIX_TAG_SET_DEFAULT, Clears},
    {PIX_TAG_SAVE_VALUE, SaveValue},
    {PIX_TAG_RESTORE_VALUE, RestoreValue},
    {PIX_TAG_SAVE_FILE, SaveFile},
    {PIX_TAG_RESTORE_FILE, RestoreFile},
    {PIX_TAG_RESTORE_FILEEX, RestoreFile},
    {PIX_TAG_SAVE_FILEEX, SaveFileEx},
    {PIX_CHOICE_GET_COUNT, ChoiceCount},
    {PIX_CHOICE_GET_FLAGS, ChoiceFlags},
    {PIX_CHOICE_GET_LONG, ChoiceLong},
    {PIX_CHOICE_GET_ASCII, ChoiceAscii},
    {PIX_CHOICE_GET_ASCII_LEN, ChoiceAsciiLength},
    {PIX_CHOICE_MODIFY_LONG, ModifyChoice},
    {PIX_CHOICE_MODIFY_RATIONAL, ModifyChoice},
    {PIX_CHOICE_MODIFY_ASCII, ModifyChoice},
    {PIX_DRV_NSTACK, NewStack},
    {PIX_DRV_NPAGE, NewPage},
    {PIX_DRV_ESTACK, EndStack},
    {PIX_DRV_EZONE, EndZone},
    {PIX_DRV_STACK, Stack},
    {PIX_DRV_SCANAHEADCLEAR, ScanAheadClear},
    {PIX_DRV_SENDGAMMA, SendGamma},
    {PIX_DRV_READGAMMAFILE, ReadGammaFile},
    {0x60C, ResetGammaModes},
    {0x60D, Clears},
    {0x645, Clears},
    {0x648, Clears},
    {0x649, Clears},
};

MessagePreHandlers::Handler MessagePreHandlers::Find(WORD message) {
    for (const Row& row : Table) {
        if (row.message == message) {
            return row.handler;
        }
    }
    return nullptr;
}

// ---- Dialogs, strings, windows ----

bool MessagePreHandlers::Perms(PreHandlerCall& call) {
    Clears(call);
    const char* model = PointerOf<const char>(call.parameter1);
    if (model == nullptr) {
        throw PIX_ERR_PARAM;
    }
    const size_t length = strnlen(model, sizeof call.driver.m_Messages.m_szPermsModel - 1);
    std::memcpy(call.driver.m_Messages.m_szPermsModel, model, length);
    call.driver.m_Messages.m_szPermsModel[length] = '\0';
    return true;
}

bool MessagePreHandlers::SetNext(PreHandlerCall& call) {
    if (call.parameter1 == 0 && !call.driver.IsScanDialogMode()) {
        Sleep(SetNextPause);
    }
    return true;
}

void MessagePreHandlers::ChangeDialogFlags(LONG_PTR& flags) {
    flags = (flags | DialogFlagsSet) & ~static_cast<LONG_PTR>(DialogFlagsCleared);
}

bool MessagePreHandlers::SetDialog(PreHandlerCall& call) {
    call.driver.m_Messages.m_nDialogKind = 1;
    ChangeDialogFlags(call.parameter2);
    return true;
}

bool MessagePreHandlers::SetMore(PreHandlerCall& call) {
    call.driver.m_Messages.m_nDialogKind = 2;
    ChangeDialogFlags(call.parameter2);
    return true;
}

// The request record: a 32-bit option word at offset 4 and the dialog flags at offset 8.
bool MessagePreHandlers::ExtendedDialog(PreHandlerCall& call) {
    BYTE* record = PointerOf<BYTE>(call.parameter2);
    if (record == nullptr) {
        throw PIX_ERR_PARAM;
    }
    DWORD flags = 0;
    std::memcpy(&flags, record + 8, sizeof flags);
    flags = (flags | DialogFlagsSet) & ~DialogFlagsCleared;
    std::memcpy(record + 8, &flags, sizeof flags);
    DWORD option = 0;
    std::memcpy(&option, record + 4, sizeof option);
    call.driver.m_Messages.m_bExtendedDialogOption = option != 0;
    call.driver.m_Messages.m_nDialogKind = 3;
    return true;
}

bool MessagePreHandlers::SwapWindows(PreHandlerCall& call) {
    call.driver.SwapWindows(static_cast<LONG>(call.parameter1), static_cast<LONG>(call.parameter2));
    call.result = 0;
    return false;
}

bool MessagePreHandlers::GetString(PreHandlerCall& call) {
    char* text = PointerOf<char>(call.parameter2);
    if (text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    call.driver.GetErrorText(static_cast<LONG>(call.parameter1), text);
    call.result = 0;
    return false;
}

// ---- Tag values ----

// The spread size shows both halves of an opened booklet side by side (or one above the
// other): the size doubles across the fold.
bool MessagePreHandlers::SpreadSizeAnswer(SDK_DRIVERC& driver, bool width, LONG* value) {
    // Before the start the tags have no values: the framework answers.
    if (!driver.IsStarted() || driver.TagSpreadSize.GetLong(0) == 0 ||
        driver.ScanningSide.GetLong(0) != 0 || driver.TagBlankSkip.GetLong(0) != 0) {
        return false;
    }
    const LONG orientation = driver.DataOrientation.GetLong(0);
    const bool across =
        width ? (orientation == 1 || orientation == 3) : (orientation == 2 || orientation == 4);
    const LONG factor = across ? 2 : 1;
    const bool rotated = driver.TagRotationPage.GetLong(0) != 0;
    SDKTagBaseC& side = (width != rotated) ? static_cast<SDKTagBaseC&>(driver.ImageWidth)
                                           : static_cast<SDKTagBaseC&>(driver.ImageLength);
    *value = factor * side.GetLong(0);
    return true;
}

// Right after PageSize was set in scan-dialog mode the tags answer; with the spread size its
// answer. The computed size comes with the scan flow's geometry: until then the framework's.
bool MessagePreHandlers::ImageSizeAnswer(PreHandlerCall& call, bool width) {
    LONG* value = PointerOf<LONG>(call.parameter2);
    if (call.driver.m_Messages.m_bPageSizeSetInScanDialog || value == nullptr) {
        return true;
    }
    if (SpreadSizeAnswer(call.driver, width, value)) {
        call.result = 0;
        return false;
    }
    return true;
}

bool MessagePreHandlers::GetLong(PreHandlerCall& call) {
    SDK_DRIVERC& driver = call.driver;
    switch (call.Tag()) {
        case IsisTag::ImageWidth:
            return ImageSizeAnswer(call, true);
        case IsisTag::ImageLength:
            return ImageSizeAnswer(call, false);
        case IsisTag::ManualFeedEx:
            driver.TestUnitReadyWithWait(-1, -1);
            return true;
        case IsisTag::ScanType: {
            // During manual feeding the automatic and flatbed types read as the feeder.
            LONG* value = PointerOf<LONG>(call.parameter2);
            if (value == nullptr) {
                throw PIX_ERR_PARAM;
            }
            *value = driver.ScanType.GetLongWithManualFeed(IsisHighHalfOf(call.parameter1));
            call.result = 0;
            return false;
        }
        case IsisTag::Brightness: {
            Clears(call);
            if (!BrightnessIsTextEnhancement(driver)) {
                return true;
            }
            LONG* value = PointerOf<LONG>(call.parameter2);
            if (value == nullptr) {
                throw PIX_ERR_PARAM;
            }
            *value = driver.TextEnhanceBrightness.GetLong(0);
            call.result = 0;
            return false;
        }
        case IsisTag::ScannerConnected: {
            LONG* value = PointerOf<LONG>(call.parameter2);
            if (value == nullptr) {
                throw PIX_ERR_PARAM;
            }
            *value = 1;
            if (!driver.IsScanThreadRunning() && !driver.IsScannerPresent()) {
                *value = 0;
            }
            call.result = 0;
            return false;
        }
        default:
            Clears(call);
            return true;
    }
}

bool MessagePreHandlers::GetRational(PreHandlerCall& call) {
    if (call.Tag() != IsisTag::XResolution) {
        Clears(call);
    }
    return true;
}

bool MessagePreHandlers::GetAscii(PreHandlerCall& call) {
    if (call.Tag() == IsisTag::PageSize) {
        // The page size follows the business-card chute.
        call.driver.BeforePageSizeRequest();
        return true;
    }
    if (!IsJobTitle(call)) {
        return true;
    }
    char* buffer = PointerOf<char>(call.parameter2);
    if (buffer == nullptr) {
        throw PIX_ERR_PARAM;
    }
    const WORD size = IsisHighHalfOf(call.parameter1);
    const char* title = call.driver.JobTitle.GetAscii();
    if (size > 0) {
        const size_t length = strnlen(title != nullptr ? title : "", size - 1u);
        std::memcpy(buffer, title != nullptr ? title : "", length);
        buffer[length] = '\0';
    }
    call.result = 0;
    return false;
}

bool MessagePreHandlers::GetLength(PreHandlerCall& call) {
    if (call.Tag() == IsisTag::PageSize) {
        // The length asked before the text is the length of the size the chute selects.
        call.driver.BeforePageSizeRequest();
        return true;
    }
    if (!IsJobTitle(call)) {
        return true;
    }
    LONG* length = PointerOf<LONG>(call.parameter2);
    if (length == nullptr) {
        throw PIX_ERR_PARAM;
    }
    const char* title = call.driver.JobTitle.GetAscii();
    *length = static_cast<LONG>(std::strlen(title != nullptr ? title : "")) + 1;
    call.result = 0;
    return false;
}

bool MessagePreHandlers::TwainInformation(PreHandlerCall& call) {
    Clears(call);
    call.driver.m_Lifecycle.m_bScanDialogMode = true;
    return true;
}

bool MessagePreHandlers::SetAscii(PreHandlerCall& call) {
    call.driver.m_Messages.m_bPageSizeSetInScanDialog =
        call.Tag() == IsisTag::PageSize && call.driver.IsScanDialogMode();
    return true;
}

bool MessagePreHandlers::SetLong(PreHandlerCall& call) {
    Clears(call);
    SDK_DRIVERC& driver = call.driver;
    const WORD tag = call.Tag();
    // ScanType's manual-feed form: a set it drops ends here, one it lets through (after
    // switching manual feeding off for the flatbed) goes on to the framework.
    if (tag == IsisTag::ScanType &&
        !driver.ScanType.PrepareSetWithManualFeed(IsisHighHalfOf(call.parameter1),
                                                  static_cast<LONG>(call.parameter2))) {
        call.result = 0;
        return false;
    }
    // The dialog requests take the application's record by its whole address (a 32-bit value
    // cannot hold one); the set ends here, the tags' stored values stay as they are.
    if (tag == IsisTag::TwainBatchsepDlg) {
        driver.TwainBatchsepDlg.SetRecord(call.parameter2);
        call.result = 0;
        return false;
    }
    if (tag == IsisTag::CustomDialog) {
        driver.CustomDialog.SetRecord(call.parameter2);
        call.result = 0;
        return false;
    }
    // The scanner's counters hear an application's set first; the set then goes on and stores
    // the value, which their reads never return.
    if (tag == IsisTag::ScannerPanelCounter && driver.ScannerPanelCounter.IsEnabled()) {
        driver.ScannerPanelCounter.WriteCounter(static_cast<LONG>(call.parameter2));
    }
    if (tag == IsisTag::ScannerTotalCounter && driver.ScannerTotalCounter.IsEnabled()) {
        driver.ScannerTotalCounter.WriteCounter(static_cast<LONG>(call.parameter2));
    }
    // Under text enhancement a brightness set is the text-enhancement brightness of every
    // window; -2, -1 and 0 stand for the model's levels (capabilities 4001, 4002, 4003).
    if (tag == IsisTag::Brightness && BrightnessIsTextEnhancement(driver)) {
        constexpr LONG LevelKeys[] = {4001, 4002, 4003};
        LONG value = static_cast<LONG>(call.parameter2);
        if (value >= -2 && value <= 0) {
            value = driver.GetPropertyLong(LevelKeys[value + 2], 0);
        }
        driver.TextEnhanceBrightness.SetLong(0, value);
        call.result = 0;
        return false;
    }
    // The orientation an application sets goes through the model's orientation translation.
    if (tag == IsisTag::DataOrientation) {
        call.parameter2 = driver.PassThroughValue(static_cast<LONG>(call.parameter2), true);
    }
    // A front gamma table set by the application is the back one too.
    const std::pair<WORD, SDKTagBaseC*> backOf[] = {{0x568, &driver.GammaRedBack},
                                                    {0x569, &driver.GammaGreenBack},
                                                    {0x56A, &driver.GammaBlueBack},
                                                    {0x56B, &driver.GammaGrayBack}};
    for (const auto& [front, back] : backOf) {
        if (tag == front) {
            back->SetLong(static_cast<LONG>(static_cast<SHORT>(IsisHighHalfOf(call.parameter1))),
                          static_cast<LONG>(call.parameter2));
        }
    }
    return true;
}

bool MessagePreHandlers::BrightnessIsTextEnhancement(SDK_DRIVERC& driver) {
    const bool offered =
        driver.m_Caps.m_TextEnhanced.bOffered || driver.m_Caps.m_bTextEnhancedModeOffered;
    return offered && driver.FilterTextEnhanced.GetLong(0) != 0;
}

bool MessagePreHandlers::GetLongDefault(PreHandlerCall& call) {
    if (call.Tag() == IsisTag::ImageWidth || call.Tag() == IsisTag::ImageLength) {
        LONG* value = PointerOf<LONG>(call.parameter2);
        if (value != nullptr &&
            SpreadSizeAnswer(call.driver, call.Tag() == IsisTag::ImageWidth, value)) {
            call.result = 0;
            return false;
        }
    }
    return true;
}

bool MessagePreHandlers::SaveValue(PreHandlerCall& call) {
    if (call.Tag() != 0) {
        return true;
    }
    SDK_DRIVERC& driver = call.driver;
    ++driver.m_Messages.m_nSavedValuesDepth;
    if (!(driver.IsScanDialogMode() && driver.IsMultiWindow())) {
        try {
            driver.ScanReadPanel();
        } catch (LONG) {
        }
    }
    return true;
}

bool MessagePreHandlers::RestoreValue(PreHandlerCall& call) {
    if (call.Tag() == 0) {
        --call.driver.m_Messages.m_nSavedValuesDepth;
    }
    return true;
}

bool MessagePreHandlers::SaveFile(PreHandlerCall& call) {
    call.result = 0;
    return true;
}

// The application's restore mode: 1 nothing, 2 every tag at its default, 3 the defaults and
// then the application's section of default.ini; any other mode the framework restores.
bool MessagePreHandlers::RestoreFile(PreHandlerCall& call) {
    call.result = 0;
    SDK_DRIVERC& driver = call.driver;
    switch (driver.m_Libraries.m_AppInfo.lPreHandling540) {
        case 1:
            return false;
        case 2:
            driver.TagSetDefault(0);
            return false;
        case 3:
            driver.TagSetDefault(0);
            RestoreDefaultIni(driver);
            return false;
        default:
            return true;
    }
}

bool MessagePreHandlers::SaveFileEx(PreHandlerCall& call) {
    call.result = 0;
    return call.driver.m_Libraries.m_AppInfo.lPreHandling564 != 1;
}

void MessagePreHandlers::RestoreDefaultIni(SDK_DRIVERC& driver) {
    char folder[MAX_PATH] = {};
    if (GetMakerFolder(folder, sizeof folder, 1, 0) != 0) {
        return;
    }
    const std::string file = std::string(folder) + "default.ini";
    std::string module = driver.GetModuleBaseNameText();
    std::transform(module.begin(), module.end(), module.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const char* path = driver.m_Libraries.m_AppInfo.szApplication;
    const size_t pathLength = strnlen(path, sizeof driver.m_Libraries.m_AppInfo.szApplication);
    const std::string application(path, pathLength);
    const size_t backslash = application.rfind('\\');
    const std::string name =
        backslash == std::string::npos ? application : application.substr(backslash + 1);
    driver.TagRestoreFile((module + "-" + name).c_str(), file.c_str());
}

// ---- Choices ----

namespace {

bool HasSingleRangeChoice(WORD tag) {
    return tag == 0x757 || tag == 0x75B || tag == 0x848 || tag == 0x87B || tag == 0x880;
}

}  // namespace

bool MessagePreHandlers::ChoiceCount(PreHandlerCall& call) {
    const WORD tag = call.Tag();
    if (!HasSingleRangeChoice(tag) && tag != 0x764) {
        return true;
    }
    WORD* count = PointerOf<WORD>(call.parameter2);
    if (count == nullptr) {
        throw PIX_ERR_PARAM;
    }
    *count = 1;
    call.result = 0;
    return false;
}

bool MessagePreHandlers::ChoiceFlags(PreHandlerCall& call) {
    if (!HasSingleRangeChoice(call.Tag())) {
        return true;
    }
    LONG* flags = PointerOf<LONG>(call.parameter2);
    if (flags == nullptr) {
        throw PIX_ERR_PARAM;
    }
    *flags = static_cast<LONG>(RangeChoiceFlags);
    call.result = 0;
    return false;
}

bool MessagePreHandlers::ChoiceLong(PreHandlerCall& call) {
    return GetLongDefault(call);
}

bool MessagePreHandlers::ChoiceAscii(PreHandlerCall& call) {
    return GetAscii(call);
}

bool MessagePreHandlers::ChoiceAsciiLength(PreHandlerCall& call) {
    if (!IsJobTitle(call)) {
        return true;
    }
    WORD* length = PointerOf<WORD>(call.parameter2);
    if (length == nullptr) {
        throw PIX_ERR_PARAM;
    }
    const char* title = call.driver.JobTitle.GetAscii();
    *length = static_cast<WORD>(strnlen(title != nullptr ? title : "", 0xFFFE) + 1);
    call.result = 0;
    return false;
}

bool MessagePreHandlers::ModifyChoice(PreHandlerCall&) {
    return false;
}

// ---- Stacks and pages ----

bool MessagePreHandlers::NewStack(PreHandlerCall& call) {
    SDK_DRIVERC& driver = call.driver;
    if (driver.IsScanDialogMode()) {
        if (driver.ScanAhead.GetLong(0) == 1) {
            driver.m_Messages.m_bScanAheadStack = true;
        }
        WriteDriverLog("EnterNewStack");
    }
    return true;
}

bool MessagePreHandlers::NewPage(PreHandlerCall& call) {
    call.driver.m_Messages.m_bInNewPage = true;
    return true;
}

bool MessagePreHandlers::EndStack(PreHandlerCall& call) {
    Clears(call);
    call.driver.m_Messages.m_dwStackEndTick = GetTickCount();
    return true;
}

bool MessagePreHandlers::EndZone(PreHandlerCall& call) {
    if (call.driver.IsScanDialogMode()) {
        WriteDriverLog("EnterNewStack");
    }
    return true;
}

// A pending scanner error answers at once when the application asks for it.
bool MessagePreHandlers::Stack(PreHandlerCall& call) {
    Clears(call);
    SDK_DRIVERC& driver = call.driver;
    const LONG scannerError = driver.LastScannerError.GetLong(0);
    if (driver.m_Libraries.m_AppInfo.lPreHandling556 != 0 && scannerError != 0) {
        call.result = ErrorResult(scannerError, driver.SetErrorCode());
        return false;
    }
    if (driver.IsScanDialogMode() && driver.m_Messages.m_bScanAheadStack) {
        WriteDriverLog("EnterNewStack");
    }
    return true;
}

// The pages scanned ahead are dropped: the panel starts counting anew, the framework stops the
// scan and counts the windows it cleared (the answer), and only then, with no scan thread left
// to read or buffer a page, the buffered front and back page are erased and the scanner is made
// ready again (a scanner that does not answer is not this message's failure).
bool MessagePreHandlers::ScanAheadClear(PreHandlerCall& call) {
    Clears(call);
    SDK_DRIVERC& driver = call.driver;
    driver.SetPanelCounter(0);
    driver.SetPanelState(1, 1);
    call.result =
        driver.HandleMessageGuarded(call.handle, call.message, call.parameter1, call.parameter2);
    driver.DataErase(0, 1, 1);
    try {
        driver.InitializeScanner();
    } catch (LONG) {
    }
    if (driver.IsScanDialogMode()) {
        driver.m_Messages.m_bScanAheadStack = false;
        WriteDriverLog("LeaveNewStack");
    }
    return false;
}

// ---- Gamma ----

namespace {

struct GammaRow {
    WORD gammaTag;
    size_t row;
};

constexpr WORD GammaTags[] = {IsisTag::GammaGrayFront, IsisTag::GammaGrayBack,
                              IsisTag::GammaRedFront,  IsisTag::GammaGreenFront,
                              IsisTag::GammaBlueFront, IsisTag::GammaRedBack,
                              IsisTag::GammaGreenBack, IsisTag::GammaBlueBack};

}  // namespace

SDKTagBaseC* MessagePreHandlers::GammaModeTagOf(SDK_DRIVERC& driver, WORD gammaTag) {
    SDKTagBaseC* modes[] = {&driver.GammaModeGrayFront, &driver.GammaModeGrayBack,
                            &driver.GammaModeRedFront,  &driver.GammaModeGreenFront,
                            &driver.GammaModeBlueFront, &driver.GammaModeRedBack,
                            &driver.GammaModeGreenBack, &driver.GammaModeBlueBack};
    for (size_t row = 0; row < std::size(GammaTags); ++row) {
        if (GammaTags[row] == gammaTag) {
            return modes[row];
        }
    }
    return nullptr;
}

bool MessagePreHandlers::FindGammaTags(SDK_DRIVERC& driver, WORD gammaTag, SDKTagBaseC** gamma,
                                       SDKTagBaseC** length) {
    SDKTagBaseC* gammas[] = {&driver.GammaGrayFront,  &driver.GammaGrayBack,  &driver.GammaRedFront,
                             &driver.GammaGreenFront, &driver.GammaBlueFront, &driver.GammaRedBack,
                             &driver.GammaGreenBack,  &driver.GammaBlueBack};
    SDKTagBaseC* lengths[] = {&driver.GammaGrayLength,  &driver.GammaGrayLength,
                              &driver.GammaRedLength,   &driver.GammaGreenLength,
                              &driver.GammaBlueLength,  &driver.GammaRedLength,
                              &driver.GammaGreenLength, &driver.GammaBlueLength};
    for (size_t row = 0; row < std::size(GammaTags); ++row) {
        if (GammaTags[row] == gammaTag) {
            *gamma = gammas[row];
            *length = lengths[row];
            return true;
        }
    }
    return false;
}

// The gamma mode of the table sent (of all eight for tag 0) goes back to 0.
bool MessagePreHandlers::ResetGammaModes(PreHandlerCall& call) {
    Clears(call);
    const WORD tag = call.Tag();
    for (WORD gammaTag : GammaTags) {
        if (tag == 0 || tag == gammaTag) {
            if (SDKTagBaseC* mode = GammaModeTagOf(call.driver, gammaTag))
                mode->SetLong(0, 0);
        }
    }
    return true;
}

bool MessagePreHandlers::SendGamma(PreHandlerCall& call) {
    ResetGammaModes(call);
    call.result = 0;
    return false;
}

// A tag that is none of the eight gamma tags is a parameter error and changes nothing; a file
// that cannot be read leaves the table as it was.
bool MessagePreHandlers::ReadGammaFile(PreHandlerCall& call) {
    Clears(call);
    SDK_DRIVERC& driver = call.driver;
    if (!driver.IsStarted()) {
        return true;
    }
    SDKTagBaseC* gamma = nullptr;
    SDKTagBaseC* length = nullptr;
    if (!FindGammaTags(driver, call.Tag(), &gamma, &length)) {
        call.result = ErrorResult(PIX_ERR_PARAM, driver.SetErrorCode());
        return false;
    }
    gamma->SaveValue();
    try {
        driver.LoadGammaFile(gamma, length, reinterpret_cast<HWND>(call.parameter2));
        gamma->FlushValue();
        call.result = 0;
    } catch (LONG code) {
        gamma->RestoreValue();
        call.result = ErrorResult(code, driver.SetErrorCode());
    }
    return false;
}

// ---- The message road ----

namespace {

struct CacheEntry {
    WORD message = 0;
    const SDK_DRIVERC* driver = nullptr;
    MessagePreHandlers::Handler handler = nullptr;
};

constexpr size_t CacheSize = 512;
CacheEntry g_MessagePreHandlerCache[CacheSize];
CCriticalSection g_csMessagePreHandlerCache;

// The application's number of a tag in a converted message, and the refusal of the driver's
// own number there. False when the message is answered.
bool ConvertTagNumber(WORD message, LONG_PTR* parameter1, WORD base, LONG* result) {
    if (!IsConvertedMessage(message)) {
        return true;
    }
    const WORD tag = IsisTagOf(*parameter1);
    for (const auto& pair : TagNumberConversion) {
        if (pair[0] == 0 && pair[1] == 0) {
            break;
        }
        if (tag == pair[0]) {
            *parameter1 = (*parameter1 & ~static_cast<LONG_PTR>(0xFFFF)) | pair[1];
            DriverLogPrintf("Tag %#04x is converted to %#04x", pair[0], pair[1]);
            return true;
        }
        if (tag == pair[1]) {
            *result = static_cast<LONG>(ConvertedTagRefused | base);
            return false;
        }
    }
    return true;
}

// The result of a code a pre-handler threw.
LONG PreHandlerError(LONG code, WORD base) {
    if (base == 0) {
        return static_cast<LONG>((static_cast<DWORD>(code) & 0xFFFFu) | 0xFFFF0000u);
    }
    return ErrorResult(code, base);
}

}  // namespace

LONG SDK_DRIVERC::HandleMessage(PIXHANDLE handle, DWORD fullMessage, LONG_PTR parameter1,
                                LONG_PTR parameter2) {
    const WORD message = LOWORD(fullMessage);
    LONG result = 0;
    bool proceed = true;
    bool preHandled = false;
    m_Libraries.m_QorLog.WriteHandleMessageLog(handle, message, parameter1, parameter2, nullptr);
    proceed = ConvertTagNumber(message, &parameter1, SetErrorCode(), &result);
    if (proceed) {
        CSectionLock lock(&g_csMessagePreHandlerCache);
        CacheEntry& entry = g_MessagePreHandlerCache[message & (CacheSize - 1)];
        if (entry.message != message || entry.driver != this) {
            entry = {message, this, MessagePreHandlers::Find(message)};
        }
        if (entry.handler != nullptr) {
            preHandled = true;
            PreHandlerCall call{*this, handle, message, parameter1, parameter2, result};
            try {
                proceed = entry.handler(call);
            } catch (...) {
                // An ISIS code as the pre-handler threw it; anything else logged and answered.
                result = PreHandlerError(SDKAnswerCurrentException("HandleMessage pre-handler"),
                                         SetErrorCode());
                proceed = false;
            }
        }
    }
    if (!preHandled) {
        m_Messages.m_bPageSizeSetInScanDialog = false;
    }
    if (proceed) {
        result = HandleMessageGuarded(handle, message, parameter1, parameter2);
    }
    const LONG error = result < 0 ? IsisCodeOf(result) : 0;
    try {
        RunPostSteps(message, parameter1, parameter2, error);
        RecordError(error);
    } catch (...) {
        const LONG code = SDKAnswerCurrentException("HandleMessage post-steps");
        if (result >= 0) {
            result = PreHandlerError(code, SetErrorCode());
        }
    }
    m_Libraries.m_QorLog.WriteHandleMessageLog(handle, message, parameter1, parameter2, &result);
    return result;
}

// A code that escapes the framework's dispatcher is shown to the user and becomes the result;
// the object stays usable.
LONG SDK_DRIVERC::HandleMessageGuarded(PIXHANDLE handle, WORD message, LONG_PTR parameter1,
                                       LONG_PTR parameter2) {
    try {
        return SDKDeviceDriverC::HandleMessage(handle, message, parameter1, parameter2);
    } catch (LONG code) {
        char text[128] = {};
        std::snprintf(text, sizeof text, "HandleMessage(0x%04x) received exception 0x%08x", message,
                      static_cast<unsigned>(code));
        WriteDriverLog(text);
        MessageBoxA(GetActiveWindow(), text, "HandleMessage", MB_OK);
        return code;
    } catch (...) {
        return SDKAnswerCurrentException("HandleMessage");
    }
}

void SDK_DRIVERC::RunPostSteps(WORD message, LONG_PTR parameter1, LONG_PTR parameter2, LONG error) {
    switch (message) {
        case PIX_DRV_SETNEXT:
            if (parameter1 == 0) {
                WaitForFilterThreadAfterSetNext();
            }
            break;
        case PIX_TAG_GET_LONG:
        case PIX_TAG_GET_LONG_DEF:
            if (parameter2 == 0) {
                break;
            }
            if (message == PIX_TAG_GET_LONG && IsisTagOf(parameter1) == 0) {
                LONG* value = PointerOf<LONG>(parameter2);
                for (const auto& pair : TagNumberConversion) {
                    if (pair[1] != 0 && *value == pair[1]) {
                        *value = pair[0];
                        break;
                    }
                }
            }
            // The orientation an application reads goes back through the translation.
            if (IsisTagOf(parameter1) == IsisTag::DataOrientation) {
                LONG* value = PointerOf<LONG>(parameter2);
                *value = PassThroughValue(*value, false);
            }
            break;
        case PIX_DRV_NSTACK:
            m_Messages.m_nWaitFilterThread =
                SetupProfile().GetSetupProfileInt("Options", "WaitFilterThread", 0);
            if (error != 0) {
                m_Messages.m_bScanAheadStack = false;
                if (m_Lifecycle.m_bScanDialogMode) {
                    WriteDriverLog("LeaveNewStack");
                }
            }
            break;
        case PIX_DRV_NPAGE:
            m_Messages.m_bInNewPage = false;
            break;
        case PIX_DRV_NZONE:
        case PIX_DRV_ESTACK:
            if (m_Lifecycle.m_bScanDialogMode) {
                WriteDriverLog("LeaveNewStack");
            }
            break;
        case PIX_DRV_DATA:
            if (error != 0 && error != PIX_ERR_ENDZONE) {
                m_Messages.m_bScanAheadStack = false;
            }
            break;
        case PIX_DRV_STACK: {
            const LONG* reply = PointerOf<const LONG>(parameter2);
            const bool last = reply != nullptr && *reply == 1;
            if (error != 0 || last) {
                m_Messages.m_dwBatchStartTick = 0;
                m_Messages.m_dwStackEndTick = 0;
                m_Messages.m_bScanAheadStack = false;
            }
            if (last && m_Lifecycle.m_bScanDialogMode) {
                WriteDriverLog("LeaveNewStack");
            }
            break;
        }
        default:
            break;
    }
}

// In scan-dialog mode the application that removes the next module waits for the additional
// filter thread when WaitFilterThread asks for it; at most FilterThreadWait, so that a filter
// thread that never ends cannot hang the application.
void SDK_DRIVERC::WaitForFilterThreadAfterSetNext() {
    HANDLE thread = m_Batch.m_hAdditionalFilterThread;
    if (!m_Lifecycle.m_bScanDialogMode || m_Commands.m_bInScanPages || thread == nullptr ||
        m_Messages.m_nWaitFilterThread == 0) {
        return;
    }
    WriteDriverLog("Wait for filter thread...");
    if (WaitForSingleObject(thread, FilterThreadWait) != WAIT_OBJECT_0) {
        WriteDriverLog("The filter thread has not ended; not waiting longer");
        return;
    }
    WriteDriverLog("Complete waiting");
}

// Only a started driver records errors; a tag that cannot take the code changes nothing.
void SDK_DRIVERC::RecordError(LONG error) {
    if (error == 0 || !IsStarted() || !IsDevicePrepared()) {
        return;
    }
    try {
        SetLongAllWindows(&LastError, 0, error, AllWindows);
        if (IsScannerErrorCode(error)) {
            SetLongAllWindows(&LastScannerError, 0, error, AllWindows);
        }
    } catch (LONG) {
    }
}

bool SDK_DRIVERC::GetErrorText(LONG code, char* text) {
    if (text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    const LONG error = IsPlainIsisCode(code) ? code : static_cast<SHORT>(HIWORD(code));
    if (error == ScannerHardwareError && m_Commands.m_dwHardwareErrorCode != 0) {
        try {
            GetHardwareErrorText(static_cast<LONG>(m_Commands.m_dwHardwareErrorCode), text);
            return true;
        } catch (LONG) {
            // Without the hardware texts the framework's text serves.
        }
    }
    return GetString(code, text, StringBufferSize);
}
