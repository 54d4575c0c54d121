// Byte layouts of the interface records.
#include "LLDRecords.h"

#include <algorithm>

#include "base/ByteFields.h"
#include "base/CheckedArithmetic.h"
#include "base/TextCopy.h"

namespace tovex::lld {
namespace {

// A NUL-terminated text in a fixed field: cut to fit, the rest of the field zeroed.
void WriteText(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t fieldSize,
               const std::string& text) {
    const auto field = bytes.subspan(offset, fieldSize);
    // Cleared before the copy, so that nothing the caller had in the field remains behind a
    // shorter text.
    std::fill(field.begin(), field.end(), 0);
    base::CopyText(reinterpret_cast<char*>(field.data()), field.size(), text);
}

std::string ReadText(std::span<const std::uint8_t> bytes, std::size_t offset,
                     std::size_t fieldSize) {
    const auto field = bytes.subspan(offset, fieldSize);
    // Without a NUL the search ends at the field's end: a completely filled field is returned
    // whole and the next field is not touched.
    const auto end = std::find(field.begin(), field.end(), 0);
    return std::string(field.begin(), end);
}

std::int16_t ReadSigned16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::int16_t>(base::ReadLittle16(bytes, offset));
}

// Takes an int because LLDAbility::Write passes doubled values. Only the low 16 bits are stored:
// 40000 becomes 9C40 hexadecimal, which ReadSigned16 returns as -25536.
void WriteSigned16(std::span<std::uint8_t> bytes, std::size_t offset, int value) {
    base::WriteLittle16(bytes, offset, static_cast<std::uint16_t>(value));
}

// Ties a key index to one bit in byte 1 or 2 of the button record.
struct ButtonBit {
    unsigned key;
    std::size_t byte;
    std::uint8_t bit;
};

// Looked up by key, so the order of the entries has no meaning. Keys 1 to 13 appear once each, and
// no two share a bit.
constexpr ButtonBit kButtonBits[] = {
    {1, 1, 0x01},  {9, 1, 0x02},  {8, 1, 0x04}, {7, 1, 0x08},  {6, 1, 0x10},
    {4, 1, 0x20},  {3, 1, 0x40},  {2, 2, 0x01}, {10, 2, 0x02}, {13, 2, 0x04},
    {12, 2, 0x08}, {11, 2, 0x10}, {5, 2, 0x20},
};

}  // namespace

// Takes the values as they stand, without any range check; bytes 12-15 and 19-30 are ignored.
LLDScanParam LLDScanParam::Read(std::span<const std::uint8_t, kSize> bytes) {
    LLDScanParam param;
    param.xResolution = base::ReadLittle16(bytes, 0);
    param.yResolution = base::ReadLittle16(bytes, 2);
    param.left = base::ReadLittle16(bytes, 4);
    param.top = base::ReadLittle16(bytes, 6);
    param.width = base::ReadLittle16(bytes, 8);
    param.length = base::ReadLittle16(bytes, 10);
    param.scanMode = bytes[16];
    param.source = bytes[17];
    param.bitsPerPixel = bytes[18];
    param.useStoredShading = bytes[31];
    param.calibrationFlag = bytes[32];
    param.moreSheets = bytes[33];
    param.scanFlags = bytes[34];
    param.specialFlags = bytes[35];
    return param;
}

// The offsets must stay the same as in Read, because a record written here has to read back with
// equal fields.
void LLDScanParam::Write(std::span<std::uint8_t, kSize> bytes) const {
    base::WriteLittle16(bytes, 0, xResolution);
    base::WriteLittle16(bytes, 2, yResolution);
    base::WriteLittle16(bytes, 4, left);
    base::WriteLittle16(bytes, 6, top);
    base::WriteLittle16(bytes, 8, width);
    base::WriteLittle16(bytes, 10, length);
    bytes[16] = scanMode;
    bytes[17] = source;
    bytes[18] = bitsPerPixel;
    bytes[31] = useStoredShading;
    bytes[32] = calibrationFlag;
    bytes[33] = moreSheets;
    bytes[34] = scanFlags;
    bytes[35] = specialFlags;
}

// The texts fill bytes 0-83 without a gap. Bytes 88-91, 106-108, 112-127 and 138-147 are never
// written and keep the caller's content.
void LLDAbility::Write(std::span<std::uint8_t, kSize> bytes) const {
    WriteText(bytes, 0, 12, vendor);
    WriteText(bytes, 12, 20, controllerModel);
    WriteText(bytes, 32, 8, libraryVersion);
    WriteText(bytes, 40, 12, interfaceName);
    WriteText(bytes, 52, 8, unknown);
    WriteText(bytes, 60, 24, analogFrontEnd);
    WriteSigned16(bytes, 84, flatbedWidth);
    WriteSigned16(bytes, 86, flatbedLength);
    WriteSigned16(bytes, 92, unitDpi);
    WriteSigned16(bytes, 94, highestGreyDpi);
    // Derived from the field before it: a highestGreyDpi of 600 puts 1200 here. Read does not
    // bring the doubled values back.
    WriteSigned16(bytes, 96, 2 * highestGreyDpi);
    WriteSigned16(bytes, 98, highestColourDpi);
    WriteSigned16(bytes, 100, 2 * highestColourDpi);
    // From here to byte 111 the answers are constants that no member supplies.
    WriteSigned16(bytes, 102, 32);
    WriteSigned16(bytes, 104, 4);
    bytes[109] = 1;
    bytes[110] = 1;
    bytes[111] = 1;
    if (feederWidth)
        WriteSigned16(bytes, 128, *feederWidth);
    if (feederLength)
        WriteSigned16(bytes, 130, *feederLength);
    // Both values are written or neither, so the doubled one cannot be left beside an old base
    // value.
    if (transparencyColourDpi) {
        WriteSigned16(bytes, 132, *transparencyColourDpi);
        WriteSigned16(bytes, 134, 2 * *transparencyColourDpi);
    }
    WriteSigned16(bytes, 136, 153);
}

