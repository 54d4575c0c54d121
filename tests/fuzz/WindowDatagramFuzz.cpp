// Fuzz target: the datagrams another process sends to post a message to one of this process's
// windows, as a faulty peer of the same user may send them. The input is cut into datagrams of
// up to 32 bytes; in one that starts with eight zero bytes they become the right magic and
// version, and a zero window becomes the target's own window, so that most reach delivery. A
// last, well-formed datagram marks the end: the window must receive it, and every message
// before it is dispatched to a window procedure that leaves the window alive.
#include <windows.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzMachine.h"
#include "tovex/root.h"

namespace {

constexpr UINT kEndMark = WM_USER + 0x2A2A;
constexpr std::size_t kDatagramSize = 32;

HWND window = nullptr;
bool endSeen = false;

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kEndMark:
            endSeen = true;
            return 0;
        case WM_CLOSE:
        case WM_DESTROY:
        case WM_QUIT:
            return 0;  // the window stays for the next input
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void PutLittle(std::uint8_t* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i, value >>= 8)
        at[i] = static_cast<std::uint8_t>(value);
}

void Send(int sender, const sockaddr_un& address, const std::uint8_t* data, std::size_t size) {
    sendto(sender, data, size, 0, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovex::fuzz::Machine();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.lpszClassName = "FuzzDatagramTarget";
    if (RegisterClassA(&windowClass) == 0)
        std::abort();
    window = CreateWindowExA(0, "FuzzDatagramTarget", "Fuzz datagram target", WS_OVERLAPPEDWINDOW,
                             0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = (tovex::platform::RuntimeFolder() / "windows" /
                              (std::to_string(GetCurrentProcessId()) + ".socket"))
                                 .string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        std::abort();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sender < 0)
        std::abort();

    const auto ownWindow = static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(window));
    for (std::size_t at = 0; at < size; at += kDatagramSize) {
        std::uint8_t datagram[kDatagramSize];
        const std::size_t length = std::min(kDatagramSize, size - at);
        std::memcpy(datagram, data + at, length);
        if (length == kDatagramSize &&
            std::all_of(datagram, datagram + 8, [](std::uint8_t byte) { return byte == 0; })) {
            PutLittle(datagram, 0x4D575654, 4);  // "TVWM"
            PutLittle(datagram + 4, 1, 4);
            if (std::all_of(datagram + 8, datagram + 12, [](std::uint8_t b) { return b == 0; }))
                PutLittle(datagram + 8, ownWindow, 4);
        }
        Send(sender, address, datagram, length);
    }
    std::uint8_t end[kDatagramSize] = {};
    PutLittle(end, 0x4D575654, 4);
    PutLittle(end + 4, 1, 4);
    PutLittle(end + 8, ownWindow, 4);
    PutLittle(end + 12, kEndMark, 4);
    Send(sender, address, end, sizeof end);
    close(sender);

    // Delivery is asynchronous: the end mark comes after everything sent before it. A receiver
    // that lost it hangs here, which libFuzzer's -timeout reports.
    endSeen = false;
    MSG message;
    while (!endSeen) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == -1)
            std::abort();
        if (got == 0)
            continue;  // a WM_QUIT a peer posted
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (!IsWindow(window))
        std::abort();
    return 0;
}
