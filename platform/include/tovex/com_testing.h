// Test hooks for COM: classes served by the test program itself, and the registration an
// installer writes for an in-process server library.
#pragma once

#include <string>

#include "objbase.h"
#include "tovex/export.h"

namespace tovex::platform {

// Until UnregisterTestClass, CoGetClassObject and CoCreateInstance serve `clsid` in this process
// through `getClassObject` (a DllGetClassObject of the test's own), before the registry is
// looked at. Registering the class again replaces the function.
TOVEX_EXPORT void RegisterTestClass(REFCLSID clsid, LPFNGETCLASSOBJECT getClassObject);
TOVEX_EXPORT void UnregisterTestClass(REFCLSID clsid);

// Writes HKEY_CLASSES_ROOT\CLSID\{clsid}\InProcServer32 as an installer does: the default value
// is `libraryPath` (a Windows path), ThreadingModel is "Both". ERROR_SUCCESS or the registry's
// error.
TOVEX_EXPORT LONG RegisterInProcessServer(REFCLSID clsid, const std::string& libraryPath);

}  // namespace tovex::platform
