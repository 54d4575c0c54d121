// The driver's per-scan correction data: the shading arrays the scanner reports, refreshed
// from the scanner and copied for a page, and the gamma tables of a side, built from the gamma
// settings, copied for a page and sent to scanners that keep user gamma tables. Every array
// is freed with a deletion line in the driver log, as the scan flow's traces expect.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

// A gamma code outside 0-9.
constexpr LONG GammaCodeUnknown = -4408;
// One entry for each value a byte can take, so an entry's index always fits the entry itself.
constexpr size_t LinearGammaTableSize = 256;
constexpr WORD FrontGrayTransferId = 0x8200;
constexpr WORD BackGrayTransferId = 0xC200;

// Keeps the low 32 bits of a pointer for the "0x%08x" log format. On a 64-bit build the upper half
// is lost, so the result is for the log only and must not be turned back into a pointer.
unsigned CorrectionLogAddress(const void* address) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(address));
}

using ShadingArray = WORD* ShadingData::*;

// Pairs a member pointer with the suffix its log lines use, so that one loop can walk all the
// arrays of a record in a chosen order.
struct NamedShadingArray {
    ShadingArray array;
    const char* name;
};

// The order in which a copy is made (its deletion lines start at 321) ...
constexpr NamedShadingArray ShadingCopyOrder[] = {
    {&ShadingData::pbShadingDataBlack, "Black"},
    {&ShadingData::pbShadingDataGray, "Gray"},
    {&ShadingData::pbShadingDataColorB, "ColorB"},
    {&ShadingData::pbShadingDataColorG, "ColorG"},
    {&ShadingData::pbShadingDataColorR, "ColorR"},
    {&ShadingData::pbShadingDataDropOutB, "DropOutB"},
    {&ShadingData::pbShadingDataDropOutG, "DropOutG"},
    {&ShadingData::pbShadingDataDropOutR, "DropOutR"},
    {&ShadingData::pbShadingDataEmphasisR, "EmphasisR"},
    {&ShadingData::pbShadingDataEmphasisG, "EmphasisG"},
    {&ShadingData::pbShadingDataEmphasisB, "EmphasisB"},
    {&ShadingData::pbShadingDataEnhancedBlack, "EnhancedBlack"},
    {&ShadingData::pbShadingDataEnhancedGray, "EnhancedGray"},
    {&ShadingData::pbShadingDataEnhancedR, "EnhancedR"},
    {&ShadingData::pbShadingDataEnhancedG, "EnhancedG"},
    {&ShadingData::pbShadingDataEnhancedB, "EnhancedB"},
    {&ShadingData::pbShadingDataEmphasisAndEnhancedR, "EmphasisAndEnhancedR"},
    {&ShadingData::pbShadingDataEmphasisAndEnhancedG, "EmphasisAndEnhancedG"},
    {&ShadingData::pbShadingDataEmphasisAndEnhancedB, "EmphasisAndEnhancedB"},
};
// The number logged for the first entry of the copy order. Each entry takes the next number
// whether or not it logs: Black is 321, Gray 322, ColorB 323. Moving an entry in the table
// therefore changes the numbers in the log.
constexpr int ShadingCopyFirstLine = 321;

// ... and the order in which a record's arrays are freed (from line 734).
constexpr NamedShadingArray ShadingFreeOrder[] = {
    {&ShadingData::pbShadingDataBlack, "Black"},
    {&ShadingData::pbShadingDataColorB, "ColorB"},
    {&ShadingData::pbShadingDataColorG, "ColorG"},
    {&ShadingData::pbShadingDataColorR, "ColorR"},
    {&ShadingData::pbShadingDataDropOutB, "DropOutB"},
    {&ShadingData::pbShadingDataDropOutG, "DropOutG"},
    {&ShadingData::pbShadingDataDropOutR, "DropOutR"},
    {&ShadingData::pbShadingDataGray, "Gray"},
    {&ShadingData::pbShadingDataEmphasisR, "EmphasisR"},
    {&ShadingData::pbShadingDataEmphasisG, "EmphasisG"},
    {&ShadingData::pbShadingDataEmphasisB, "EmphasisB"},
    {&ShadingData::pbShadingDataEnhancedBlack, "EnhancedBlack"},
    {&ShadingData::pbShadingDataEnhancedGray, "EnhancedGray"},
    {&ShadingData::pbShadingDataEnhancedR, "EnhancedR"},
    {&ShadingData::pbShadingDataEnhancedG, "EnhancedG"},
    {&ShadingData::pbShadingDataEnhancedB, "EnhancedB"},
    {&ShadingData::pbShadingDataEmphasisAndEnhancedR, "EmphasisAndEnhancedR"},
    {&ShadingData::pbShadingDataEmphasisAndEnhancedG, "EmphasisAndEnhancedG"},
    {&ShadingData::pbShadingDataEmphasisAndEnhancedB, "EmphasisAndEnhancedB"},
};
// Counted in the same way over the free order, where Gray comes eighth and so logs 741.
constexpr int ShadingFreeFirstLine = 734;

