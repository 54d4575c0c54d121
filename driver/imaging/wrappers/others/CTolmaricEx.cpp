// The table binarisation wrapper.
#include "imaging/wrappers/others/CTolmaricEx.h"

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"

// Binarises an image block through a single library call that takes both buffer descriptions by
// value. All four block entry points lead to Binarise, which checks the images, logs the buffers
// when logging is on, makes the call and marks the destination's polarity. Nothing passes from one
// block to the next apart from the brightness, which has to be set beforehand or stays 0.
CTolmaricEx::CTolmaricEx() : QorCFilter("Tolmaric_Ex.dll") {
    LogLifeCycle("constructor");
    m_pfnTableBinaEx = Bind<TableBinaExFunction>("Table_Bina_Ex");
}

CTolmaricEx::~CTolmaricEx() {
    LogLifeCycle("destructor");
}

LONG CTolmaricEx::Binarise(CImageInfo& destination, CImageInfo& source) {
    // The two safety checks come first, so the pointers and the line length are read only from
    // images that passed. Source lines must fill whole 4-byte words: 212 bytes per line pass, 210
    // throw.
    if (!IsImageSafeForLibrary(destination) || !IsImageSafeForLibrary(source) ||
        source.GetPtr() == nullptr || destination.GetPtr() == nullptr || source.Sync() % 4 != 0) {
        throw PIX_ERR_PARAM;
    }
    const TolmaricSource from{source.GetPtr(), source.Sync(),  source.Height(), 0, 0,
                              source.Width(),  source.Height()};
    const TolmaricDestination to{destination.GetPtr(), destination.GetSize(), destination.Sync()};
    if (GetWriteLog() != 0) {
        // What the library will read and write, stated rather than probed.
        const auto readBytes = tovex::base::TryMultiply<LONGLONG>(from.sync, from.height);
        WriteDriverLog("CTolmaricEx parameters:");
        DriverLogPrintf("Source address=0x%08x",
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(from.address)));
        DriverLogPrintf("  width=%d  sync=%d  length=%d", static_cast<int>(from.width),
                        static_cast<int>(from.sync), static_cast<int>(from.height));
        // A product that overflows shows as -1; 400 bytes by 3300 lines shows as 1320000.
        DriverLogPrintf("  bytes read=%lld  buffer size=%d",
                        static_cast<long long>(readBytes.value_or(-1)),
                        static_cast<int>(source.GetSize()));
        DriverLogPrintf("Destination address=0x%08x",
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(to.address)));
        DriverLogPrintf("  sync=%d  size=%d", static_cast<int>(to.sync), static_cast<int>(to.size));
        DriverLogPrintf("Brightness=%d", static_cast<int>(m_lBrightness));
    }
    const LONG result = m_pfnTableBinaEx(from, to, m_lBrightness);
    DriverLogPrintf("CTolmaricEx return %d", static_cast<int>(result));
    // Only 1 changes the polarity; every result, 1 included, goes back to the caller as it came.
    if (result == 1) {
        destination.SetPositive(false);
        WriteDriverLog("CTolmaricEx Reverse() complete.");
    }
    return result;
}

LONG CTolmaricEx::IpStart(CImageInfo& destination, CImageInfo& source) {
    return Binarise(destination, source);
}
LONG CTolmaricEx::IpCont(CImageInfo& destination, CImageInfo& source) {
    return Binarise(destination, source);
}
LONG CTolmaricEx::IpFinish(CImageInfo& destination, CImageInfo& source) {
    return Binarise(destination, source);
}
LONG CTolmaricEx::IpFunc(CImageInfo& destination, CImageInfo& source) {
    return Binarise(destination, source);
}
