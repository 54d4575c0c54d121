// The control socket's server and client.
#include "ControlSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "tovex/root.h"

namespace tovex::sim {

namespace {

// A peer that connects and says nothing is given up after this long (real time: the server's
// guard against a stuck peer, not a wait of any test).
constexpr int kPeerPatienceMs = 2000;

// The length test uses >= because the terminating zero must fit too: sun_path holds 108 bytes on
// Linux, so a path of 107 characters is accepted and one of 108 is refused rather than cut short,
// which would name another file.
bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Reads up to a newline, at most `limit` bytes before it; false when the peer ends, goes
// silent for `patienceMs` or says too much.
bool ReadLine(int fd, std::string& line, std::size_t limit, int patienceMs) {
    line.clear();
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        // The patience starts anew for each wait, so it bounds a silence and not the whole line.
        if (poll(&watched, 1, patienceMs) <= 0)
            return false;
        char bytes[256];
        const ssize_t count = read(fd, bytes, sizeof bytes);
        if (count <= 0)
            return false;
        line.append(bytes, static_cast<std::size_t>(count));
        // The whole of `line` is searched, since a line may arrive in several pieces. What follows
        // the newline is dropped, as a connection carries one line.
        const std::size_t end = line.find('\n');
        if (end != std::string::npos) {
            line.resize(end);
            return true;
        }
        if (line.size() > limit)
            return false;
    }
}

// A send may take only part of the text, so `done` marks where the next one goes on. MSG_NOSIGNAL
// turns a peer that has gone into an ordinary error; without it SIGPIPE would by default end the
// process.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// SendControlLine checks the letter and the space and cuts both off with substr(2). The text must
// hold no newline of its own, because ReadLine stops at the first one.
std::string WireAnswer(const ControlAnswer& answer) {
    return (answer.accepted ? "A " : "R ") + answer.text + "\n";
}

// Owns the listening socket, its file and the thread that serves it. Connections are answered one
// after another on that thread, so this server never runs the handler twice at once; later peers
// wait in the listen queue.
class SocketServer final : public ControlSocket {
public:
    SocketServer(int listenFd, std::filesystem::path path, Handler handler)
        : listenFd_(listenFd),
          stopFd_(eventfd(0, EFD_CLOEXEC)),
          path_(std::move(path)),
          handler_(std::move(handler)) {
        // Started in the body, when the members that Serve reads are built.
        thread_ = std::thread([this] { Serve(); });
    }

    // The order matters: the write to stopFd_ wakes the poll, the join waits for an answer in
    // progress, and only then are the descriptors closed, so the thread cannot poll a closed or
    // reused number. What the handler refers to must live until the join is over, and the handler
    // must not destroy the server, since a thread cannot join itself.
    ~SocketServer() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof(one));
        thread_.join();
        close(listenFd_);
        close(stopFd_);
        // A destructor must not throw, so a failed removal is put here and dropped.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

private:
    void Serve() {
        for (;;) {
            pollfd watched[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            // After an interrupted poll both revents are still zero from the initialiser, so the
            // round falls through to the next poll.
            if (poll(watched, 2, -1) < 0 && errno != EINTR)
                return;
            // Looked at before the listening socket, so that a stop wins over connections still
            // waiting.
            if (watched[1].revents != 0)
                return;
            if ((watched[0].revents & POLLIN) == 0)
                continue;
            const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            Answer(fd);
            close(fd);
        }
    }

    void Answer(int fd) {
        ucred peer{};
        socklen_t size = sizeof(peer);
        // The kernel supplies the peer's user, so nothing the peer sends can change it. The test
        // comes before any byte is read and admits only an equal user id: root is refused too when
        // the device runs as another user.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
            WriteAll(fd, WireAnswer({false,
                                     "refused: the control socket serves its own user "
                                     "only"}));
            return;
        }
        std::string line;
        // On failure `line` keeps what had arrived, and the refusal names that part.
        if (!ReadLine(fd, line, kLongestControlLine + 1, kPeerPatienceMs)) {
            WriteAll(fd,
                     WireAnswer({false, RefusalText(line, "no line within " +
                                                              std::to_string(kLongestControlLine) +
                                                              " characters")}));
            return;
        }
        ControlAnswer answer;
        // An exception leaving the thread's function would end the whole program, so a handler's
        // failure becomes a refusal for this peer alone.
        try {
            answer = handler_(line);
        } catch (const std::exception& error) {
            answer = {false, RefusalText(line, error.what())};
        }
        WriteAll(fd, WireAnswer(answer));
    }

    const int listenFd_;
    const int stopFd_;
    const std::filesystem::path path_;
    const Handler handler_;
    std::thread thread_;
};

}  // namespace

// Server and client both take the path from here, so they meet at the same file: port 3 gives
// usbscan3.control.
std::filesystem::path ControlSocketPath(unsigned port) {
    return platform::RuntimeFolder() / ("usbscan" + std::to_string(port) + ".control");
}

ControlSocket::~ControlSocket() = default;

std::unique_ptr<ControlSocket> ControlSocket::Start(unsigned port, Handler handler,
                                                    std::string& error) {
    const std::filesystem::path path = ControlSocketPath(port);
    sockaddr_un address;
    if (!FillAddress(path, address)) {
        error = path.string() + ": the name is too long for a socket";
        return nullptr;
    }
    // The device's own socket is served by this program already, so a control socket of the
    // same port is one left behind by a program that died.
    unlink(address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return nullptr;
    }
    // bind creates the file, chmod leaves it to its owner, and listen comes last: until then a
    // connect fails, so no peer gets in under the wider mode.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(address.sun_path, 0700) != 0 || listen(fd, 16) != 0) {
        // The message is built before close and unlink, which may change errno.
        error = path.string() + ": " + std::strerror(errno);
        close(fd);
        unlink(address.sun_path);
        return nullptr;
    }
    // From here the server owns `fd` and removes the file when destroyed.
    return std::make_unique<SocketServer>(fd, path, std::move(handler));
}

std::optional<ControlAnswer> SendControlLine(unsigned port, std::string_view line,
                                             std::string& error, int patienceMs) {
    const std::filesystem::path path = ControlSocketPath(port);
    sockaddr_un address;
    if (!FillAddress(path, address)) {
        error = path.string() + ": the name is too long for a socket";
        return std::nullopt;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::string answer;
    // Each step runs only if the one before succeeded, and the size test guards the two index
    // reads. The answer may take 4 * 200 + 256 = 1056 bytes, because a refusal can write each
    // unprintable byte of the line as four characters.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        error = "no ScannerDevice serves usbscan" + std::to_string(port) + " (" + path.string() +
                ": " + std::strerror(errno) + ")";
    } else if (!WriteAll(fd, std::string(line) + "\n") ||
               !ReadLine(fd, answer, 4 * kLongestControlLine + 256, patienceMs) ||
               answer.size() < 2 || (answer[0] != 'A' && answer[0] != 'R') || answer[1] != ' ') {
        error = "the ScannerDevice on usbscan" + std::to_string(port) + " gave no answer";
    } else {
        // This path returns before the shared close below, so it closes the socket itself.
        close(fd);
        return ControlAnswer{answer[0] == 'A', answer.substr(2)};
    }
    close(fd);
    return std::nullopt;
}

}  // namespace tovex::sim
