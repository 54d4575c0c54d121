// An ISIS driver library that opens and starts, and answers every start page with one code, for
// tests of what the host program does with it. Built twice: EmptyFeeder.pxn answers "no page" (a
// batch that finds no paper), UnservedCommand.pxn answers -1 (a command the scanner does not
// serve, which a driver passes on unchanged). The test driver in Tovex.pxn always holds sheets
// when a program opens it, and the maker's driver needs a scanner that refuses a command, so
// neither can show these.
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
            return TOVEX_START_PAGE_ANSWER;
        case PIX_DRV_GET_STRING:
            return PIX_ERR_PARAM;
        default:
            // Tag messages: the driver has no tags; everything else succeeds.
            return message >= 0x300 && message < 0x500 ? PIX_ERR_NOTAG : 0;
    }
}
