// The plug-in point of devices: what a FileObject does unless it says otherwise, and the
// openers registered for device names.
#include "tovex/devices.h"

#include <mutex>
#include <utility>
#include <vector>

#include "text/AnsiCodePage.h"
#include "files/DeviceOpeners.h"
#include "winerror.h"

namespace tovex::platform {
namespace {

// Supplies the default behaviour of FileObject and keeps a process-wide list of device openers by
// lower-case name prefix. Registering and unregistering change the list under its lock;
// DeviceOpeners::Open lowers the requested name the same way, copies the best opener and calls it
// once the lock is released. An opener may therefore change the list itself, and one already
// copied can still run after it was unregistered.
struct RegisteredOpener {
    std::string prefix;  // lower case
    DeviceOpener opener;
};

struct OpenerList {
    std::mutex lock;
    std::vector<RegisteredOpener> openers;
};

OpenerList& Openers() {
    static auto* list = new OpenerList;
    return *list;
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(AnsiCodePage::LowerCaseByte(static_cast<unsigned char>(c)));
    return lower;
}

// A copy of the opener that claims `name`, so that it runs without the list locked.
DeviceOpener FindOpener(const std::string& name) {
    OpenerList& list = Openers();
    std::lock_guard lock(list.lock);
    const RegisteredOpener* best = nullptr;
    for (const RegisteredOpener& entry : list.openers) {
        // The longest prefix wins: with "com" and "com1" registered, "com10" goes to "com1".
        // `best` points into the vector and is valid only while the lock is held.
        if (name.starts_with(entry.prefix) &&
            (best == nullptr || entry.prefix.size() > best->prefix.size()))
            best = &entry;
    }
    return best != nullptr ? best->opener : DeviceOpener();
}

}  // namespace

FileObject::~FileObject() = default;

void FileObject::DeviceControl(const std::shared_ptr<IoRequest>& request, DWORD /*controlCode*/,
                               std::span<const BYTE> /*input*/) {
    // Finished at once, so that nobody waits for a control code the object does not handle.
    request->Complete(ERROR_INVALID_FUNCTION, 0);
}

void FileObject::Cancel(IoRequest& /*request*/) {}

DWORD FileObject::Flush() {
    return ERROR_SUCCESS;
}

void FileObject::Close() {}

void RegisterDeviceOpener(std::string prefix, DeviceOpener opener) {
    prefix = LowerCase(prefix);
    OpenerList& list = Openers();
    std::lock_guard lock(list.lock);
    for (RegisteredOpener& entry : list.openers) {
        // Replacing the opener keeps prefixes unique, so two entries matching one name always
        // differ in length.
        if (entry.prefix == prefix) {
            entry.opener = std::move(opener);
            return;
        }
    }
    list.openers.push_back(RegisteredOpener{std::move(prefix), std::move(opener)});
}

void UnregisterDeviceOpener(std::string_view prefix) {
    const std::string lower = LowerCase(prefix);
    OpenerList& list = Openers();
    std::lock_guard lock(list.lock);
    std::erase_if(list.openers,
                  [&](const RegisteredOpener& entry) { return entry.prefix == lower; });
}

std::shared_ptr<FileObject> DeviceOpeners::Open(const DeviceOpenRequest& request, DWORD& error) {
    error = ERROR_SUCCESS;
    const DeviceOpener opener = FindOpener(LowerCase(request.name));
    std::shared_ptr<FileObject> object;
    if (opener)
        object = opener(request, error);
    // Covers both a name no opener claims and an opener that returns nothing without giving an
    // error; an error it did set is kept.
    if (!object && error == ERROR_SUCCESS)
        error = ERROR_FILE_NOT_FOUND;
    return object;
}

}  // namespace tovex::platform