// The three optional fields always hold a value afterwards, even where Write had skipped them.
// Writing the result to another record therefore stores those bytes too.
LLDAbility LLDAbility::Read(std::span<const std::uint8_t, kSize> bytes) {
    LLDAbility ability;
    ability.vendor = ReadText(bytes, 0, 12);
    ability.controllerModel = ReadText(bytes, 12, 20);
    ability.libraryVersion = ReadText(bytes, 32, 8);
    ability.interfaceName = ReadText(bytes, 40, 12);
    ability.unknown = ReadText(bytes, 52, 8);
    ability.analogFrontEnd = ReadText(bytes, 60, 24);
    ability.flatbedWidth = ReadSigned16(bytes, 84);
    ability.flatbedLength = ReadSigned16(bytes, 86);
    ability.unitDpi = ReadSigned16(bytes, 92);
    ability.highestGreyDpi = ReadSigned16(bytes, 94);
    ability.highestColourDpi = ReadSigned16(bytes, 98);
    ability.feederWidth = ReadSigned16(bytes, 128);
    ability.feederLength = ReadSigned16(bytes, 130);
    ability.transparencyColourDpi = ReadSigned16(bytes, 132);
    return ability;
}

// For example 70000 bytes times 70000 lines is 4900000000, above the 32-bit limit of 4294967295,
// and gives nothing.
std::optional<std::uint32_t> LLDDataStatus::TotalBytes() const {
    return base::TryMultiply<std::uint32_t>(bytesPerLine, lines);
}

bool LLDDataStatus::Write(std::span<std::uint8_t, kSize> bytes) const {
    // Worked out before the first write, so that a failure leaves the record untouched.
    const std::optional<std::uint32_t> total = TotalBytes();
    if (!total)
        return false;
    base::WriteLittle32(bytes, 0, bytesPerLine);
    base::WriteLittle32(bytes, 4, lines);
    base::WriteLittle32(bytes, 8, *total);
    return true;
}

// The stored total at offset 8 is not read, since TotalBytes derives it again from the two
// factors.
LLDDataStatus LLDDataStatus::Read(std::span<const std::uint8_t, kSize> bytes) {
    return {base::ReadLittle32(bytes, 0), base::ReadLittle32(bytes, 4)};
}

LLDLampParam LLDLampParam::Read(std::span<const std::uint8_t, kSize> bytes) {
    LLDLampParam param;
    param.lampMode = bytes[3];
    param.value5 = bytes[5];
    param.value8 = bytes[8];
    return param;
}

std::array<std::uint8_t, LLDLampParam::kSize> LLDLampParam::DefaultRecord() {
    std::array<std::uint8_t, kSize> record{};
    // Read does not look at byte 6, so this record read back gives zero in all three fields.
    record[6] = 100;
    return record;
}

// Key 5 gives 80 hexadecimal in byte 0 and 20 in byte 2. An index that is not in the table, such
// as 14, still sets the pending mark but no key bit.
void LLDButtonInfo::Fill(std::span<std::uint8_t, kSize> bytes, unsigned keyIndex) {
    std::fill(bytes.begin(), bytes.end(), 0);
    if (keyIndex == 0)
        return;
    bytes[0] = kPressPending;
    for (const ButtonBit& entry : kButtonBits) {
        if (entry.key == keyIndex)
            bytes[entry.byte] |= entry.bit;
    }
}

LLDBitmapData::DisplayPicture LLDBitmapData::VisiblePart(
    std::span<const std::uint8_t, kSize> bytes) {
    DisplayPicture picture{};
    for (std::size_t row = 0; row < kRows; ++row) {
        // Row 1 starts at 5 + 40 = 45 in the record but at byte 20 of the picture, because the
        // second half of each row is left out.
        const auto source =
            bytes.subspan(kHeaderBytes + row * kRowBytes, protocol::kDisplayRowBytes);
        std::copy(source.begin(), source.end(),
                  picture.begin() + static_cast<std::ptrdiff_t>(row * protocol::kDisplayRowBytes));
    }
    return picture;
}

// The 21 values of two bytes each fill the 42-byte record exactly.
LLDAGData LLDAGData::Read(std::span<const std::uint8_t, kSize> bytes) {
    LLDAGData data;
    for (std::size_t i = 0; i < kValues; ++i)
        data.values[i] = base::ReadLittle16(bytes, 2 * i);
    return data;
}

void LLDAGData::Write(std::span<std::uint8_t, kSize> bytes) const {
    for (std::size_t i = 0; i < kValues; ++i)
        base::WriteLittle16(bytes, 2 * i, values[i]);
}

LLDAGData LLDAGData::FixedAnswer() {
    LLDAGData data;
    // The fill has to come first, or it would overwrite the two special values.
    data.values.fill(4096);
    data.values[1] = 0xFFFF;  // byte offset 2
    data.values[7] = 30310;   // byte offset 14
    return data;
}

// The null test stands first, so a missing record is never dereferenced. One readable byte is
// enough.
bool StartDirectionAccepted(const std::uint8_t* record) {
    return record != nullptr && record[0] == 0;
}

// Looks at byte 1 alone, so the record must have at least two readable bytes; byte 0 has no
// influence.
bool StopDirectionAccepted(const std::uint8_t* record) {
    return record != nullptr && record[1] == 0;
}

}  // namespace tovex::lld
