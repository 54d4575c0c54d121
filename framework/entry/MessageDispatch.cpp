// The driver's message handler: decodes the ISIS message parameters, enforces the restricted
// handle state, routes each message, passes every message it does not serve to the next module
// of the chain, and turns thrown error codes into packed results.
#include <cstdio>
#include <new>

#include "runtime/UnexpectedException.h"
#include "driverbase/ErrorReporting.h"
#include "runtime/IsisRuntime.h"
#include "entry/MessageNames.h"
#include "runtime/ModuleBaseName.h"
#include "driverbase/SDKDriverBaseC.h"
#include "driverbase/SDKPointerValueC.h"
#include "runtime/KitText.h"
#include "debuglog/SDKDebugLogC.h"
#include "standardtags/SDKTagConfig_1C.h"
#include "SettingsFile.h"
#include "IsisTagNumbers.h"

namespace {

// Room for the "Connection" text that Configure reads from the settings file, terminator included.
// The same size goes to the profile reader and bounds the text passed to Open.
constexpr DWORD ConfiguredConnectionSize = 64;

// The list is closed by its default: a message not named here is refused with PIX_ERR_RESTRICTED
// while the handle block is in the restricted state. A new message that must work in that state
// has to be added here.
bool AllowedWhenRestricted(WORD message) {
    switch (message) {
        case PIX_DRV_GET_STRING:
        case PIX_DRV_GET_STRING_EXTRA:
        case PIX_DRV_EXTRADRIVER:
        case PIX_DRV_EXTRASTACK:
        case PIX_DRV_EXTRAPAGE:
        case PIX_DRV_EXTRAZONE:
        case PIX_DRV_EDRIVER:
            return true;
        default:
            return false;
    }
}

// Parameters as the log shows them: the low 32 bits, as the messages define them.
unsigned LogValue(LONG_PTR value) {
    // The cast to the unsigned type comes before the mask, so a negative parameter logs as its bit
    // pattern, for example -1 as ffffffff. In a 64-bit build two pointers that differ only in
    // their high halves look the same in the log.
    return static_cast<unsigned>(static_cast<ULONG_PTR>(value) & 0xFFFFFFFFu);
}
unsigned LogValue(PIXHANDLE handle) {
    return LogValue(reinterpret_cast<LONG_PTR>(handle));
}

// The template argument decides how many bytes of the application's memory are written, so callers
// name it instead of leaving it to the getter's return type. Store<WORD> writes two bytes and
// Store<LONG> four. The value is an argument, so the getter has already run when a zero
// destination is refused, and an error thrown by the getter is the one reported.
template <typename Value>
void Store(LONG_PTR destination, Value value) {
    if (destination == 0) {
        throw PIX_ERR_PARAM;
    }
    *reinterpret_cast<Value*>(destination) = value;
}

// A rational goes to the application as two 32-bit words: numerator, denominator.
void StoreRational(LONG_PTR destination, const SDKRatC& value) {
    if (destination == 0) {
        throw PIX_ERR_PARAM;
    }
    // The destination must have room for two LONGs. A value of 3/2 is written as 3 followed by 2.
    auto* words = reinterpret_cast<LONG*>(destination);
    words[0] = value.Numerator();
    words[1] = value.Denominator();
}

// The application passes a buffer of at least SDKDriverBaseC::StringBufferSize characters for
// a text whose length it cannot give.
void StoreText(LONG_PTR destination, const char* text) {
    if (destination == 0) {
        throw PIX_ERR_PARAM;
    }
    SDKStrCopyN(reinterpret_cast<char*>(destination), text, SDKDriverBaseC::StringBufferSize);
}

}  // namespace

