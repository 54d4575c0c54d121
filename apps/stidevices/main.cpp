// stidevices: lists the still-image devices the still-image service sees now, each with its
// description, internal name and the port name its device object answers (escape 0x8003).
//
//     stidevices
//
// Exit codes: 0 listed (also when there is none), 1 the service failed or the machine is not
// installed, 2 a bad command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "InstallManifest.h"
#include "tovex/root.h"

#include "memoryapi.h"
#include "sti.h"

namespace {

// Lists devices in one pass: main turns away arguments, checks that the install manifest exists,
// and only then creates the service object and asks it for the device list. The list arrives as
// one buffer, which stays allocated while each entry is printed. For each entry a device object is
// created, asked for its port name and released again before the next. A device that fails gets
// its error code printed in place of the port name and the listing goes on, while a failure of the
// service itself ends the run with 1.
constexpr DWORD GetPortNameEscape = 0x8003;

const char* const Usage =
    "usage: stidevices\n"
    "\n"
    "Lists the still-image devices the machine (TOVEX_ROOT) sees now: each device's\n"
    "description, internal name and the port name its device object answers. The\n"
    "connection \"STI - NNNN\" of tovexscan is the device whose internal name ends in NNNN.\n"
    "The machine must be installed first (tovexinstall).\n"
    "\n"
    "exit codes: 0 listed (also when there is none), 1 the still-image service failed or the\n"
    "machine is not installed, 2 usage\n";

// Keeps ASCII and turns each unit from 0x80 up into one '?', so 0x00E9 prints as '?'. A null
// pointer gives an empty string, so an entry without a description still prints.
std::string Narrow(const WCHAR* text) {
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text)
        narrow.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return narrow;
}

// The port name the device object answers, or why there is none.
std::string AnsweredPortName(IStillImageW& service, STI_DEVICE_INFORMATIONW& entry) {
    IStiDevice* device = nullptr;
    HRESULT result = service.CreateDevice(entry.szDeviceInternalName, STI_DEVICE_CREATE_STATUS,
                                          &device, nullptr);
    if (FAILED(result)) {
        char text[64];
        std::snprintf(text, sizeof text, "(not created: 0x%08X)", static_cast<unsigned>(result));
        return text;
    }
    // The buffer starts zeroed and the call is told of 63 of its 64 bytes, so the last byte stays
    // zero and the text ends even if the device fills all it was offered.
    char port[64] = {};
    DWORD returned = 0;
    result = device->Escape(GetPortNameEscape, nullptr, 0, port, sizeof port - 1, &returned);
    // Released before the result is looked at, so the failure return below does not leak the
    // device.
    device->Release();
    if (FAILED(result)) {
        char text[64];
        std::snprintf(text, sizeof text, "(no port name: 0x%08X)", static_cast<unsigned>(result));
        return text;
    }
    return port;
}

}  // namespace

int main(int argumentCount, char** argumentValues) {
    if (argumentCount > 1) {
        const std::string argument = argumentValues[1];
        if (argumentCount == 2 && (argument == "-h" || argument == "--help")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        std::fprintf(stderr, "stidevices: takes no arguments, not \"%s\" (stidevices --help)\n",
                     argument.c_str());
        return 2;
    }
    try {
        std::error_code error;
        // With the error_code overload a failed lookup yields false instead of throwing, so an
        // unreadable location is also reported as not installed.
        if (!std::filesystem::exists(tovex::installer::InstallManifest::Location(), error)) {
            std::fprintf(stderr,
                         "stidevices: the machine in %s is not installed: run tovexinstall "
                         "first\n",
                         tovex::platform::RootFolder().c_str());
            return 1;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "stidevices: %s\n", failure.what());
        return 1;
    }
    IStillImageW* service = nullptr;
    if (FAILED(StiCreateInstanceW(nullptr, STI_VERSION, &service, nullptr))) {
        std::fprintf(stderr, "stidevices: the still-image service is not available\n");
        return 1;
    }
    DWORD count = 0;
    void* buffer = nullptr;
    const HRESULT listed = service->GetDeviceList(0, 0, &count, &buffer);
    if (FAILED(listed)) {
        std::fprintf(stderr, "stidevices: no device list (0x%08X)\n",
                     static_cast<unsigned>(listed));
        service->Release();
        return 1;
    }
    auto* entries = static_cast<STI_DEVICE_INFORMATIONW*>(buffer);
    for (DWORD index = 0; index < count; ++index) {
        std::printf("%s\n  internal name: %s\n  port name:     %s\n",
                    Narrow(entries[index].pszDeviceDescription).c_str(),
                    Narrow(entries[index].szDeviceInternalName).c_str(),
                    AnsweredPortName(*service, entries[index]).c_str());
    }
    if (count == 0)
        std::printf("no still-image device\n");
    // Freed only after the loop, since the entries and the description text they point to are read
    // from it until then.
    if (buffer != nullptr)
        LocalFree(buffer);
    service->Release();
    return 0;
}
