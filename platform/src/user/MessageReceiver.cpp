// The receiver's socket and thread, and the datagram both sides agree on: 32 bytes, little
// endian: "TVWM", the window, the message (32 bits each, a format version in between), then
// wParam and lParam (64 bits each).
#include "user/MessageReceiver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "base/ByteFields.h"
#include "user/WindowDirectory.h"
#include "processthreadsapi.h"
#include "winerror.h"
#include "winuser.h"

namespace tovex::platform::user {
namespace {

// Carries a window message to another process of the same user as one fixed-size datagram on a
// Unix socket. Start keeps a single Receiver for this process; its thread waits on the socket and
// on a stop pipe, checks each datagram and calls the delivery function on that same background
// thread. Send needs no receiver of its own: it fills in the same layout and addresses the socket
// named after the target's process id. The current receiver is shared state, replaced and
// destroyed only under ReceiverLock.
constexpr std::uint32_t kMagic = 0x4D575654;  // "TVWM"
constexpr std::uint32_t kVersion = 1;
// Four 32-bit fields at offsets 0, 4, 8 and 12 and two 64-bit fields at 16 and 24: 4 * 4 + 2 * 8 =
// 32.
constexpr size_t kDatagramSize = 32;

using Datagram = std::array<unsigned char, kDatagramSize>;

// Receiver and Send must build the same name, and RemoveStale in the window directory builds it
// too when it clears up after a dead process.
std::string SocketName(DWORD processId) {
    return std::to_string(processId) + ".socket";
}

// A socket address for a file in `folder`. A long folder path does not fit the address, so
// the folder is reached through an open descriptor under /proc instead; `folderHandle`
// keeps it open and is closed by the caller.
bool SocketAddress(const std::filesystem::path& folder, const std::string& name,
                   sockaddr_un& address, int& folderHandle) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    folderHandle = -1;
    std::string path = (folder / name).string();
    // The path needs room for its final null: with the 108 bytes of sun_path on Linux, 107
    // characters still fit and 108 take the detour.
    if (path.size() >= sizeof(address.sun_path)) {
        folderHandle = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderHandle < 0)
            return false;
        // This path names a descriptor of the calling process, so it resolves only while
        // folderHandle stays open, that is until bind or sendto has returned.
        path = "/proc/self/fd/" + std::to_string(folderHandle) + "/" + name;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Owns the socket, the stop pipe and the thread. A descriptor of -1 means not open, which lets
// Stop run after a failed Open and more than once.
class Receiver {
public:
    Receiver(std::filesystem::path folder, MessageReceiver::Delivery deliver)
        : folder_(std::move(folder)), deliver_(deliver) {}
    ~Receiver() { Stop(); }

    const std::filesystem::path& Folder() const { return folder_; }

