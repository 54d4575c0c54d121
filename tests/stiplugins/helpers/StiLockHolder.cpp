// A second process for the still-image lock tests: creates the named still-image device, locks
// it, says "locked" and holds the lock until its input ends or it is killed.
#include <cstdio>
#include <string>

#include "sti.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    IStillImageW* service = nullptr;
    if (FAILED(StiCreateInstanceW(nullptr, STI_VERSION, &service, nullptr)))
        return 1;
    const std::string name = argv[1];
    std::u16string wide(name.begin(), name.end());
    IStiDevice* device = nullptr;
    if (FAILED(service->CreateDevice(wide.data(), STI_DEVICE_CREATE_BOTH, &device, nullptr))) {
        std::printf("not created\n");
        return 1;
    }
    if (FAILED(device->LockDevice(0))) {
        std::printf("not locked\n");
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    for (int character; (character = std::getchar()) != EOF;) {
    }
    device->UnLockDevice();
    device->Release();
    service->Release();
    return 0;
}
