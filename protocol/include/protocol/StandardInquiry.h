// The scanner's standard INQUIRY data, as the driver's capability table matches it (its mask
// covers bytes 0 and 8-31): device type 6 (scanner), SCSI-2, vendor "VARKON", product "Tovex",
// the texts padded with zero bytes, and the template's revision "1.00". The virtual scanner
// answers bytes 0-31 from here and puts the low-level driver's version in the revision (bytes
// 32-35, "0080" for version 0.0.8.0); the simulated scanner is a USB controller and answers no
// INQUIRY.
#pragma once

#include <array>
#include <cstdint>

namespace tovex::protocol {

inline constexpr std::array<std::uint8_t, 36> kStandardInquiryData = {
    0x06, 0x00, 0x02, 0x02, 0x3B, 0x00, 0x00, 0x01,  // type, qualifiers, version, length 59
    'V',  'A',  'R',  'K',  'O',  'N',  0x00, 0x00,  // vendor
    'T',  'o',  'v',  'e',  'x',  0x00, 0x00, 0x00,  // product
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    '1',  '.',  '0',  '0',                           // revision
};

// The same 36 bytes as 72 hexadecimal digits, the form of the driver's capability table.
inline constexpr const char kStandardInquiryHex[] =
    "060002023B0000015641524B4F4E0000546F7665780000000000000000000000312E3030";
static_assert(sizeof kStandardInquiryHex == 2 * kStandardInquiryData.size() + 1);

}  // namespace tovex::protocol