// The array a shading kind code fills.
ShadingArray ShadingArrayOfCode(BYTE code) {
    // Codes 100 and 101, the ones in the short read list, share the Black and Gray arrays with
    // codes 0 and 1. Code 18 has no case of its own: it lands in the default, and so would any
    // unknown code.
    switch (code) {
        case 0:
        case 100:
            return &ShadingData::pbShadingDataBlack;
        case 1:
        case 101:
            return &ShadingData::pbShadingDataGray;
        case 2:
            return &ShadingData::pbShadingDataColorR;
        case 3:
            return &ShadingData::pbShadingDataColorG;
        case 4:
            return &ShadingData::pbShadingDataColorB;
        case 5:
            return &ShadingData::pbShadingDataDropOutR;
        case 6:
            return &ShadingData::pbShadingDataDropOutG;
        case 7:
            return &ShadingData::pbShadingDataDropOutB;
        case 8:
            return &ShadingData::pbShadingDataEmphasisR;
        case 9:
            return &ShadingData::pbShadingDataEmphasisG;
        case 10:
            return &ShadingData::pbShadingDataEmphasisB;
        case 11:
            return &ShadingData::pbShadingDataEnhancedBlack;
        case 12:
            return &ShadingData::pbShadingDataEnhancedGray;
        case 13:
            return &ShadingData::pbShadingDataEnhancedR;
        case 14:
            return &ShadingData::pbShadingDataEnhancedG;
        case 15:
            return &ShadingData::pbShadingDataEnhancedB;
        case 16:
            return &ShadingData::pbShadingDataEmphasisAndEnhancedR;
        case 17:
            return &ShadingData::pbShadingDataEmphasisAndEnhancedG;
        default:
            return &ShadingData::pbShadingDataEmphasisAndEnhancedB;
    }
}

// Shading arrays are byte allocations, as the shading reads answer them.
WORD* NewShadingArray(size_t bytes) {
    // A failed allocation answers null instead of throwing, so the caller has to test the result.
    return reinterpret_cast<WORD*>(new (std::nothrow) BYTE[bytes]);
}

void DeleteShadingArray(WORD* array) {
    // The array has to be deleted as the BYTE array it was allocated as; deleting it through WORD*
    // would be undefined behaviour. A null array is fine.
    delete[] reinterpret_cast<BYTE*>(array);
}

// The bytes of a shading array of `entries` 16-bit entries; a count no allocation can hold
// is an allocation failure.
size_t ShadingArrayBytes(LONG entries) {
    // For example, 2592 entries need 5184 bytes. The multiplication is checked because a wrapped
    // product would give a small array that the later copy overruns.
    const std::optional<size_t> bytes = tovex::base::TryMultiply<size_t>(entries, 2);
    if (!bytes) {
        throw PIX_ERR_NOMEM;
    }
    return *bytes;
}

// Frees every array of a record that is given up after a failure; no lines.
void DropShadingArrays(ShadingData& record) {
    // ShadingData has no destructor, so destroying a record does not free its arrays. A failure
    // path must call this before it lets the record go.
    for (const NamedShadingArray& entry : ShadingFreeOrder) {
        DeleteShadingArray(record.*entry.array);
        record.*entry.array = nullptr;
    }
}

using GammaArray = BYTE* GammaColorData::*;
using GammaLength = LONG GammaColorData::*;

