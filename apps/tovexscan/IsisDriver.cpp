// Loading the driver library and talking to it through ZirAdar.
#include "IsisDriver.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "IsisHandleBlock.h"
#include "IsisRuntimeOrdinals.h"
#include "tovex/SystemErrorText.h"
#ifndef _WIN32
#include "tovex/paths.h"
#endif

namespace {

// The application's text buffer for the driver's texts (PIX_DRV_GET_STRING writes at most 256).
constexpr DWORD TextBufferSize = 512;
constexpr const char* RuntimeModuleName = "Wrex1.dll";
// The scanner's answer to a command it does not serve (a READ type, an object-position function
// or a scan-mode page), which the driver passes on unchanged; no ISIS table has a text for it.
constexpr LONG UnservedCommandCode = -1;

// Gives the name that later serves as the settings section: "C:\drv\Abc.1.pxn" becomes "Abc", cut
// at the first dot, not the last. The colon counts as a separator, so "C:Abc.pxn" gives "Abc" as
// well.
std::string BaseNameOf(const std::string& path) {
    const size_t separator = path.find_last_of("\\/:");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    return name.substr(0, name.find('.'));
}

// The run-time module's text of an ISIS code, for failures without an open instance.
std::string RuntimeErrorText(LONG code) {
    // When the module is already loaded, this only raises its reference count, and the FreeLibrary
    // below takes that one reference back.
    HMODULE runtime = LoadLibraryA(RuntimeModuleName);
    if (runtime == nullptr) {
        return {};
    }
    // The function is exported by ordinal, hence MAKEINTRESOURCEA. The step through void (*)() is
    // the generic function pointer that compilers take without a warning about mismatched types.
    auto errorText = reinterpret_cast<IsisErrorTextFunction>(reinterpret_cast<void (*)()>(
        GetProcAddress(runtime, MAKEINTRESOURCEA(IsisRuntimeOrdinal::ErrorText))));
    // Zero-filled and offered one byte short, so the text ends in a null even if the module fills
    // all it was given.
    char text[TextBufferSize] = {};
    const LONG found =
        errorText != nullptr ? errorText(0, nullptr, code, text, sizeof text - 1) : -1;
    FreeLibrary(runtime);
    return found >= 0 ? text : "";
}

// The system's text of `error`, with its "%1" filled with the library's name.
std::string LoadFailureText(DWORD error, const std::string& libraryName) {
    return tovex::base::SystemErrorText(error, libraryName);
}

}  // namespace

std::string LoadableLibraryName(const std::string& libraryName) {
#ifdef _WIN32
    return libraryName;
#else
    // Drive letters are told apart from relative paths here: "C:/x/y.pxn" has a drive and stays as
    // it is, while "build/bin/x.pxn" is made absolute and then turned into its Windows form.
    const bool hasDrive = libraryName.size() >= 2 && libraryName[1] == ':' &&
                          std::isalpha(static_cast<unsigned char>(libraryName[0]));
    if (hasDrive || libraryName.find('/') == std::string::npos) {
        return libraryName;
    }
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(libraryName, error);
    return error ? libraryName : tovex::platform::WindowsPath(full.lexically_normal());
#endif
}

LONG IsisErrorCode(LONG result) {
    return result >= 0 ? 0 : IsisCodeOf(result);
}

IsisDriver::IsisDriver(const std::string& libraryName) : m_BaseName(BaseNameOf(libraryName)) {
    m_hLibrary = LoadLibraryA(LoadableLibraryName(libraryName).c_str());
    if (m_hLibrary == nullptr) {
        // Read at once, before the string work below can make system calls that change it.
        const DWORD error = GetLastError();
        throw DriverError("cannot load the driver library " + libraryName + ": " +
                          LoadFailureText(error, libraryName) + " (Windows error " +
                          std::to_string(error) + ")");
    }
    m_pZirAdar = reinterpret_cast<PIXMSGFUNC>(
        reinterpret_cast<void (*)()>(GetProcAddress(m_hLibrary, "ZirAdar")));
    if (m_pZirAdar == nullptr) {
        // A constructor that throws gets no destructor call, so the library has to be freed here.
        FreeLibrary(m_hLibrary);
        throw DriverError(libraryName + " is not an ISIS driver: it has no ZirAdar");
    }
}

IsisDriver::~IsisDriver() {
    if (m_hInstance != nullptr) {
        // The instance is closed before the library is freed, because ZirAdar is code inside that
        // library.
        m_pZirAdar(m_hInstance, PIX_DRV_EDRIVER, 0, 0);
    }
    FreeLibrary(m_hLibrary);
}

void IsisDriver::Open() {
    IsisModuleLink opener = {};
    const LONG result =
        m_pZirAdar(nullptr, PIX_DRV_NDRIVER, 0, reinterpret_cast<LONG_PTR>(&opener));
    // A result that claims success without a handle counts as a failure too. m_hInstance is still
    // null here, so ErrorText asks the run-time module, and the destructor has no instance to
    // close.
    if (result < 0 || opener.moduleHandle == nullptr) {
        throw DriverError("cannot open the driver: " + ErrorText(result));
    }
    m_hInstance = opener.moduleHandle;
}

void IsisDriver::Start() {
    // Needs Open first: Send passes m_hInstance on as it is, also when it is null.
    Require(Send(PIX_DRV_SDRIVER, 0, 0), "cannot start the driver");
}

LONG IsisDriver::Send(WORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    return m_pZirAdar(m_hInstance, message, parameter1, parameter2);
}

void IsisDriver::Require(LONG result, const std::string& action) {
    if (result < 0) {
        throw DriverError(action + ": " + ErrorText(result));
    }
}

std::string IsisDriver::ErrorText(LONG result) {
    const LONG code = IsisErrorCode(result);
    std::string text;
    if (m_hInstance != nullptr) {
        char buffer[TextBufferSize] = {};
        // The driver gets the whole result, not the code cut out of it. A negative answer leaves
        // the text empty, and the next source below is tried.
        if (m_pZirAdar(m_hInstance, PIX_DRV_GET_STRING, result,
                       reinterpret_cast<LONG_PTR>(buffer)) >= 0) {
            text = buffer;
        }
    }
    if (text.empty() && code == UnservedCommandCode) {
        text = "the scanner does not support this command";
    }
    if (text.empty()) {
        text = RuntimeErrorText(code);
    }
    if (text.empty()) {
        text = "ISIS error";
    }
    return text + " (" + std::to_string(code) + ")";
}