// Turns every message into one LONG: zero or more is success, negative is an error. The handlers
// report failure mostly by throwing, and the catch blocks here make a result of it. A call-back or
// handler may also return a negative value directly, which goes out unchanged.
LONG SDKDriverBaseC::HandleMessage(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                                   LONG_PTR parameter2) {
    // Taken before any work on the message, because PIX_DRV_SPAGE later hands this tick to the
    // page as its arrival time.
    m_Session.m_dwLastMessageTick = GetTickCount();
    // Only the low word selects the handler; the high word of the message is dropped here and
    // reaches nobody further down.
    const WORD number = LOWORD(message);
    SDKDebugPrintDefault("in handlemessage %08x, %s, %08x, %08x", LogValue(handle),
                         IsisMessageName(number), LogValue(parameter1), LogValue(parameter2));
    LONG result = 0;
    try {
        const auto* block = static_cast<const IsisHandleBlock*>(handle);
        // When a start message comes with handle state 0, the next module is told to clear its
        // scan-ahead before this driver starts. The message goes straight to the next module, so
        // this driver's own ScanAheadClear does not run, and the module's answer is ignored.
        if (number == PIX_DRV_SDRIVER && block != nullptr && block->handleState == 0) {
            IsisRuntime::PassToNextModule(handle, PIX_DRV_SCANAHEADCLEAR, 0, 0);
        }
        // The check sits inside the try block so that the refusal is packed like any other error
        // code. A null handle has no state to test and is let through.
        if (block != nullptr && block->handleState == PIX_HANDLE_STATE_RESTRICTED &&
            !AllowedWhenRestricted(number)) {
            throw PIX_ERR_RESTRICTED;
        }
        result = Dispatch(handle, number, parameter1, parameter2);
    } catch (LONG code) {
        // This handler matches only exceptions whose type is exactly LONG, since a catch clause
        // does no integer conversion; an int or a DWORD would end in the block below. A plain code
        // is packed with the last set-error code. A code that is already packed goes out as it is,
        // so it is not packed a second time.
        result = IsPlainIsisCode(code) ? PackIsisCode(code, m_Session.m_wSetError) : code;
    } catch (...) {
        // Anything else (no memory, a size overflow, a library's exception) is answered by
        // its code; the object stays usable.
        const LONG code = SDKAnswerCurrentException("HandleMessage");
        result = PackIsisCode(code, m_Session.m_wSetError);
    }
    LogResult(handle, number, parameter1, parameter2, result);
    return result;
}

void SDKDriverBaseC::LogResult(PIXHANDLE handle, WORD message, LONG_PTR parameter1,
                               LONG_PTR parameter2, LONG result) {
    if (result >= 0) {
        SDKDebugPrintDefault("Returning SUCCESS\n");
    } else {
        // The buffer starts zeroed, so the log line shows an empty text if no text is written for
        // the code. The line gives the whole result in hex and the bare ISIS code in decimal.
        char text[256] = {};
        SDKGetErrorText(this, result, text, sizeof text, 0);
        SDKDebugPrintDefault("Returning Error 0x%x (%d): \"%s\"\n", static_cast<unsigned>(result),
                             static_cast<int>(IsisCodeOf(result)), text);
    }
    SDKDebugPrintDefault("out of handlemessage %08x, %s, %08x, %08x", LogValue(handle),
                         IsisMessageName(message), LogValue(parameter1), LogValue(parameter2));
}

// Offers the message to five groups in turn and stops at the first that serves it. A group clears
// `served` in its default case and never sets it, so the flag must be raised again before each
// further call; without that, a message served by a later group would also be passed on. The zero
// that an unserving group returns is discarded. What no group serves goes to PassOn, whose answer
// becomes the result.
LONG SDKDriverBaseC::Dispatch(PIXHANDLE handle, WORD message, LONG_PTR parameter1,
                              LONG_PTR parameter2) {
    bool served = true;
    LONG result = DispatchTagMessage(message, parameter1, parameter2, served);
    if (!served) {
        served = true;
        result = DispatchDialogMessage(message, parameter1, parameter2, served);
    }
    if (!served) {
        served = true;
        result = DispatchPageMessage(handle, message, parameter1, parameter2, served);
    }
    if (!served) {
        served = true;
        result = DispatchServiceMessage(message, parameter1, parameter2, served);
    }
    if (!served) {
        served = true;
        result = DispatchNetworkMessage(message, parameter1, parameter2, served);
    }
    return served ? result : PassOn(message, parameter1, parameter2);
}

namespace {

// Messages whose parameter 1 names a tag in its low half.
bool NamesTag(WORD message) {
    // Both tests depend on the numeric order of the message constants. The settings file messages
    // lie within the tag range but are cut out, because their parameter 1 is a section name or a
    // call-back address, and its low half could match a tag number by chance.
    const bool tagMessage = message >= PIX_TAG_GET_LONG && message <= PIX_TAG_GET_AFFECT &&
                            (message < PIX_TAG_SAVE_FILE || message > PIX_TAG_RESTORE_FILEEX);
    const bool choiceMessage =
        message >= PIX_CHOICE_GET_COUNT && message <= PIX_CHOICE_MODIFY_ASCII;
    return tagMessage || choiceMessage;
}

}  // namespace

