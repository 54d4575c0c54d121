// One named field of a command block: a byte, a big-endian 16-, 24- or 32-bit number, a run of
// bits inside a byte, or a run of raw bytes. The field knows where its bytes lie in its block's
// buffer, so code reads and writes commands by field name instead of by offset.
#pragma once

#include <windows.h>

class SDKCmdFieldC {
public:
    // Field kinds; 0 ends a block's list.
    enum Kind : LONG {
        EndOfFields = 0,
        ByteField = 1,
        WordField = 2,
        TripleField = 3,
        DwordField = 4,
        BitFieldByte = 5,  // holds the bit fields declared right after it
        BitsField = 6,     // bits of the byte before it; no byte of its own
        RawField = 7,
        RawFieldAlternative = 8,  // handled exactly like RawField
    };

    // The declarations of a block.
    static SDKCmdFieldC Byte(const char* name, DWORD defaultValue = 0);
    static SDKCmdFieldC Word(const char* name, DWORD defaultValue = 0);
    static SDKCmdFieldC Triple(const char* name, DWORD defaultValue = 0);
    static SDKCmdFieldC Dword(const char* name, DWORD defaultValue = 0);
    static SDKCmdFieldC BitField();
    static SDKCmdFieldC Bits(const char* name, BYTE mask, DWORD defaultValue = 0);
    // `defaultBytes` (size bytes) or null for zeros.
    static SDKCmdFieldC Raw(const char* name, LONG size, const BYTE* defaultBytes = nullptr);
    static SDKCmdFieldC End();

    // The position of a mask's lowest set bit when its set bits are one unbroken run, else
    // InvalidMask (also for 0).
    static constexpr BYTE InvalidMask = 99;
    static BYTE ShiftOf(BYTE mask);

    BYTE GetByte() const;
    SDKCmdFieldC& SetByte(DWORD value);
    DWORD GetWord() const;
    SDKCmdFieldC& SetWord(DWORD value);
    DWORD GetTriple() const;
    SDKCmdFieldC& SetTriple(DWORD value);
    DWORD GetDword() const;
    SDKCmdFieldC& SetDword(DWORD value);
    DWORD GetBits() const;
    SDKCmdFieldC& SetBits(DWORD value);
    SDKCmdFieldC& SetDefault();
    // A raw field's bytes.
    BYTE* GetData() const { return data_; }

    Kind GetKind() const { return kind_; }
    LONG GetSize() const { return size_; }
    BYTE GetMask() const { return mask_; }
    const char* GetName() const { return name_; }

private:
    friend class SDKCmdC;

    SDKCmdFieldC(Kind kind, LONG size, BYTE mask, const char* name, DWORD defaultValue,
                 const BYTE* defaultBytes);

    BYTE* data_ = nullptr;
    Kind kind_;
    LONG size_;
    BYTE mask_;
    const char* name_;
    DWORD default_;
    const BYTE* defaultBytes_;
};
