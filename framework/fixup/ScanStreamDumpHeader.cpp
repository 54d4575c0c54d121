// The dump file header, written field by field in little-endian order.
#include "fixup/ScanStreamDumpHeader.h"

#include <cstring>

#include "base/ByteFields.h"

namespace {

// Builds a TIFF header in memory as a fixed byte image. The constructor lays down the whole
// structure with template values, and the setters later overwrite single values at fixed offsets,
// so the entry order in the constructor and the offset constants must change together. SetTag also
// remembers the bits per sample and samples per pixel, because the photometric value depends on
// them.
constexpr WORD kTypeAscii = 2;
constexpr WORD kTypeShort = 3;
constexpr WORD kTypeLong = 4;
constexpr WORD kTypeRational = 5;

constexpr DWORD kFirstEntry = 10;
constexpr DWORD kEntryBytes = 12;
// Values too large for an entry lie behind the IFD, which ends at 10 + 17 * 12 + 4 = 218. Each
// rational takes 8 bytes, and the text runs from 234 to 288.
constexpr DWORD kXResolutionValue = 218;
constexpr DWORD kYResolutionValue = 226;
constexpr DWORD kSoftwareValue = 234;
constexpr DWORD kSoftwareCount = 55;

// Value offsets of the entries the window's tags change.
constexpr DWORD kWidthValue = 30;
// Each offset is 10 + 12 * index + 8, with the index given to WriteEntry: tag 257 is entry 2, so
// 10 + 24 + 8 = 42.
constexpr DWORD kLengthValue = 42;
constexpr DWORD kBitsValue = 54;
constexpr DWORD kCompressionValue = 66;
constexpr DWORD kPhotometricValue = 78;
constexpr DWORD kSamplesValue = 126;
constexpr DWORD kRowsPerStripValue = 138;
constexpr DWORD kByteCountValue = 150;

constexpr char kSoftware[] = "Tovex scan stream dump";

}  // namespace

ScanStreamDumpHeader::ScanStreamDumpHeader() {
    m_bytes[0] = 'I';
    m_bytes[1] = 'I';
    WriteShort(2, 42);
    WriteLong(4, 8);
    WriteShort(8, 17);
    // TIFF wants the entries in ascending tag order, and their number must match the 17 written
    // above.
    WriteEntry(0, 254, kTypeLong, 1, 0);
    WriteEntry(1, 256, kTypeLong, 1, 1696);
    WriteEntry(2, 257, kTypeLong, 1, 2175);
    WriteEntry(3, 258, kTypeShort, 1, 1);
    WriteEntry(4, 259, kTypeShort, 1, 4);
    WriteEntry(5, 262, kTypeShort, 1, 0);
    WriteEntry(6, 266, kTypeShort, 1, 1);
    WriteEntry(7, 273, kTypeLong, 1, Size);
    WriteEntry(8, 274, kTypeShort, 1, 1);
    WriteEntry(9, 277, kTypeShort, 1, 1);
    WriteEntry(10, 278, kTypeLong, 1, 2175);
    WriteEntry(11, 279, kTypeLong, 1, 15927);
    WriteEntry(12, 282, kTypeRational, 1, kXResolutionValue);
    WriteEntry(13, 283, kTypeRational, 1, kYResolutionValue);
    WriteEntry(14, 293, kTypeShort, 1, 0);
    WriteEntry(15, 296, kTypeShort, 1, 2);
    WriteEntry(16, 305, kTypeAscii, kSoftwareCount, kSoftwareValue);
    // The next IFD's offset stands right behind the entries, at 10 + 17 * 12 = 214; 0 ends the
    // chain.
    WriteLong(214, 0);
    SetResolution(200);
    WriteLong(kXResolutionValue + 4, 1);
    WriteLong(kYResolutionValue + 4, 1);
    // The name, space-padded to 54 characters and ended by a zero.
    std::memset(&m_bytes[kSoftwareValue], ' ', kSoftwareCount - 1);
    // The length leaves out the literal's own zero. A text of more than 54 characters would
    // overrun the field.
    std::memcpy(&m_bytes[kSoftwareValue], kSoftware, sizeof kSoftware - 1);
    m_bytes[kSoftwareValue + kSoftwareCount - 1] = 0;
}

void ScanStreamDumpHeader::WriteShort(DWORD offset, LONG value) {
    tovex::base::WriteLittle16(m_bytes, offset, static_cast<WORD>(value & 0xFFFF));
}

void ScanStreamDumpHeader::WriteLong(DWORD offset, DWORD value) {
    tovex::base::WriteLittle32(m_bytes, offset, value);
}

void ScanStreamDumpHeader::WriteEntry(int index, WORD tag, WORD type, DWORD count, DWORD value) {
    const DWORD entry = kFirstEntry + kEntryBytes * static_cast<DWORD>(index);
    WriteShort(entry, tag);
    WriteShort(entry + 2, type);
    WriteLong(entry + 4, count);
    // A SHORT fills the first two bytes of the four-byte value field; the other two stay 0 from
    // the array's initialisation.
    if (type == kTypeShort) {
        WriteShort(entry + 8, static_cast<LONG>(value));
    } else {
        WriteLong(entry + 8, value);
    }
}

void ScanStreamDumpHeader::SetTag(LONG tag, LONG value) {
    switch (tag) {
        case 256:
            WriteLong(kWidthValue, static_cast<DWORD>(value));
            break;
        case 257:
            WriteLong(kLengthValue, static_cast<DWORD>(value));
            // The whole image is one strip, so its rows follow the length.
            WriteLong(kRowsPerStripValue, static_cast<DWORD>(value));
            break;
        case 258:
            m_bitsPerSample = value;
            WriteShort(kBitsValue, value);
            break;
        case 259:
            WriteShort(kCompressionValue, value);
            break;
        // The test uses the values taken so far, so 258 and 277 have to come before 262 to count.
        // With 8 bits and one sample a 1 is written as 0; at 1 bit it stays 1.
        case 262:
            // Grey data is dumped with the opposite sense of what its tag says.
            WriteShort(kPhotometricValue,
                       m_bitsPerSample > 1 && m_samplesPerPixel == 1 ? 1 - value : value);
            break;
        case 277:
            m_samplesPerPixel = value;
            WriteShort(kSamplesValue, value);
            break;
        default:
            break;
    }
}

void ScanStreamDumpHeader::SetResolution(LONG numerator) {
    WriteLong(kXResolutionValue, static_cast<DWORD>(numerator));
    WriteLong(kYResolutionValue, static_cast<DWORD>(numerator));
}

void ScanStreamDumpHeader::SetByteCount(DWORD bytes) {
    WriteLong(kByteCountValue, bytes);
}