// Keeps an array and its length member together, so that code which replaces the one can update
// the other.
struct GammaArrayField {
    GammaArray array;
    GammaLength length;
    const char* name;
};

constexpr GammaArrayField GammaBinaryField{&GammaColorData::pbGammaColorBinary,
                                           &GammaColorData::lBinaryLength, "Binary"};
constexpr GammaArrayField GammaGrayField{&GammaColorData::pbGammaColorGray,
                                         &GammaColorData::lGrayLength, "Gray"};
constexpr GammaArrayField GammaRedField{&GammaColorData::pbGammaColorRed,
                                        &GammaColorData::lRedLength, "Red"};
constexpr GammaArrayField GammaGreenField{&GammaColorData::pbGammaColorGreen,
                                          &GammaColorData::lGreenLength, "Green"};
constexpr GammaArrayField GammaBlueField{&GammaColorData::pbGammaColorBlue,
                                         &GammaColorData::lBlueLength, "Blue"};

// The order of a gamma copy and its deletion lines.
struct GammaCopyStep {
    GammaArrayField field;
    // The number logged for this array when the copy is abandoned because an allocation failed.
    int allocationLine;
    // The number logged when the new array is dropped because the source has none of this kind.
    int deletionLine;
};
// The entries must stay in the order Binary, Gray, Red, Green, Blue: CopyGammaData matches its
// list of lengths to them by index alone.
constexpr GammaCopyStep GammaCopyOrder[] = {
    {GammaBinaryField, 595, 607}, {GammaGrayField, 596, 612}, {GammaRedField, 597, 618},
    {GammaGreenField, 598, 623},  {GammaBlueField, 599, 628},
};

// The order in which a gamma record's arrays are freed.
struct GammaFreeStep {
    GammaArrayField field;
    int line;
};
// Green comes before Red here, unlike in the copy order, and the numbers skip 566, so each step
// carries its own number instead of counting up.
constexpr GammaFreeStep GammaFreeOrder[] = {
    {GammaBinaryField, 564}, {GammaGrayField, 565}, {GammaGreenField, 567},
    {GammaRedField, 568},    {GammaBlueField, 569},
};

// The field a gamma code fills (codes 0-4 front, 5-9 back, in the same order).
GammaArrayField GammaFieldOfCode(LONG code) {
    // The remainder names the kind and drops the side: code 7 gives 2, Green, just as code 2 does.
    // The caller must choose the front or back record itself.
    switch (code % 5) {
        case 0:
            return GammaBinaryField;
        case 1:
            return GammaGrayField;
        case 2:
            return GammaGreenField;
        case 3:
            return GammaRedField;
        default:
            return GammaBlueField;
    }
}

// The gamma setting and the length setting of a gamma code (0-9).
struct GammaSettings {
    // Both pointers refer to settings inside the driver object; nothing here is owned or to be
    // freed.
    SDKTagBaseC* gamma;
    SDKTagBaseC* length;
};

// Binary and gray codes share the gray gamma and gray length settings, so their tables come out
// the same. Each length setting serves both sides. Code 8, for example, is not below 5 and leaves
// remainder 3, which gives GammaRedBack with GammaRedLength. The casts give both arms of each
// choice the common base pointer type.
GammaSettings GammaSettingsOfCode(SDK_DRIVERC& driver, LONG code) {
    const bool front = code < 5;
    switch (code % 5) {
        case 0:
        case 1:
            return {
                front ? static_cast<SDKTagBaseC*>(&driver.GammaGrayFront) : &driver.GammaGrayBack,
                &driver.GammaGrayLength};
        case 2:
            return {
                front ? static_cast<SDKTagBaseC*>(&driver.GammaGreenFront) : &driver.GammaGreenBack,
                &driver.GammaGreenLength};
        case 3:
            return {front ? static_cast<SDKTagBaseC*>(&driver.GammaRedFront) : &driver.GammaRedBack,
                    &driver.GammaRedLength};
        default:
            return {
                front ? static_cast<SDKTagBaseC*>(&driver.GammaBlueFront) : &driver.GammaBlueBack,
                &driver.GammaBlueLength};
    }
}

}  // namespace