LONG SDKDriverBaseC::DispatchTagMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2,
                                        bool& served) {
    // The device list probes no device until an application asks for it.
    if (NamesTag(message) && IsisTagOf(parameter1) == SDKTagConfig_1C::TagId) {
        // The cast gives null when the driver has no such tag or has it as another class; the
        // message then goes on as usual. LeaveDeferred is called for each message that names this
        // tag, not just the first.
        if (auto* deviceList = dynamic_cast<SDKTagConfig_1C*>(FindTag(SDKTagConfig_1C::TagId)))
            deviceList->LeaveDeferred();
    }
    // A value message answers 0 and delivers its data through parameter 2; its failures come as
    // exceptions. `served` is not touched on this path and keeps the true that Dispatch gave it.
    if (DispatchValueMessage(message, parameter1, parameter2)) {
        return 0;
    }
    return DispatchChoiceMessage(message, parameter1, parameter2, served);
}

// Values, defaults, lengths and types. True when the message was one of these.
bool SDKDriverBaseC::DispatchValueMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    // Parameter 1 carries two 16-bit numbers: 0x00030101 means tag 0x0101 with index 3. Messages
    // about the tag as a whole ignore the index.
    const WORD tag = IsisTagOf(parameter1);
    const WORD index = IsisHighHalfOf(parameter1);
    switch (message) {
        case PIX_TAG_GET_LONG:
            // Kept apart from the plain Store calls because the width of the write depends on the
            // kind of tag.
            StoreLongValue(tag, index, parameter2);
            return true;
        case PIX_TAG_GET_RATIONAL:
            StoreRational(parameter2, TagGetRational(tag, index));
            return true;
        case PIX_TAG_GET_ASCII:
            TagGetAscii(tag, index, reinterpret_cast<char*>(parameter2));
            return true;
        case PIX_TAG_GET_LENGTH:
            Store<LONG>(parameter2, TagGetLength(tag));
            return true;
        case PIX_TAG_GET_TWAIN_INFO:
            Store<LONG>(parameter2, TagGetTwainInfo(tag));
            return true;
        case PIX_TAG_GET_LONG_DEF:
            Store<LONG>(parameter2, TagGetLongDefault(tag, index));
            return true;
        case PIX_TAG_GET_RATIONAL_DEF:
            StoreRational(parameter2, TagGetRationalDefault(tag, index));
            return true;
        case PIX_TAG_GET_ASCII_DEF:
            TagGetAsciiDefault(tag, index, reinterpret_cast<char*>(parameter2));
            return true;
        case PIX_TAG_GET_LENGTH_DEF:
            Store<LONG>(parameter2, TagGetLengthDefault(tag));
            return true;
        case PIX_TAG_GET_TYPE:
            // The type and the two affect messages write 16 bits, while the lengths write 32. An
            // application that passes a LONG here finds its upper half unchanged, so these widths
            // are part of the contract with the caller.
            Store<WORD>(parameter2, GetType(tag));
            return true;
        case PIX_TAG_SET_DEFAULT:
            TagSetDefault(tag);
            return true;
        case PIX_TAG_SAVE_VALUE:
            TagSaveValue(tag);
            return true;
        case PIX_TAG_FLUSH_VALUE:
            TagFlushValue(tag);
            return true;
        case PIX_TAG_RESTORE_VALUE:
            TagRestoreValue(tag);
            return true;
        case PIX_TAG_GET_AFFECT_COUNT:
            Store<WORD>(parameter2, TagGetAffectCount(tag));
            return true;
        case PIX_TAG_GET_AFFECT:
            Store<WORD>(parameter2, TagGetAffect(tag, index));
            return true;
        default:
            return false;
    }
}

