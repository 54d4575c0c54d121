// The recording low-level driver of the low-level layer's tests (fixtures/RecordingLLD.cpp),
// installed as KLDV3150.dll in a driver folder of the test's machine: a test scripts its answers,
// records and status, and reads the calls it received.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Installation.h"
#include "windows.h"

namespace qorvs_test {

class RecordingLLD {
public:
    // Where the tests install the library.
    static constexpr const char* kPath = "C:\\Program Files\\Varkon\\Tovex\\KLDV3150.dll";

    // Installs the built variant at kPath and loads it, so the test shares the instance the
    // layer under test loads by the same path.
    explicit RecordingLLD(const char* builtPath = QORVSCAN_FIXTURE_LLD) {
        if (!tovex::test::InstallBuilt(builtPath, kPath)) {
            ADD_FAILURE() << "cannot install " << builtPath << " as " << kPath;
            return;
        }
        module_ = LoadLibraryA(kPath);
        EXPECT_NE(module_, nullptr);
        if (module_ == nullptr)
            return;
        Bind(setAnswer_, "FixtureSetAnswer");
        Bind(setRecord_, "FixtureSetRecord");
        Bind(setFailures_, "FixtureSetFailures");
        Bind(setStatus_, "FixtureSetStatus");
        Bind(atStatusRead_, "FixtureAtNextStatusRead");
        Bind(takeCalls_, "FixtureTakeCalls");
        Bind(acceptDevice_, "FixtureAcceptDevice");
        Bind(setPage_, "FixtureSetPage");
        Bind(takeBitmap_, "FixtureTakeBitmap");
    }
    ~RecordingLLD() {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    RecordingLLD(const RecordingLLD&) = delete;
    RecordingLLD& operator=(const RecordingLLD&) = delete;

    bool Loaded() const { return takeCalls_ != nullptr; }
    void Answer(const char* entry, int answer) { setAnswer_(entry, answer); }
    void Record(const char* entry, const std::vector<BYTE>& bytes) {
        setRecord_(entry, bytes.data(), static_cast<int>(bytes.size()));
    }
    void Status(BYTE status) { setStatus_(status); }
    // The next GetScannerStatus runs `hook` once between making its answer and returning it.
    void AtNextStatusRead(void (*hook)(void*), void* context) { atStatusRead_(hook, context); }
    // The next `count` calls of `entry` (-1: every call) answer 0 and leave `status`.
    void Fail(const char* entry, int count, BYTE status) { setFailures_(entry, count, status); }
    // The line reads hand out a page of `lines` lines (line n filled with n, the back side with
    // n + 0x80, modulo 256), 112 with the last; the first `frontLead` duplex reads hold the
    // front line back; read `failAt` (from 1, counted over the pages) fails with `failStatus`.
    // -1 lines: no page.
    void Page(int lines, int frontLead = 0, int failAt = 0, BYTE failStatus = 0) {
        setPage_(lines, frontLead, failAt, failStatus);
    }
    // FindScannerEx accepts only `name` from now on.
    void AcceptDevice(const char* name) { acceptDevice_(name); }
    // The last display record sent (empty when none was).
    std::vector<BYTE> Bitmap() {
        std::vector<BYTE> record(static_cast<std::size_t>(takeBitmap_(nullptr, 0)));
        takeBitmap_(record.data(), static_cast<int>(record.size()));
        return record;
    }
    // The calls since the last look, one a line ("GetADFMode(0,0,0,1)").
    std::string TakeCalls() {
        // Another thread may add calls between the two looks: then the copy is refused and the
        // buffer grows.
        for (;;) {
            std::string calls(static_cast<std::size_t>(takeCalls_(nullptr, 0)) + 256, '\0');
            const int length = takeCalls_(calls.data(), static_cast<int>(calls.size()));
            if (static_cast<std::size_t>(length) < calls.size()) {
                calls.resize(static_cast<std::size_t>(length));
                return calls;
            }
        }
    }

private:
    template <class Proc>
    void Bind(Proc& proc, const char* name) {
        proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        EXPECT_NE(proc, nullptr) << name;
    }

    HMODULE module_ = nullptr;
    void (*setAnswer_)(const char*, int) = nullptr;
    void (*setRecord_)(const char*, const BYTE*, int) = nullptr;
    void (*setStatus_)(BYTE) = nullptr;
    void (*atStatusRead_)(void (*)(void*), void*) = nullptr;
    void (*setFailures_)(const char*, int, BYTE) = nullptr;
    int (*takeCalls_)(char*, int) = nullptr;
    void (*acceptDevice_)(const char*) = nullptr;
    void (*setPage_)(int, int, int, BYTE) = nullptr;
    int (*takeBitmap_)(BYTE*, int) = nullptr;
};

}  // namespace qorvs_test
