// The process's dialog library. Tovex.pxn holds this file whole, so the library is loaded when
// the driver library is; tests build their own bindings after their machine is set up.
#include "object/libraries/QorDlgLibrary.h"

namespace {

QorDlgLibrary processDialogLibrary;

}  // namespace

QorDlgLibrary& ProcessQorDlgLibrary() {
    return processDialogLibrary;
}