// Choices and their modification, the set messages and the settings files.
LONG SDKDriverBaseC::DispatchChoiceMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2,
                                           bool& served) {
    // For the settings file messages parameter 1 is no tag at all. These two values are then
    // meaningless, and SettingsFileMessage gets the undivided parameters instead.
    const WORD tag = IsisTagOf(parameter1);
    const WORD index = IsisHighHalfOf(parameter1);
    switch (message) {
        case PIX_CHOICE_GET_COUNT:
            Store<WORD>(parameter2, GetChoiceCount(tag));
            return 0;
        case PIX_CHOICE_GET_LONG:
            Store<LONG>(parameter2, GetChoiceLong(tag, index));
            return 0;
        case PIX_CHOICE_GET_RATIONAL:
            StoreRational(parameter2, GetChoiceRational(tag, index));
            return 0;
        case PIX_CHOICE_GET_ASCII:
            StoreText(parameter2, GetChoiceAscii(tag, index));
            return 0;
        case PIX_CHOICE_GET_ASCII_LEN:
            Store<WORD>(parameter2, GetChoiceAsciiLen(tag, index));
            return 0;
        case PIX_CHOICE_GET_FLAGS:
            Store<LONG>(parameter2, GetChoiceFlags(tag));
            return 0;
        case PIX_CHOICE_MODIFY_LONG:
            // The modify messages return the answer of the modify call itself, where the get
            // messages return 0. A long arrives by value in parameter 2 and is cut to 32 bits; a
            // rational or a text arrives as a pointer.
            return ModifyChoiceLong(tag, index, static_cast<LONG>(parameter2));
        case PIX_CHOICE_MODIFY_RATIONAL:
            return ModifyChoiceRational(tag, index, reinterpret_cast<const LONG*>(parameter2));
        case PIX_CHOICE_MODIFY_ASCII:
            return ModifyChoiceAscii(tag, index, reinterpret_cast<const char*>(parameter2));
        case PIX_TAG_SET_ASCII:
        case PIX_TAG_SET_LONG:
        case PIX_TAG_SET_RATIONAL:
        case PIX_TAG_SET_LENGTH:
            return SetTagMessage(message, parameter1, parameter2);
        case PIX_TAG_SAVE_FILE:
        case PIX_TAG_RESTORE_FILE:
        case PIX_TAG_SAVE_FILEEX:
        case PIX_TAG_RESTORE_FILEEX:
            SettingsFileMessage(message, parameter1, parameter2);
            return 0;
        default:
            served = false;
            return 0;
    }
}

// A pointer tag's whole value goes to the application; every other value is 32 bits.
void SDKDriverBaseC::StoreLongValue(WORD tag, WORD index, LONG_PTR destination) {
    // Tag 0 is not looked up here and goes straight to TagGetLong.
    if (tag != 0) {
        if (auto* pointerTag = dynamic_cast<SDKPointerValueC*>(GetTag(tag))) {
            // This writes a LONG_PTR, eight bytes in a 64-bit build, so the application must
            // provide that much room when it asks for a pointer tag. The index plays no part for
            // such a tag.
            Store<LONG_PTR>(destination, pointerTag->GetPointerValue());
            return;
        }
    }
    Store<LONG>(destination, TagGetLong(tag, index));
}

void SDKDriverBaseC::SettingsFileMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    // While the scan thread runs, none of the four messages touches a tag or a file, and the
    // caller still gets 0.
    if (m_Batch.m_bScanThreadRunning) {
        return;
    }
    if (message == PIX_TAG_SAVE_FILE) {
        // Either pointer may be null: TagSaveFile and TagRestoreFile then use the driver's key
        // name as the section and the user's settings file.
        TagSaveFile(reinterpret_cast<const char*>(parameter1),
                    reinterpret_cast<const char*>(parameter2));
    } else if (message == PIX_TAG_RESTORE_FILE) {
        TagRestoreFile(reinterpret_cast<const char*>(parameter1),
                       reinterpret_cast<const char*>(parameter2));
    } else if (message == PIX_TAG_SAVE_FILEEX) {
        // Here parameter 1 is the application's call-back and parameter 2 the text handed on to
        // it. As the driver's own-settings flag is not raised on this route, the call-back
        // receives the driver's key name as its section. A null call-back throws PIX_ERR_PARAM.
        TagSaveFileEx(parameter1, parameter2);
    } else {
        TagRestoreFileEx(parameter1, parameter2);
    }
}

// Set messages: the driver's own handling, then the pass-on rule.
LONG SDKDriverBaseC::SetTagMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    // The driver's tag is set first. If that throws, the next module never hears of the message,
    // so the chain does not take a value this driver refused.
    const WORD tag = IsisTagOf(parameter1);
    const WORD index = IsisHighHalfOf(parameter1);
    switch (message) {
        case PIX_TAG_SET_ASCII:
            TagSetAscii(tag, reinterpret_cast<const char*>(parameter2));
            break;
        case PIX_TAG_SET_LONG:
            // Parameter 2 is handed over without a cast to LONG, unlike the length below, so this
            // call does not cut a pointer-sized value.
            TagSetLong(tag, index, parameter2);
            break;
        case PIX_TAG_SET_RATIONAL:
            TagSetRational(tag, index, reinterpret_cast<const LONG*>(parameter2));
            break;
        // This default stands for PIX_TAG_SET_LENGTH, as DispatchChoiceMessage sends only the four
        // set messages here. A further set message added there needs its own case, or it would
        // change a length.
        default:
            TagSetLength(tag, static_cast<LONG>(parameter2));
            break;
    }
    // Tags of this range, both ends included, concern this driver alone and stop here with 0. For
    // all other tags the answer of the pass-on becomes the result of the message.
    if (tag >= IsisTag::FirstDriverOnly && tag <= IsisTag::LastDriverOnly) {
        return 0;
    }
    return PassOn(message, parameter1, parameter2);
}

