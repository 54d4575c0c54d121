// The host program's own module in the ISIS chain: the driver hands it each window's image tags
// (width, length, bits, samples, photometric, compression, resolution) through the next-module
// link, and the program reads them here to know the format of the page whose data it reads.
#pragma once

#include <windows.h>

#include "IsisHandleBlock.h"
#include "PageWriter.h"

class ModuleLinkReceiver {
public:
    // The link to give the driver with PIX_DRV_SETNEXT; valid while this object lives.
    IsisModuleLink Link();
    // Forgets the previous page's tags: every page starts from the defaults of ScannedPage.
    void BeginPage() { m_Page = ScannedPage{}; }
    // The format the tags of the current page described, without data.
    const ScannedPage& Format() const { return m_Page; }
    // How many data blocks the driver passed on (the program reads the bytes itself).
    int DataBlocks() const { return m_lDataBlocks; }

    static LONG Receive(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2);

private:
    LONG OnMessage(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    void SetLong(WORD tag, LONG value);

    ScannedPage m_Page;
    int m_lDataBlocks = 0;
};
