// The other program in cross-process tests: it shares the test's machine (root and runtime
// folders come through the environment) and does one thing to it.
//
//   lld_test_helper hold-mutex NAME                 take the mutex, print "ready", then wait to
//                                                   be killed
//   lld_test_helper hold-semaphore                  take "EppSema", print "ready", then wait
//   lld_test_helper write-register PORT REG VALUE   open \\.\usbscanPORT and write a register
//   lld_test_helper expect-register PORT REG VALUE  exit 0 when the register reads VALUE
//
// Exit status: 0 done, 1 the check failed, 2 the device or object could not be reached.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LLDRegisters.h"
#include "LLDUsbRegisters.h"
#include "UsbScanPort.h"
#include "windows.h"

namespace {

void ReportReady() {
    std::puts("ready");
    std::fflush(stdout);
}

[[noreturn]] void WaitToBeKilled() {
    for (;;)
        pause();
}

int HoldMutex(const char* name) {
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    if (mutex == nullptr || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0)
        return 2;
    ReportReady();
    WaitToBeKilled();
}

int HoldSemaphore() {
    const HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, "EppSema");
    if (semaphore == nullptr || WaitForSingleObject(semaphore, INFINITE) != WAIT_OBJECT_0)
        return 2;
    ReportReady();
    WaitToBeKilled();
}

int Register(bool write, const char* port, const char* reg, const char* value) {
    const std::string path = std::string("\\\\.\\usbscan") + port;
    tovex::lld::UsbScanPort transport;
    if (!transport.Open(path.c_str()))
        return 2;
    tovex::lld::LLDUsbRegisters usb(transport);
    tovex::lld::LLDRegisters registers(usb);
    const auto number = static_cast<std::uint8_t>(std::strtoul(reg, nullptr, 0));
    const auto wanted = static_cast<std::uint8_t>(std::strtoul(value, nullptr, 0));
    if (write)
        return registers.SetAndWrite(number, wanted) ? 0 : 2;
    std::uint8_t found = 0;
    if (!registers.Read(number, &found))
        return 2;
    return found == wanted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "hold-mutex" && argc == 3)
        return HoldMutex(argv[2]);
    if (command == "hold-semaphore" && argc == 2)
        return HoldSemaphore();
    if ((command == "write-register" || command == "expect-register") && argc == 5)
        return Register(command == "write-register", argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: see the top of TestHelperProgram.cpp\n");
    return 2;
}