// Runs a dialog with the UseOldAffects tag set to 0 and puts the saved value back afterwards,
// whether the dialog returns or throws. A driver without that tag runs the dialog directly. The
// dialog must return something convertible to LONG, which is why the lambdas that only call
// NotAvailable state their return type.
template <class Dialog>
LONG SDKDriverBaseC::RunDialogWrapped(Dialog dialog) {
    if (FindTag(IsisTag::UseOldAffects) == nullptr) {
        return dialog();
    }
    // Saved before the try block, so a failing save does not lead to a restore. The set is inside
    // it, because from then on the tag may hold the wrong value.
    TagSaveValue(IsisTag::UseOldAffects);
    LONG result = 0;
    try {
        TagSetLong(IsisTag::UseOldAffects, 0, 0);
        result = dialog();
    } catch (...) {
        TagRestoreValue(IsisTag::UseOldAffects);
        throw;
    }
    TagRestoreValue(IsisTag::UseOldAffects);
    return result;
}

LONG SDKDriverBaseC::DispatchDialogMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2,
                                           bool& served) {
    switch (message) {
        case PIX_DRV_SET_DIALOG: {
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "PIX_DRV_SET_DIALOG\n");
            const LONG result =
                RunDialogWrapped([&] { return DoSetDialog(parameter1, parameter2); });
            // An installed paint call-back serves one set dialog. It is dropped here without the
            // removal call that SetPaintCallback makes, so an application must install it again
            // before the next dialog.
            m_Dialog.m_pPaintCallback = nullptr;
            m_Dialog.m_lPaintUserData = 0;
            return result;
        }
        case PIX_DRV_ABOUT_DIALOG:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "About Dialog\n");
            DoAboutDialog(reinterpret_cast<HWND>(parameter1));
            return 0;
        case PIX_DRV_CONFIGURE:
            Configure(reinterpret_cast<HWND>(parameter1));
            return 0;
        case PIX_DRV_SET_MORE:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "PIX_DRV_SET_MORE\n");
            // The dialog's own result is dropped; the application gets 0 unless something throws.
            RunDialogWrapped([&] { return DoMoreDialog(reinterpret_cast<HWND>(parameter1)); });
            return 0;
        case PIX_DRV_AREA_DIALOG:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Area Dialog\n");
            // The case has no return of its own and relies on NotAvailable not coming back;
            // otherwise control would run on into the extended dialog.
            NotAvailable("AreaDialog");
        case PIX_DRV_EXTENDED_DIALOG:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "PIX_DRV_EXTENDED_DIALOG\n");
            return RunDialogWrapped([this]() -> LONG { NotAvailable("ExtendedDialog"); });
        case PIX_DRV_SET_PAINT_CALLBACK:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "PIX_DRV_SET_PAINT_CALLBACK\n");
            SetPaintCallback(parameter1, parameter2);
            return 0;
        case PIX_DRV_WIA_DIALOG:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "PIX_DRV_WIA_DIALOG\n");
            return RunDialogWrapped([this]() -> LONG { NotAvailable("WiaDialog"); });
        default:
            served = false;
            return 0;
    }
}

