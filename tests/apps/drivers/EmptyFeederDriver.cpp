// An ISIS driver library whose feeder is always empty, for tests of what the host program does
// when a batch finds no paper: it opens and starts, and every start page answers "no page". The
// test driver in Tovex.pxn always holds sheets when a program opens it, so it cannot show this.
#include "IsisDefinitions.h"
#include "IsisErrorCodes.h"
#include "IsisHandleBlock.h"
#include "ZirAdar.h"

namespace {

// The one instance's handle: the address the application passes back.
int instance = 0;

}  // namespace

LONG ZirAdar(PIXHANDLE, DWORD message, LONG_PTR, LONG_PTR parameter2) noexcept {
    switch (message) {
        case PIX_DRV_NDRIVER: {
            auto* opener = reinterpret_cast<IsisModuleLink*>(parameter2);
            if (opener == nullptr) {
                return PIX_ERR_PARAM;
            }
            opener->moduleHandle = &instance;
            return 0;
        }
        case PIX_DRV_SPAGE:
            return PIX_ERR_NOPAGE;
        case PIX_DRV_GET_STRING:
            return PIX_ERR_PARAM;
        default:
            // Tag messages: the driver has no tags; everything else succeeds.
            return message >= 0x300 && message < 0x500 ? PIX_ERR_NOTAG : 0;
    }
}
