// The INQUIRY command and its data as the transports' own walk tests send and read them. The
// two transports declare the same layouts under reserved names of their own.
#pragma once

#include "devicecommands/SDKCmdC.h"

class InquiryCDB : public SDKCmdC {
public:
    InquiryCDB(const char* firstReserved, const char* secondReserved)
        : SDKCmdC("InquiryCDB",
                  {SDKCmdFieldC::Byte("ucOpCode", 0x12), SDKCmdFieldC::Byte("ucEVPD"),
                   SDKCmdFieldC::Byte("ucPageCode"), SDKCmdFieldC::Raw(firstReserved, 1),
                   SDKCmdFieldC::Byte("ucAllocationLength", 36),
                   SDKCmdFieldC::Raw(secondReserved, 1)}) {}
    SDKCmdFieldC& ucOpCode() { return Field(0); }
    SDKCmdFieldC& ucAllocationLength() { return Field(4); }
};

class InquiryData : public SDKCmdC {
public:
    static constexpr LONG Size = 111;

    // The five reserved names in declaration order.
    InquiryData(const char* reserved1, const char* reserved2, const char* reserved3)
        : SDKCmdC("InquiryData",
                  {SDKCmdFieldC::Byte("ucDeviceType"), SDKCmdFieldC::Raw(reserved1, 1),
                   SDKCmdFieldC::Byte("ucVersion"), SDKCmdFieldC::Byte("ucDataFormat"),
                   SDKCmdFieldC::Byte("ucExtraLength"), SDKCmdFieldC::Raw(reserved2, 2),
                   SDKCmdFieldC::Byte("ucMisc"), SDKCmdFieldC::Raw("szVendorId", 8),
                   SDKCmdFieldC::Raw("szProductId", 16), SDKCmdFieldC::Raw("szProductRevision", 4),
                   SDKCmdFieldC::Raw(reserved3, 75)}) {}
};