LONG SDKDriverBaseC::DispatchPageMessage(PIXHANDLE handle, WORD message, LONG_PTR parameter1,
                                         LONG_PTR parameter2, bool& served) {
    switch (message) {
        case PIX_DRV_SETNEXT:
            SetNext(reinterpret_cast<const IsisModuleLink*>(parameter1));
            return 0;
        case PIX_DRV_GETNEXT:
            GetNext(reinterpret_cast<IsisModuleLink*>(parameter2));
            return 0;
        case PIX_DRV_NDRIVER:
            NewDriver();
            return 0;
        case PIX_DRV_SDRIVER:
            StartMessage();
            return 0;
        case PIX_DRV_EDRIVER:
            EndDriver();
            return 0;
        // Stack and zone starts are only logged. They still count as served, so they are not
        // passed to the next module.
        case PIX_DRV_SSTACK:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "PIX_DRV_SSTACK\n");
            return 0;
        case PIX_DRV_SZONE:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "PIX_DRV_SZONE\n");
            return 0;
        // The three messages share one handler, which gets the message number to tell them apart;
        // only the log line is chosen here.
        case PIX_DRV_NSTACK:
        case PIX_DRV_NPAGE:
        case PIX_DRV_NZONE:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG,
                          message == PIX_DRV_NSTACK  ? "New Stack (lParam1=%ld)\n"
                          : message == PIX_DRV_NPAGE ? "New Page (lParam1=%ld)\n"
                                                     : "New Zone (lParam1=%ld)\n",
                          static_cast<long>(static_cast<LONG>(parameter1)));
            return NewStackPageZone(handle, message, parameter1, parameter2);
        case PIX_DRV_ESTACK:
        case PIX_DRV_EPAGE:
        case PIX_DRV_EZONE:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "%s",
                          message == PIX_DRV_ESTACK  ? "End Stack\n"
                          : message == PIX_DRV_EPAGE ? "End Page\n"
                                                     : "End Zone\n");
            return EndStackPageZone(handle, message, parameter1, parameter2);
        case PIX_DRV_SPAGE:
            // The detected job separator is cleared at the start of a page except in the ScanTags
            // state, where the tag keeps its value. A driver without the tag skips the step.
            if (m_Session.m_AppPage.ScanState() != SDKAppPageC::ScanTags) {
                if (SDKTagBaseC* jobSeparator = FindTag(IsisTag::JobSepDetected)) {
                    jobSeparator->SetLong(0, 0);
                }
            }
            // The tick is the one HandleMessage took on entry, and it is set before StartPage so
            // that the page has its arrival time when it starts.
            m_Session.m_AppPage.SetArrivalTick(m_Session.m_dwLastMessageTick);
            m_Session.m_AppPage.StartPage(true);
            return 0;
        case PIX_DRV_NDATA:
            return m_Session.m_AppPage.NewData(handle, message, parameter1, parameter2);
        case PIX_DRV_DATA:
            // The byte count is the low 16 bits of parameter 1, so one message carries at most
            // 65535 bytes: 0x00012000 counts as 0x2000.
            return m_Session.m_AppPage.PutData(reinterpret_cast<BYTE*>(parameter2),
                                               static_cast<WORD>(parameter1 & 0xFFFF));
        case PIX_DRV_FORWARD:
            // The next module hears of it too; its failure is not the application's.
            m_Session.m_AppPage.Forward();
            PassOn(message, parameter1, parameter2);
            return 0;
        case PIX_DRV_STACK:
            return PageLoadedMessage(parameter1, parameter2);
        case PIX_DRV_SCANAHEADCLEAR:
            // The next module clears first and its answer is ignored; the result is that of this
            // driver's own page object.
            IsisRuntime::PassToNextModule(handle, PIX_DRV_SCANAHEADCLEAR, parameter1, parameter2);
            return m_Session.m_AppPage.ScanAheadClear();
        default:
            served = false;
            return 0;
    }
}

LONG SDKDriverBaseC::DispatchServiceMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2,
                                            bool& served) {
    switch (message) {
        case PIX_DRV_PERMS:
            DriverPerms(reinterpret_cast<const char*>(parameter1), static_cast<DWORD>(parameter2));
            return 0;
        case PIX_DRV_SET_ERROR:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "PIX_DRV_SET_ERROR (Err=%d (0x%x)\n",
                          static_cast<int>(parameter1), LogValue(parameter1));
            // Only stored here. HandleMessage packs it into the plain error codes of later
            // messages.
            m_Session.m_wSetError = LOWORD(parameter1);
            return 0;
        case PIX_DRV_GET_STRING:
            GetString(static_cast<LONG>(parameter1), reinterpret_cast<char*>(parameter2),
                      StringBufferSize);
            return 0;
        case PIX_DRV_GET_EXTENDED_ERROR_LENGTH:
            // The length is the result of the message itself and is not written through a
            // parameter.
            return GetExtendedErrorLength();
        case PIX_DRV_GET_EXTENDED_ERROR:
            FillExtendedError(static_cast<LONG>(parameter1), reinterpret_cast<char*>(parameter2));
            return 0;
        case PIX_DRV_SENDGAMMA:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "SendGamma\n");
            return SendGamma(IsisTagOf(parameter1));
        case PIX_DRV_SENDDITHER:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "SendDither\n");
            return SendDither(IsisTagOf(parameter1));
        case PIX_DRV_READGAMMAFILE:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "ReadGammaFile\n");
            return ReadGammaFile(IsisTagOf(parameter1), reinterpret_cast<HWND>(parameter2));
        case PIX_DRV_READDITHERFILE:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "ReadDitherFile\n");
            return ReadDitherFile(IsisTagOf(parameter1), reinterpret_cast<HWND>(parameter2));
        case PIX_DRV_GET_COUNTER_TAGS:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Get Counter Tags\n");
            // With the counter switch off or missing, the application's buffer is left as it was
            // and the answer is still 0.
            if (CountersSwitchedOn()) {
                GetCounterTags(LOWORD(parameter1), reinterpret_cast<char*>(parameter2));
                SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Get Counter Tags returns [%s]\n",
                              parameter2 != 0 ? reinterpret_cast<const char*>(parameter2) : "");
            }
            return 0;
        case PIX_DRV_SET_COUNTER_TAGS:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Set Counter Tags gets [%s]\n",
                          parameter2 != 0 ? reinterpret_cast<const char*>(parameter2) : "");
            if (CountersSwitchedOn()) {
                SetCounterTags(reinterpret_cast<const char*>(parameter2));
            }
            return 0;
        default:
            served = false;
            return 0;
    }
}