// Makes a deep copy that the caller owns, arrays included. A null source throws. If the record
// itself cannot be allocated the answer is null, while a failed array throws PIX_ERR_NOMEM, so
// callers have to handle both.
ShadingData* SDK_DRIVERC::CopyShadingData(const ShadingData* source) {
    if (source == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    std::unique_ptr<ShadingData> copy(new (std::nothrow) ShadingData{});
    if (!copy) {
        return nullptr;
    }
    // This may throw, which leaks nothing, as the copy holds no arrays yet.
    const size_t bytes = ShadingArrayBytes(source->lEntryCount);
    int line = ShadingCopyFirstLine;
    for (const NamedShadingArray& entry : ShadingCopyOrder) {
        // An array is allocated for every entry, even one the source lacks; that one is deleted
        // again below with its log line, and the member of the copy stays null.
        WORD* array = NewShadingArray(bytes);
        if (array == nullptr) {
            // The arrays copied so far must go first, because the unique_ptr frees only the record
            // around them.
            DropShadingArrays(*copy);
            throw PIX_ERR_NOMEM;
        }
        if (source->*entry.array != nullptr) {
            // Reads the full size from each source array, so every array present in the source
            // must really hold lEntryCount entries.
            std::memcpy(array, source->*entry.array, bytes);
            (*copy).*entry.array = array;
        } else {
            DriverLogPrintf("QorDriverCommon(%d) : delete CopyShadingData->pbShadingData%s 0x%08x",
                            line, entry.name, CorrectionLogAddress(array));
            DeleteShadingArray(array);
        }
        // Advances for copied arrays as well, which ties each number to a table position and not
        // to how many lines were logged.
        ++line;
    }
    copy->lEntryCount = source->lEntryCount;
    copy->lResolutionNumerator = source->lResolutionNumerator;
    copy->lResolutionDenominator = source->lResolutionDenominator;
    return copy.release();
}

// Frees the arrays but not the record, which may be a member of a larger object. The pointers are
// set to null, so a second call does nothing. The entry count and resolution keep their values.
void SDK_DRIVERC::FreeShadingData(ShadingData* record) {
    if (record == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    int line = ShadingFreeFirstLine;
    for (const NamedShadingArray& entry : ShadingFreeOrder) {
        // A reference to the member, so that the null written below lands in the record and not in
        // a local copy.
        WORD*& array = record->*entry.array;
        if (array != nullptr) {
            DriverLogPrintf(
                "QorDriverCommon(%d) : delete pShadingDataPointer->pbShadingData%s 0x%08x", line,
                entry.name, CorrectionLogAddress(array));
            DeleteShadingArray(array);
            array = nullptr;
        }
        ++line;
    }
}

// Reads one set of arrays at one resolution into the record, replacing what it held. `directRead`
// chooses which of the two read calls supplies the data. The answer is always 0; failures surface
// as exceptions.
LONG SDK_DRIVERC::ShadingReadAll(ShadingData* record, LONG numerator, LONG denominator,
                                 bool directRead) {
    if (record == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    const SDKRatC resolution(numerator, denominator);
    // The line's byte count at this resolution, with the other three arguments 0, serves as the
    // entry count; each entry then takes two bytes.
    const LONG entries = GetLineByteCount(resolution.ToLong(), 0, 0, 0);
    // Every array holds the record's count of entries: arrays of another count go first.
    if (entries != record->lEntryCount) {
        // The short list refills only Gray and Black. Without this, the other 17 arrays could stay
        // at their old size under the new count, and a copy would read past their end.
        FreeShadingData(record);
    }
    record->lResolutionNumerator = numerator;
    record->lResolutionDenominator = denominator;
    record->lEntryCount = entries;

    static constexpr BYTE ShortList[] = {101, 100};
    static constexpr BYTE FullList[] = {18, 17, 16, 15, 14, 13, 12, 11, 10, 9,
                                        8,  7,  6,  5,  4,  3,  2,  1,  0};
    // The first scan option picks the two-code list; otherwise all 19 kinds are read, from code 18
    // down to 0.
    const bool shortList = m_Caps.m_ScanOptions[0] != 0;
    const BYTE* codes = shortList ? ShortList : FullList;
    const size_t count = shortList ? std::size(ShortList) : std::size(FullList);
    for (size_t index = 0; index < count; ++index) {
        const BYTE code = codes[index];
        // The new data is fetched before the old array is deleted. If a read throws, this array
        // and those not yet reached keep what they had.
        BYTE* data = directRead ? ShadingRead(ShadingRequest{code, resolution})
                                : ShadingReadKind(code, numerator, denominator);
        WORD*& array = record->*ShadingArrayOfCode(code);
        if (array != nullptr) {
            // Every replaced array logs the same number, 544, whatever its kind.
            DriverLogPrintf("QorDriverCommon(544) : delete *lplpData 0x%08x",
                            CorrectionLogAddress(array));
            DeleteShadingArray(array);
        }
        // The record takes over the allocation that the read answered, and later frees it as a
        // BYTE array.
        array = reinterpret_cast<WORD*>(data);
    }
    return 0;
}

// On a first read the whole list is read by kind. After that, and on every later call, the list is
// read directly if the comparison reports a change, so a first call can read everything twice. The
// answer is always 1.
LONG SDK_DRIVERC::RefreshShadingData() {
    auto readList = [this](bool directRead) {
        // The list ends at an entry whose denominator is 0, and a null list reads nothing. All
        // entries go into the same record: with 200/1 followed by 300/1, the second pass
        // overwrites the first and the record ends up at 300/1.
        const ShadingResolution* list = GetShadingReadList();
        for (; list != nullptr && list->lDenominator != 0; ++list) {
            ShadingReadAll(&m_ScanSupport.m_ShadingData, list->lNumerator, list->lDenominator,
                           directRead);
        }
    };
    if (IsFirstShadingRead() != 0) {
        // Primes the model's comparison; its answer does not count.
        HasShadingChanged();
        readList(false);
    }
    // On a first read this is the second comparison, made after the arrays were read; only this
    // answer decides on the direct read.
    if (HasShadingChanged() != 0) {
        readList(true);
    }
    return 1;
}

LONG SDK_DRIVERC::HasShadingChanged() {
    NotAvailable("SDK_DRIVERC::HasShadingChanged");
}

LONG SDK_DRIVERC::IsFirstShadingRead() {
    NotAvailable("SDK_DRIVERC::IsFirstShadingRead");
}

const ShadingResolution* SDK_DRIVERC::GetShadingReadList() {
    NotAvailable("SDK_DRIVERC::GetShadingReadList");
}

// Works in three passes: allocate all five arrays, give everything up if one failed, then fill
// those the source has. The caller owns the result and its arrays. A null source throws; a source
// without any arrays answers null.
GammaColorData* SDK_DRIVERC::CopyGammaData(const GammaColorData* source) {
    if (source == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    std::unique_ptr<GammaColorData> copy(new (std::nothrow) GammaColorData{});
    if (!copy) {
        throw PIX_ERR_NOMEM;
    }
    const LONG grayLength = GammaGrayLength.GetLong(0);
    // In the order of GammaCopyOrder. The gray length appears twice because the binary table is
    // sized by it too.
    const LONG lengths[] = {grayLength, grayLength, GammaRedLength.GetLong(0),
                            GammaGreenLength.GetLong(0), GammaBlueLength.GetLong(0)};
    // The arrays stay owned here until each is released into the copy, so leaving early leaks none
    // of them.
    std::unique_ptr<BYTE[]> arrays[std::size(GammaCopyOrder)];
    bool allocated = true;
    for (size_t index = 0; index < std::size(GammaCopyOrder); ++index) {
        // A negative length leaves the slot null and is therefore reported as PIX_ERR_NOMEM. A
        // length of 0 still allocates a non-null empty array and passes.
        if (lengths[index] >= 0) {
            arrays[index].reset(new (std::nothrow) BYTE[static_cast<size_t>(lengths[index])]);
        }
        // The loop goes on after a failure, so the log below shows the address of every array that
        // did get allocated.
        allocated = allocated && arrays[index] != nullptr;
    }
    if (!allocated) {
        for (size_t index = 0; index < std::size(GammaCopyOrder); ++index) {
            const GammaCopyStep& step = GammaCopyOrder[index];
            // One line is logged for each of the five arrays, including a failed one, whose
            // address shows as 0.
            DriverLogPrintf("QorDriverCommon(%d) : delete CopyGammaData->pbGammaColor%s 0x%08x",
                            step.allocationLine, step.field.name,
                            CorrectionLogAddress(arrays[index].get()));
            arrays[index].reset();
        }
        DriverLogPrintf("QorDriverCommon(600) : delete CopyGammaData 0x%08x",
                        CorrectionLogAddress(copy.get()));
        throw PIX_ERR_NOMEM;
    }
    bool any = false;
    for (size_t index = 0; index < std::size(GammaCopyOrder); ++index) {
        const GammaCopyStep& step = GammaCopyOrder[index];
        const BYTE* from = source->*step.field.array;
        if (from != nullptr) {
            // Never past what the source holds; a longer copy is filled with zeros.
            const size_t length = static_cast<size_t>(lengths[index]);
            // A negative stored length counts as 0; cast directly to size_t it would become a huge
            // number and defeat the limit below.
            const size_t held = static_cast<size_t>(std::max<LONG>(source->*step.field.length, 0));
            // With a length of 1024 and 256 bytes held, 256 are copied and 768 set to zero. With
            // 256 and 1024, 256 are copied and nothing is left to clear.
            const size_t copied = std::min(length, held);
            std::memcpy(arrays[index].get(), from, copied);
            std::memset(arrays[index].get() + copied, 0, length - copied);
            (*copy).*step.field.array = arrays[index].release();
            (*copy).*step.field.length = lengths[index];
            any = true;
        } else {
            DriverLogPrintf("QorDriverCommon(%d) : delete CopyGammaData->pbGammaColor%s 0x%08x",
                            step.deletionLine, step.field.name,
                            CorrectionLogAddress(arrays[index].get()));
            arrays[index].reset();
        }
    }
    // The empty record is destroyed by its unique_ptr on return; only the log line has to be
    // written by hand.
    if (!any) {
        DriverLogPrintf("QorDriverCommon(637) : delete CopyGammaData 0x%08x",
                        CorrectionLogAddress(copy.get()));
        return nullptr;
    }
    return copy.release();
}

// Frees the arrays and leaves the record itself to its owner. Every length is set to 0, even
// beside an array that was already null, so that no length outlives its data.
void SDK_DRIVERC::FreeGammaColorData(GammaColorData* record) {
    if (record == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    for (const GammaFreeStep& step : GammaFreeOrder) {
        BYTE*& array = record->*step.field.array;
        if (array != nullptr) {
            DriverLogPrintf(
                "QorDriverCommon(%d) : delete pGammaColorDataPointer->pbGammaColor%s 0x%08x",
                step.line, step.field.name, CorrectionLogAddress(array));
            delete[] array;
            array = nullptr;
        }
        record->*step.field.length = 0;
    }
}

// Rebuilds the five tables of the side that m_bQor_Front names: codes 4 to 0 for the front, 9 to 5
// for the back. The other side's record is not touched.
LONG SDK_DRIVERC::LoadGammaColorData() {
    for (LONG code = 9; code >= 0; --code) {
        const bool frontCode = code < 5;
        if (frontCode != m_ScanSupport.m_bQor_Front) {
            continue;
        }
        GammaColorData& record =
            frontCode ? m_ScanSupport.m_GammaColorDataFront : m_ScanSupport.m_GammaColorDataBack;
        const GammaArrayField field = GammaFieldOfCode(code);
        const LONG length = GammaSettingsOfCode(*this, code).length->GetLong(0);
        // Called before the old array is deleted: if it throws, this field keeps its old table and
        // length, while the kinds already handled hold new ones. It reads the same length setting
        // as the line above, so the stored length matches the allocation.
        BYTE* bytes = GetGammaTableBytes(code);
        BYTE*& array = record.*field.array;
        if (array != nullptr) {
            DriverLogPrintf("QorDriverCommon(678) : delete *lplpData 0x%08x",
                            CorrectionLogAddress(array));
            delete[] array;
        }
        array = bytes;
        // Array and length change together, since CopyGammaData relies on this length to limit its
        // reads.
        record.*field.length = bytes != nullptr ? length : 0;
    }
    return 0;
}

// Builds a byte table from the values of a gamma setting; the caller owns it and frees it with
// delete[].
BYTE* SDK_DRIVERC::GetGammaTableBytes(LONG code) {
    // The range has to be checked first, because the lookups use the remainder by 5: -3 leaves -3,
    // which would fall into the default and pass for blue.
    if (code < 0 || code > 9) {
        throw GammaCodeUnknown;
    }
    const GammaSettings settings = GammaSettingsOfCode(*this, code);
    SDKTagBaseC* gammaTag = settings.gamma;
    SDKTagBaseC* lengthTag = settings.length;
    // The length setting may not ask for more values than the gamma setting holds.
    const LONG length = lengthTag->GetLong(0);
    // A length of 0 is accepted and gives an empty, non-null array.
    if (length < 0 || length > gammaTag->GetLength()) {
        throw PIX_ERR_PARAM;
    }
    std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[static_cast<size_t>(length)]);
    if (!bytes) {
        throw PIX_ERR_NOMEM;
    }
    for (LONG element = 0; element < length; ++element) {
        // Only the low byte of each value is kept: 255 stays 255, while 300 becomes 44.
        bytes[static_cast<size_t>(element)] = static_cast<BYTE>(gammaTag->GetLong(element));
    }
    return bytes.release();
}

// Sends four tables for each side in use: first one for the front and one for the back, then the
// other three of the front, then those of the back. The answer is false whether or not anything
// was sent; a failure is reported only by an exception.
bool SDK_DRIVERC::SendUserGammaTables() {
    if (!m_Caps.m_bHardwareHasUserGamma) {
        return false;
    }
    // Unless both sides are scanned, this setting picks a single side: 0 sends the front tables,
    // any other value the back ones.
    const bool reverse = ReverseScanType.GetLong(0) != 0;
    const bool front = m_ScanSupport.m_bBothSides || !reverse;
    const bool back = m_ScanSupport.m_bBothSides || reverse;
    auto send = [this](WORD tagNumber) {
        LONG error = 0;
        // The first table that fails ends the sending by throwing the code SendGamma stored;
        // tables sent before it are not taken back.
        if (SendGamma(tagNumber, &error) != 0) {
            throw error;
        }
    };
    if (front) {
        send(0x056B);
    }
    if (back) {
        send(0x0709);
    }
    if (front) {
        for (WORD tagNumber : std::initializer_list<WORD>{0x0568, 0x0569, 0x056A}) {
            send(tagNumber);
        }
    }
    if (back) {
        for (WORD tagNumber : std::initializer_list<WORD>{0x0706, 0x0707, 0x0708}) {
            send(tagNumber);
        }
    }
    return false;
}

// Sends one identity table to both gray transfer ids, whichever sides the scan uses. Without user
// gamma in the hardware nothing is sent. The answer is false in either case, and failures throw.
bool SDK_DRIVERC::ResetGrayGammaToLinear() {
    if (!m_Caps.m_bHardwareHasUserGamma) {
        return false;
    }
    std::unique_ptr<BYTE[]> table(new (std::nothrow) BYTE[LinearGammaTableSize]);
    if (!table) {
        DriverLogPrintf("QorDriverCommon(146) : throw %d", static_cast<int>(PIX_ERR_NOMEM));
        throw PIX_ERR_NOMEM;
    }
    // Every value maps to itself: 0 to 0, 128 to 128, 255 to 255.
    for (size_t entry = 0; entry < LinearGammaTableSize; ++entry) {
        table[entry] = static_cast<BYTE>(entry);
    }
    // Both sends read the same table, which must live until the loop ends. If one throws, the
    // unique_ptr frees the table without the deletion line below.
    for (WORD transferId : {FrontGrayTransferId, BackGrayTransferId}) {
        LONG error = 0;
        if (SendGammaRaw(transferId, table.get(), &error) != 0) {
            throw error;
        }
    }
    DriverLogPrintf("QorDriverCommon(158) : delete [] lpGammaTable 0x%08x",
                    CorrectionLogAddress(table.get()));
    return false;
}