    // On failure the descriptors opened so far stay in the members, and Stop, run by the
    // destructor, closes them.
    bool Open() {
        socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socket_ < 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0)
            return false;
        // Asks the kernel to attach the sender's credentials; without them FromSameUser rejects
        // every datagram. It is set before bind, when no sender can reach the socket yet.
        const int on = 1;
        ::setsockopt(socket_, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
        sockaddr_un address{};
        int folderHandle = -1;
        if (!SocketAddress(folder_, SocketName(GetCurrentProcessId()), address, folderHandle))
            return false;
        // A socket file left by an earlier process with the same id would make bind fail. Usually
        // there is none, so the error is ignored.
        std::error_code error;
        std::filesystem::remove(folder_ / SocketName(GetCurrentProcessId()), error);
        const int bound =
            ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        if (folderHandle >= 0)
            ::close(folderHandle);
        if (bound != 0)
            return false;
        // Started last, so the thread finds the socket and the pipe ready, and a joinable thread
        // means that bind succeeded.
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    // Wakes the thread through the pipe and joins it before closing anything, so poll never runs
    // on a closed descriptor. It must not be called from the delivery function, which runs on the
    // thread being joined.
    void Stop() {
        if (thread_.joinable()) {
            const char stop = 0;
            [[maybe_unused]] const auto written = ::write(stopPipe_[1], &stop, 1);
            thread_.join();
            std::error_code error;
            std::filesystem::remove(folder_ / SocketName(GetCurrentProcessId()), error);
        }
        for (int* descriptor : {&socket_, &stopPipe_[0], &stopPipe_[1]}) {
            if (*descriptor >= 0)
                ::close(*descriptor);
            *descriptor = -1;
        }
    }

private:
    void Run() {
        for (;;) {
            pollfd waits[2] = {{socket_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // The stop pipe is looked at first, so a steady stream of datagrams cannot hold up
            // Stop.
            if (waits[1].revents != 0)
                return;
            // One datagram per round is enough: poll returns at once while more are queued.
            if (waits[0].revents & POLLIN)
                ReceiveOne();
        }
    }

    void ReceiveOne() {
        Datagram data{};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec part{data.data(), data.size()};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof(control);
        // A longer datagram is cut to the buffer, so its length alone would look right: 40 bytes
        // arrive as 32 with MSG_TRUNC set. A shorter one fails the length test. Whatever fails a
        // check is dropped without an answer to the sender.
        const ssize_t length = ::recvmsg(socket_, &header, MSG_DONTWAIT);
        if (length != static_cast<ssize_t>(kDatagramSize) || (header.msg_flags & MSG_TRUNC) ||
            !FromSameUser(header))
            return;
        if (base::ReadLittle32(data, 0) != kMagic || base::ReadLittle32(data, 4) != kVersion)
            return;
        deliver_(reinterpret_cast<HWND>(static_cast<UINT_PTR>(base::ReadLittle32(data, 8))),
                 base::ReadLittle32(data, 12), static_cast<WPARAM>(base::ReadLittle64(data, 16)),
                 static_cast<LPARAM>(base::ReadLittle64(data, 24)));
    }

    // A datagram without a credentials item counts as foreign. The item is copied out because
    // CMSG_DATA need not be aligned for a ucred.
    static bool FromSameUser(msghdr& header) {
        for (cmsghdr* item = CMSG_FIRSTHDR(&header); item != nullptr;
             item = CMSG_NXTHDR(&header, item)) {
            if (item->cmsg_level == SOL_SOCKET && item->cmsg_type == SCM_CREDENTIALS) {
                ucred credentials{};
                std::memcpy(&credentials, CMSG_DATA(item), sizeof(credentials));
                return credentials.uid == ::getuid();
            }
        }
        return false;
    }

    // The folder the socket was made in; Start compares it with the current one to decide whether
    // this receiver still serves.
    std::filesystem::path folder_;
    MessageReceiver::Delivery deliver_;
    int socket_ = -1;
    // Run polls the read end [0]; Stop writes one byte to the write end [1].
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
};

// The lock and the receiver's holder are never destroyed, so they are still usable when StopAtExit
// runs, whatever the order of static destruction.
std::mutex& ReceiverLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::unique_ptr<Receiver>& CurrentReceiver() {
    static auto* receiver = new std::unique_ptr<Receiver>;
    return *receiver;
}

// At exit the receiver stops and its socket goes, so that senders see at once that this
// process is gone.
void StopAtExit() {
    // The lock is held while the receiver's thread is joined, so a delivery function must not call
    // Start, which takes the same lock.
    std::lock_guard lock(ReceiverLock());
    CurrentReceiver().reset();
}

}  // namespace

bool MessageReceiver::Start(Delivery deliver) {
    static std::once_flag registerExit;
    try {
        const auto folder = WindowDirectory::Folder();
        std::lock_guard lock(ReceiverLock());
        auto& receiver = CurrentReceiver();
        // In an unchanged folder the running receiver stays, with the delivery function it was
        // first given.
        if (receiver && receiver->Folder() == folder)
            return true;
        // The old receiver is stopped before the new one opens. If Open then fails there is no
        // receiver, and the next Start tries again.
        receiver.reset();
        auto fresh = std::make_unique<Receiver>(folder, deliver);
        if (!fresh->Open())
            return false;
        receiver = std::move(fresh);
        std::call_once(registerExit, [] { std::atexit(StopAtExit); });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

DWORD MessageReceiver::Send(DWORD processId, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
    Datagram data{};
    base::WriteLittle32(data, 0, kMagic);
    base::WriteLittle32(data, 4, kVersion);
    // Only the low 32 bits of the handle travel; ReceiveOne widens them again with zeros.
    base::WriteLittle32(data, 8, static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(window)));
    base::WriteLittle32(data, 12, message);
    base::WriteLittle64(data, 16, wParam);
    base::WriteLittle64(data, 24, static_cast<std::uint64_t>(lParam));

    sockaddr_un address{};
    int folderHandle = -1;
    const int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Stands for every failure but a full queue, such as a missing socket file or one that nobody
    // reads.
    DWORD result = ERROR_INVALID_WINDOW_HANDLE;
    try {
        if (sender >= 0 && SocketAddress(WindowDirectory::Folder(), SocketName(processId), address,
                                         folderHandle)) {
            // MSG_DONTWAIT makes a full queue fail with EAGAIN instead of blocking the caller.
            // Success means that the datagram is queued, not that the window has handled it.
            const ssize_t sent =
                ::sendto(sender, data.data(), data.size(), MSG_DONTWAIT,
                         reinterpret_cast<const sockaddr*>(&address), sizeof(address));
            if (sent == static_cast<ssize_t>(data.size()))
                result = ERROR_SUCCESS;
            else if (errno == EAGAIN || errno == EWOULDBLOCK)
                result = ERROR_NOT_ENOUGH_QUOTA;
        }
    } catch (const std::exception&) {
    }
    if (folderHandle >= 0)
        ::close(folderHandle);
    if (sender >= 0)
        ::close(sender);
    return result;
}

}  // namespace tovex::platform::user
