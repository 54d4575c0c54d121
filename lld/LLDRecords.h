// The records that cross the low-level driver's exports, with their exact byte layouts.
// Callers hand the library raw memory; every field is read and written here one by one,
// little-endian, so the layout never depends on how the compiler arranges a struct.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/ControllerProtocol.h"

namespace tovex::lld {

// Scan set-up (SetScanParameter, GetScanParameter and the engine's own calibration set-ups).
struct LLDScanParam {
    static constexpr std::size_t kSize = 36;
    static constexpr std::size_t kLengthOffset = 10;
    static constexpr std::size_t kFlagsOffset = 34;
    // A length of this value means "up to the end of the sheet".
    static constexpr std::uint16_t kLengthToEndOfSheet = 60000;
    static constexpr std::uint8_t kAutoPowerOffSupportedBit = 0x01;  // byte 34, reported
    static constexpr std::uint8_t kRawModeBit = 0x80;                // byte 35

    std::uint16_t xResolution = 0;
    std::uint16_t yResolution = 0;
    std::uint16_t left = 0;    // units of 1/UnitDpi inch
    std::uint16_t top = 0;     // units
    std::uint16_t width = 0;   // units
    std::uint16_t length = 0;  // units
    std::uint8_t scanMode = 0;
    std::uint8_t source = 0;
    std::uint8_t bitsPerPixel = 0;
    std::uint8_t useStoredShading = 0;
    std::uint8_t calibrationFlag = 0;
    std::uint8_t moreSheets = 0;
    std::uint8_t scanFlags = 0;
    std::uint8_t specialFlags = 0;

    bool RawMode() const { return (specialFlags & kRawModeBit) != 0; }

    static LLDScanParam Read(std::span<const std::uint8_t, kSize> bytes);
    // Writes the fields the library reads; bytes 12-15 and 19-30 keep what they held.
    void Write(std::span<std::uint8_t, kSize> bytes) const;
};

// What the scanner can do (GetScannerAbilityEx). Fields the library does not write keep what
// the caller put there; the optional ones are written only when the profile has their unit.
struct LLDAbility {
    static constexpr std::size_t kSize = 148;

    std::string vendor = "VARKON";
    std::string controllerModel = "RM-71386K";
    std::string libraryVersion;  // "%d.%d.%d.%d"
    std::string interfaceName;   // "USB2.0" at high speed, else "USB1.1"
    std::string unknown = "UNKNOWN";
    std::string analogFrontEnd = "UPD8894CY";
    std::int16_t flatbedWidth = 0;
    std::int16_t flatbedLength = 0;
    std::int16_t unitDpi = 0;
    std::int16_t highestGreyDpi = 0;
    std::int16_t highestColourDpi = 0;
    std::optional<std::int16_t> feederWidth;
    std::optional<std::int16_t> feederLength;
    std::optional<std::int16_t> transparencyColourDpi;

    void Write(std::span<std::uint8_t, kSize> bytes) const;
    // Reads every field as if it had been written.
    static LLDAbility Read(std::span<const std::uint8_t, kSize> bytes);
};

// The size of the scan set by the last SetScanParameter (GetDataStatus).
struct LLDDataStatus {
    static constexpr std::size_t kSize = 12;
    std::uint32_t bytesPerLine = 0;
    std::uint32_t lines = 0;

    // Bytes per line times lines; nothing when the product does not fit the record's 32 bits.
    std::optional<std::uint32_t> TotalBytes() const;
    // False, and nothing written, when the total does not fit.
    [[nodiscard]] bool Write(std::span<std::uint8_t, kSize> bytes) const;
    static LLDDataStatus Read(std::span<const std::uint8_t, kSize> bytes);
};

// Feeder state (GetADFMode): bytes 0 and 1 are answers, byte 3 the caller's request.
struct LLDAdfParam {
    static constexpr std::size_t kSize = 4;
    static constexpr std::uint8_t ADF_NO_DOCUMENT = 1;
    static constexpr std::uint8_t ADF_DOCUMENT_PRESENT = 2;
    static constexpr std::size_t kDocumentSetOffset = 0;
    static constexpr std::size_t kDocumentStatusOffset = 1;
    static constexpr std::size_t kRequestOffset = 3;

    static std::uint8_t Request(std::span<const std::uint8_t, kSize> bytes) {
        return bytes[kRequestOffset];
    }
};

// Lamp and path (GetTPUMode, SetTPUMode).
struct LLDLampParam {
    static constexpr std::size_t kSize = 14;
    static constexpr std::size_t kSecondPathOffset = 0;  // written by GetTPUMode
    std::uint8_t lampMode = 0;                           // +3: 4 flatbed, 3 or 0 feeder
    std::uint8_t value5 = 0;                             // +5, kept by the engine
    std::uint8_t value8 = 0;                             // +8, kept by the engine

    static LLDLampParam Read(std::span<const std::uint8_t, kSize> bytes);
    // The engine's own record: 100 at +6, everything else zero.
    static std::array<std::uint8_t, kSize> DefaultRecord();
};

// A key press taken by ReadPushButton.
struct LLDButtonInfo {
    static constexpr std::size_t kSize = 16;
    static constexpr std::uint8_t kPressPending = 0x80;

    // Zeroes the record, then marks `keyIndex` (0 = nothing pending).
    static void Fill(std::span<std::uint8_t, kSize> bytes, unsigned keyIndex);
};

// A display picture (SetBitmapData): a five-byte header, then 32 rows of 40 bytes of which the
// display shows the first 20 (160 dots).
struct LLDBitmapData {
    static constexpr std::size_t kSize = 1285;
    static constexpr std::size_t kHeaderBytes = 5;
    static constexpr std::size_t kRowBytes = 40;
    static constexpr std::size_t kRows = 32;

    using DisplayPicture = std::array<std::uint8_t, protocol::kDisplayPictureBytes>;
    // The part of the picture that reaches the display, top row first.
    static DisplayPicture VisiblePart(std::span<const std::uint8_t, kSize> bytes);
};

// Gain and offset values of the analog front end (SetAGData, GetAGData).
struct LLDAGData {
    static constexpr std::size_t kSize = 42;
    static constexpr std::size_t kValues = 21;
    std::array<std::uint16_t, kValues> values{};

    static LLDAGData Read(std::span<const std::uint8_t, kSize> bytes);
    void Write(std::span<std::uint8_t, kSize> bytes) const;
    // What GetAGData answers, whatever was stored.
    static LLDAGData FixedAnswer();
};

// GetSensorStatus: a bit is set when its condition holds.
namespace sensor_byte {
inline constexpr std::uint8_t kNoSheetAtSensorB = 0x02;
inline constexpr std::uint8_t kDocumentSet = 0x04;
inline constexpr std::uint8_t kSecondPathOpen = 0x08;
inline constexpr std::uint8_t kNoSheetAtSensorA = 0x10;
inline constexpr std::uint8_t kCarriageAtHome = 0x20;
}  // namespace sensor_byte

// Calibration status byte (GetCalibrationStatus).
inline constexpr std::uint8_t kCalibrated = 0;
inline constexpr std::uint8_t kCalibrationNeeded = 2;

// Direction record of StartScanEx (byte 0 must be 0) and StopScanEx (byte 1 must be 0).
// A missing record is refused like a wrong one.
bool StartDirectionAccepted(const std::uint8_t* record);
bool StopDirectionAccepted(const std::uint8_t* record);

}  // namespace tovex::lld