namespace {

// Runs a message's handler between its "Enter" and "Exit" debug lines.
template <class Handler>
LONG Logged(const char* name, Handler handler) {
    // A handler that throws skips the "Exit" line, so an "Enter" without its "Exit" in the log
    // marks a handler that ended by an exception.
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Enter %s message.\n", name);
    const LONG result = handler();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Exit %s message.\n", name);
    return result;
}

}  // namespace

LONG SDKDriverBaseC::DispatchNetworkMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2,
                                            bool& served) {
    LONG result = 0;
    switch (message) {
        // Written out instead of going through Logged because its exit line also shows the result.
        case PIX_DRV_NETWORK_RESPOND:
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Enter Network Respond message.\n");
            result = NetworkRespond();
            SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Exit Network Respond message.  Returning %ld\n",
                          static_cast<long>(result));
            return result;
        case PIX_DRV_NETWORK_OPEN:
            return Logged("Network Open", [&] { return NetworkOpen(); });
        case PIX_DRV_ENDORSER_PRINT_STRING:
            return Logged("Endorser Print String", [&] { return EndorserPrintString(parameter2); });
        case PIX_DRV_NETWORK_OPENDIALOG:
            return Logged("Network Open Dialog",
                          [&] { return NetworkOpenDialog(parameter1, parameter2); });
        case PIX_DRV_NETWORK_SHARE_SCANNER:
            return Logged("Network Share Scanner", [&] { return ShareScanner(parameter2); });
        case PIX_DRV_NETWORK_STOP_SHARING:
            return Logged("Network Stop Sharing Scanner",
                          [&] { return StopSharing(parameter1, parameter2); });
        case PIX_DRV_NETWORK_ADD_CONFIG:
            return Logged("Network Add Config", [&] { return AddNetworkConfig(parameter2); });
        case PIX_DRV_NETWORK_DELETE_CONFIG:
            return Logged("Network Delete Config", [&] { return DeleteNetworkConfig(parameter2); });
        case PIX_DRV_PRESET_SAVE:
            return Logged("Profile Save", [&] { return SavePreset(parameter2); });
        case PIX_DRV_PRESET_DELETE:
            return Logged("Profile Delete", [&] { return DeletePreset(parameter2); });
        case PIX_DRV_PRESET_IMPORT:
            return Logged("Profile Import",
                          [&] { return ImportPreset(reinterpret_cast<const char*>(parameter2)); });
        default:
            served = false;
            return 0;
    }
}

// Paint call-back: the old one is told of its removal, the new one of its installation; a
// negative answer from the new one removes it again.
// The counter messages act only while the counter switch tag is there and on.
bool SDKDriverBaseC::CountersSwitchedOn() {
    // The tag is read anew for each counter message, so a change of the switch takes effect with
    // the next one.
    SDKTagBaseC* counterSwitch = FindTag(IsisTag::CounterMode);
    return counterSwitch != nullptr && counterSwitch->GetLong(0) != 0;
}

