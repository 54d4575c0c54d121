// A command block: a byte buffer described as an ordered list of named fields. Every SCSI
// command descriptor block, parameter and data block and the sense data are declared this way;
// a builder sets fields by name and hands the bytes on, a reader reads fields by name from what
// the device filled in, and any block can dump itself field by field into the debug print.
//
// A block type derives from SDKCmdC, hands its field declarations to the constructor in order
// and offers one accessor per field, named after it:
//
//     class TestUnitReadyCDB : public SDKCmdC {
//     public:
//         TestUnitReadyCDB() : SDKCmdC("TestUnitReadyCDB", {SDKCmdFieldC::Byte("OpCode"), ...}) {}
//         SDKCmdFieldC& OpCode() { return Field(0); }
//     };
//
// After construction every field holds its default.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "devicecommands/SDKCmdFieldC.h"

class SDKCmdC {
public:
    // Builds the fields, the buffer and the defaults. A bit field with an invalid mask does not
    // stop the block (the field reads 0 and ignores writes): the warning line names the block.
    // Throws -4500 when the buffer cannot be had.
    SDKCmdC(const char* name, std::initializer_list<SDKCmdFieldC> fields);
    virtual ~SDKCmdC() = default;
    SDKCmdC(const SDKCmdC&) = delete;
    SDKCmdC& operator=(const SDKCmdC&) = delete;

    LONG GetSize() const { return size_; }
    const char* GetName() const { return name_; }
    BYTE* GetBuffer() const { return buffer_.get(); }
    // The first field; the list ends with one of kind 0.
    SDKCmdFieldC* GetFields() { return fields_.data(); }
    // The field of that name (case-sensitive), or null.
    SDKCmdFieldC* FindField(const char* name);

    // Writes the block field by field through the debug print, with the given category.
    void Dump(DWORD category) const;

    // The result of the initialisation: 0, or SDKCmdFieldC::InvalidMask when a mask was invalid.
    LONG InitializeResult() const { return initializeResult_; }

protected:
    SDKCmdFieldC& Field(size_t index) { return fields_[index]; }

private:
    LONG Initialize(const char* name);

    LONG size_ = 0;
    std::unique_ptr<BYTE[]> buffer_;
    const char* name_ = "";
    std::vector<SDKCmdFieldC> fields_;
    LONG initializeResult_ = 0;
};
