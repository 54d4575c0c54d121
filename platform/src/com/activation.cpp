// COM initialisation and in-process activation: a class identifier leads through the registry
// (or a test's own class) to a server library's class factory.
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "com/GuidText.h"
#include "com/ServerLibraries.h"
#include "tovex/com_testing.h"
#include "winreg.h"
#include "system/ExportBoundary.h"

namespace {

// COM on this thread: how many initialisations are open and with which model.
struct ThreadApartment {
    // CoUninitialize has to be called once for each success, S_FALSE included, to bring this back
    // to 0.
    unsigned openInitialisations = 0;
    // Means something only while openInitialisations is above 0; the first CoInitializeEx
    // overwrites it.
    DWORD model = COINIT_MULTITHREADED;
};
thread_local ThreadApartment threadApartment;

// Threads with COM initialised, for the process's last CoUninitialize.
std::atomic<unsigned> initialisedThreads{0};

// Orders by raw bytes, which is not the order of the printed text but is consistent, and that is
// enough for map lookups.
struct GuidOrder {
    bool operator()(const GUID& first, const GUID& second) const {
        return std::memcmp(&first, &second, sizeof(GUID)) < 0;
    }
};
std::mutex testClassesLock;
// Guarded by testClassesLock. CoGetClassObject looks here before the registry, so an entry here
// hides a registered server of the same class.
std::map<GUID, LPFNGETCLASSOBJECT, GuidOrder> testClasses;

// Copies the function pointer out under the lock, so the caller runs the entry with the lock
// released and that entry may itself register or activate classes.
LPFNGETCLASSOBJECT TestClassEntry(REFCLSID clsid) {
    std::lock_guard lock(testClassesLock);
    auto found = testClasses.find(clsid);
    return found == testClasses.end() ? nullptr : found->second;
}

// Both the reader and RegisterInProcessServer build the key here, so the two must agree on the
// GuidText form.
std::string InProcessServerKey(REFCLSID clsid) {
    return "CLSID\\" + tovex::platform::GuidText(clsid) + "\\InProcServer32";
}

// The server library's Windows path, as the class's registration names it.
HRESULT RegisteredServerPath(REFCLSID clsid, std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, InProcessServerKey(clsid).c_str(), 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    char value[MAX_PATH + 1] = {};
    DWORD type = 0;
    // One byte less than the zeroed buffer, so the path stays terminated even if the stored value
    // has no terminator. A value that does not fit fails the query and counts as not registered.
    DWORD size = MAX_PATH;
    LSTATUS status =
        RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    // An expandable string (REG_EXPAND_SZ) is refused as well, since nothing here expands
    // variables.
    if (status != ERROR_SUCCESS || type != REG_SZ || value[0] == 0)
        return REGDB_E_CLASSNOTREG;
    path = value;
    return S_OK;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    constexpr DWORD kKnownFlags =
        COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
    if (pvReserved != nullptr || (dwCoInit & ~kKnownFlags) != 0)
        return E_INVALIDARG;
    // The multithreaded model is the absence of this bit. The other two flags are accepted but
    // dropped, so they never cause a mode conflict.
    const DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
    ThreadApartment& apartment = threadApartment;
    if (apartment.openInitialisations > 0) {
        // A refused call leaves the count alone, so it must not be paired with a CoUninitialize.
        if (apartment.model != model)
            return RPC_E_CHANGED_MODE;
        ++apartment.openInitialisations;
        return S_FALSE;
    }
    apartment.openInitialisations = 1;
    apartment.model = model;
    // Counts threads, not calls: nested initialisations have returned above.
    initialisedThreads.fetch_add(1);
    return S_OK;
}

HRESULT CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    ThreadApartment& apartment = threadApartment;
    // A surplus call is ignored; decrementing an unsigned 0 would wrap round and leave the thread
    // looking initialised.
    if (apartment.openInitialisations == 0)
        return;
    if (--apartment.openInitialisations > 0)
        return;
    // fetch_sub gives the value before the subtraction, so 1 means this was the last initialised
    // thread. With two threads, the first to leave sees 2 and unloads nothing.
    if (initialisedThreads.fetch_sub(1) == 1)
        tovex::platform::FreeUnusedServerLibraries();
}

// The same sweep as after the last CoUninitialize, but at any time and without requiring COM to be
// initialised on this thread.
void CoFreeUnusedLibraries() {
    tovex::platform::FreeUnusedServerLibraries();
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                         LPVOID* ppv) try {
    if (ppv == nullptr)
        return E_INVALIDARG;
    *ppv = nullptr;
    // Checked per thread: an initialisation on another thread does not count.
    if (threadApartment.openInitialisations == 0)
        return CO_E_NOTINITIALIZED;
    if (pvReserved != nullptr)
        return E_INVALIDARG;
    // Other contexts may be set too, but only the in-process one can be served.
    if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    // A test class skips both the registry and the install folder check in ServerClassObjectEntry.
    LPFNGETCLASSOBJECT getClassObject = TestClassEntry(rclsid);
    if (getClassObject == nullptr) {
        std::string library;
        HRESULT result = RegisteredServerPath(rclsid, library);
        if (FAILED(result))
            return result;
        result = tovex::platform::ServerClassObjectEntry(library, &getClassObject);
        if (FAILED(result))
            return result;
    }
    // Caught here so that `*ppv` is cleared too: a server may have stored a pointer before it
    // threw.
    try {
        return getClassObject(rclsid, riid, ppv);
    } catch (...) {
        *ppv = nullptr;
        return E_UNEXPECTED;
    }
}
TOVEX_HRESULT_AT_BOUNDARY()

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv) try {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT result = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                      reinterpret_cast<LPVOID*>(&factory));
    if (FAILED(result))
        return result;
    // Guards against a server that reports success without giving a factory.
    if (factory == nullptr)
        return E_UNEXPECTED;
    try {
        result = factory->CreateInstance(pUnkOuter, riid, ppv);
    } catch (...) {
        *ppv = nullptr;
        result = E_UNEXPECTED;
    }
    // Reached on success, failure and exception alike, so the factory reference is given back
    // once. The created object has its own reference, which goes to the caller.
    factory->Release();
    return result;
}
TOVEX_HRESULT_AT_BOUNDARY()

namespace tovex::platform {

void RegisterTestClass(REFCLSID clsid, LPFNGETCLASSOBJECT getClassObject) {
    std::lock_guard lock(testClassesLock);
    // Registering a class again replaces its earlier entry.
    testClasses[clsid] = getClassObject;
}

void UnregisterTestClass(REFCLSID clsid) {
    std::lock_guard lock(testClassesLock);
    testClasses.erase(clsid);
}

// The path is stored unchecked; one outside the install folders is refused only at activation. If
// a value cannot be written, the key stays behind and the first error is returned.
LONG RegisterInProcessServer(REFCLSID clsid, const std::string& libraryPath) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(HKEY_CLASSES_ROOT, InProcessServerKey(clsid).c_str(), 0, nullptr,
                                  0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    // The unnamed default value is the one RegisteredServerPath reads. The size includes the
    // terminator, as REG_SZ data should.
    status =
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(libraryPath.c_str()),
                       static_cast<DWORD>(libraryPath.size() + 1));
    static const char kBoth[] = "Both";
    if (status == ERROR_SUCCESS)
        status = RegSetValueExA(key, "ThreadingModel", 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(kBoth), sizeof kBoth);
    RegCloseKey(key);
    return status;
}

}  // namespace tovex::platform