// The call-backs learn what happens from their first argument: 2 for removal, 1 for installation.
// Replacing A by B calls A(2) with A's user data, then B(1) with B's. If B answers -1, no
// call-back remains, as A is not put back. Installing the same call-back again calls nothing and
// only replaces the user data.
void SDKDriverBaseC::SetPaintCallback(LONG_PTR callback, LONG_PTR userData) {
    auto newCallback = reinterpret_cast<SDKPaintCallback>(callback);
    SDKPaintCallback oldCallback = m_Dialog.m_pPaintCallback;
    if (oldCallback != nullptr && oldCallback != newCallback) {
        // Must run before the two members are overwritten, since it needs the user data that
        // belongs to the old call-back.
        oldCallback(2, 0, m_Dialog.m_lPaintUserData);
    }
    m_Dialog.m_pPaintCallback = newCallback;
    m_Dialog.m_lPaintUserData = userData;
    if (newCallback != nullptr && newCallback != oldCallback && newCallback(1, 0, userData) < 0) {
        m_Dialog.m_pPaintCallback = nullptr;
    }
}

// Without a screen the configure dialog ends as cancelled. A started driver then reopens its
// device with the connection the settings file names now: another program may have changed it.
void SDKDriverBaseC::Configure(HWND) {
    if (!m_Session.m_bStarted) {
        return;
    }
    // The device is closed before the setting is read, so it stays closed if the Open below fails.
    Close();
    char section[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(section, sizeof section);
    char connection[ConfiguredConnectionSize] = {};
    SDKReadProfileString(section, "Connection", "", connection, sizeof connection);
    try {
        Open(connection);
    } catch (LONG code) {
        // PIX_ERR_PARAM from Open is swallowed and the configure message answers 0. Any other
        // exception travels on to HandleMessage and becomes an error result.
        if (code != PIX_ERR_PARAM) {
            throw;
        }
    }
}

void SDKDriverBaseC::FillExtendedError(LONG code, char* text) {
    if (text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    // Terminated first so that the test for an empty text below holds even when GetExtendedError
    // writes nothing.
    text[0] = '\0';
    // Accepts both forms of a code. A packed one holds the ISIS code in its upper 16 bits, and the
    // signed shift keeps it negative: 0xFC180005 becomes 0xFFFFFC18, which is -1000.
    const LONG isisCode = IsPlainIsisCode(code) ? code : (code >> 16);
    // The general text is used when the driver reports failure or leaves the text empty. GetString
    // gets the code as the application passed it, not the unpacked one.
    if (GetExtendedError(isisCode, text) != 0 || text[0] == '\0') {
        GetString(code, text, StringBufferSize);
    }
}

// The tag ids are refreshed only after a successful start; if StartDriver throws, the refresh is
// skipped.
void SDKDriverBaseC::StartMessage() {
    StartDriver();
    RefreshTagIds();
}

// Page loaded: the chain hears of it first. A failed check leaves the caller's answer word as it
// was and comes back packed with the handle block's extended error code, not the set-error code.
LONG SDKDriverBaseC::PageLoadedMessage(LONG_PTR parameter1, LONG_PTR parameter2) {
    IsisRuntime::PassToNextModule(m_Session.m_pHandleBlock, PIX_DRV_STACK, parameter1, parameter2);
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "PIX_DRV_STACK\n");
    // Cleared before PageLoaded runs, so that a separator found on an earlier page is not taken
    // for one on this page.
    if (SDKTagBaseC* jobSeparator = FindTag(IsisTag::JobSepDetected)) {
        jobSeparator->SetLong(0, 0);
    }
    // Copied after the next module has seen the message and before PageLoaded runs, so it is the
    // block's value at this moment. Without a handle block it is 0.
    const WORD extendedError =
        m_Session.m_pHandleBlock != nullptr ? m_Session.m_pHandleBlock->extendedError : 0;
    LONG answer = 0;
    try {
        answer = m_Session.m_AppPage.PageLoaded(parameter1);
    } catch (LONG code) {
        // Caught here because HandleMessage would pack the set-error code instead. Exceptions of
        // other types are not caught and do take that route.
        return IsPlainIsisCode(code) ? PackIsisCode(code, extendedError) : code;
    }
    // The answer word is optional for this message; without the test, Store would throw for a zero
    // parameter.
    if (parameter2 != 0) {
        Store<LONG>(parameter2, answer);
    }
    // A negative answer that was returned, not thrown, has already been stored: -3 puts -3 in the
    // caller's word and also comes back packed. An answer of 2 puts 2 in the word and the message
    // returns 0.
    if (answer < 0) {
        return PackIsisCode(answer, extendedError);
    }
    return 0;
}
