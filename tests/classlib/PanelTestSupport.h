// What the panel binding tests share: a driver whose state each test sets and whose calls it
// records, a setting (tag) of any type, a panel whose model-layer operations record what they
// were asked, and a machine with the panel library stand-in installed in the shared folder.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "MakerInstallation.h"
#include "panel/PanelDriver.h"
#include "panel/PanelTag.h"
#include "panel/QorPanelC.h"
#include "QorPanelTesting.h"

// Answers come from the public fields, and calls with something to check are appended to the
// public vectors. Nothing here is locked, unlike in RecordingPanel, so a test whose panel calls
// the driver from another thread must order its own access to these fields.
class FakePanelDriver : public PanelDriver {
public:
    LONG GetModelNumber() override { return modelNumber; }
    bool IsScannerOpened() override { return scannerOpened; }
    DWORD GetCapabilityFlags() override { return capabilityFlags; }
    bool IsSimulatedDevice() override { return simulated; }
    LONG GetImageType() override { return imageType; }
    // A key the test has not put in properties gives false and leaves *value as it was.
    bool GetModelProperty(LONG key, LONG* value) override {
        auto found = properties.find(key);
        if (found == properties.end()) {
            return false;
        }
        *value = found->second;
        return true;
    }
    // Also drops a pending cancel, so a test that wants a scan cancelled must set cancelRequested
    // after this call, not before.
    void ClearScanRequests() override {
        ++clearedRequests;
        cancelRequested = false;
    }
    bool IsScanCancelOrStopRequested() override { return cancelRequested; }
    void RefreshControls(BOOL flag) override { refreshes.push_back(flag); }
    void TagSaveFile(LPCSTR section, LPCSTR file) override {
        // Thrown as a LONG, so only a handler for that type catches it. It comes before the
        // recording: a failed save leaves no entry in saved.
        if (saveError != 0) {
            throw saveError;
        }
        saved.emplace_back(section, file);
    }
    void TagRestoreFile(LPCSTR section, LPCSTR file) override {
        restored.emplace_back(section, file);
    }
    std::string GetDriverKeyName() override { return "Tovex-Desk 300"; }
    std::string GetModuleBaseName() override { return "Tovex"; }
    // A size of 0 is refused because not even the terminator would fit. A longer text is cut and
    // still counts as found: "Scan" into 3 bytes gives "Sc" and true.
    bool GetString(LONG stringId, LPSTR text, DWORD size) override {
        auto found = strings.find(stringId);
        if (found == strings.end() || size == 0) {
            return false;
        }
        lstrcpynA(text, found->second.c_str(), static_cast<int>(size));
        return true;
    }
    WORD GetCurrentLanguage() override { return language; }
    // A text without an entry comes back unchanged, whereas the wide form below reports false and
    // leaves its output alone.
    std::string TranslateText(LPCSTR text) override {
        auto found = translations.find(text);
        return found == translations.end() ? std::string(text) : found->second;
    }
    bool TranslateWideText(LPCWSTR text, std::basic_string<WCHAR>* translation) override {
        auto found = wideTranslations.find(text);
        if (found == wideTranslations.end()) {
            return false;
        }
        *translation = found->second;
        return true;
    }
    void LocalizeWindow(HWND window) override { localized.push_back(window); }
    void ShowAbout(HWND owner) override { aboutOwners.push_back(owner); }
    LONG PollScannerPanel(QorPanelC* panel, HWND window) override {
        polls.emplace_back(panel, window);
        return pollResult;
    }
    // The text is kept as the bare LPARAM and nothing it may point to is copied, so compare the
    // number rather than reading through it later.
    LONG ButtonCaption(QorPanelC* panel, HWND, WPARAM itemId, LPARAM text) override {
        captions.emplace_back(panel, std::make_pair(itemId, text));
        return 0;
    }
    void DeviceChange(QorPanelC* panel, WPARAM event, LPARAM) override {
        deviceChanges.emplace_back(panel, event);
    }

    LONG modelNumber = 7;
    bool scannerOpened = true;
    DWORD capabilityFlags = 0;
    bool simulated = false;
    LONG imageType = 1;
    // Empty until the test fills it, as are the string and translation maps below, so by default
    // each lookup takes its "not found" path.
    std::map<LONG, LONG> properties;
    bool cancelRequested = false;
    int clearedRequests = 0;
    LONG saveError = 0;
    WORD language = 0x0409;
    LONG pollResult = 0;
    std::map<LONG, std::string> strings;
    std::map<std::string, std::string> translations;
    std::map<std::u16string, std::u16string> wideTranslations;

    std::vector<BOOL> refreshes;
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::pair<std::string, std::string>> restored;
    std::vector<HWND> localized;
    std::vector<HWND> aboutOwners;
    std::vector<std::pair<QorPanelC*, HWND>> polls;
    std::vector<std::pair<QorPanelC*, std::pair<WPARAM, LPARAM>>> captions;
    std::vector<std::pair<QorPanelC*, WPARAM>> deviceChanges;
};

struct FakeChoice {
    std::string text;
    LONG value = 0;
};

// A setting whose answers are plain fields. The constructor takes the type, name and value; the
// rest starts as available, without texts or choices, and with a range of 0 to 255.
class FakePanelTag : public PanelTag {
public:
    FakePanelTag(LONG tagType, std::string tagName, LONG currentValue)
        : type(tagType), name(std::move(tagName)), value(currentValue) {}

    LONG GetType() override { return type; }
    std::string GetName() override { return name; }
    bool IsAvailable() override { return available; }
    LONG GetCurrentValue() override { return value; }
    std::string GetCurrentText() override { return text; }
    std::string GetValueText() override { return valueText; }
    LONG GetChoiceCount() override { return static_cast<LONG>(choices.size()); }
    // An index at or past the end gives an empty text, and GetChoiceValue gives 0: with two
    // choices, index 2 is already past the end.
    std::string GetChoiceText(LONG index) override {
        return index < GetChoiceCount() ? choices[static_cast<size_t>(index)].text : "";
    }
    LONG GetChoiceValue(LONG index) override {
        return index < GetChoiceCount() ? choices[static_cast<size_t>(index)].value : 0;
    }
    // The range is set on its own and is not worked out from choices, so a test that needs the two
    // to agree must set both.
    void GetChoiceRange(LONG* minimum, LONG* maximum) override {
        *minimum = rangeMinimum;
        *maximum = rangeMaximum;
    }

    LONG type;
    std::string name;
    LONG value;
    bool available = true;
    std::string text;
    std::string valueText;
    std::vector<FakeChoice> choices;
    LONG rangeMinimum = 0;
    LONG rangeMaximum = 255;
};

// A panel whose model-layer operations record their calls (from any thread).
class RecordingPanel : public QorPanelC {
public:
    using QorPanelC::QorPanelC;
    // Called here because the vectors and m_lock still exist and virtual calls still reach the
    // overrides of this class. By the time the base destructor runs, both are gone.
    ~RecordingPanel() override { LockNotificationMessage(); }

    LONG SendSettings(DWORD tagId, DWORD itemFlags) override {
        std::lock_guard lock(m_lock);
        sentSettings.emplace_back(tagId, itemFlags);
        return 0;
    }
    LONG ReceiveSettings(const PanelItemBlock* block) override {
        std::lock_guard lock(m_lock);
        // An error is thrown before anything is recorded, and the guard frees the lock on the way
        // out. Otherwise the three vectors grow together, so one index means the same call in
        // each.
        if (receiveError != 0) {
            throw receiveError;
        }
        received.push_back(block != nullptr ? *block : PanelItemBlock{});
        // The copied block holds only the text pointer, so the characters are saved separately
        // while the caller's text is still there. A missing block or text is recorded as "".
        receivedTexts.push_back(block != nullptr && block->lpText != nullptr ? block->lpText : "");
        // Sampled during the call, since the state afterwards would not show what the panel
        // reported while receiving.
        receivingDuringReceive.push_back(IsReceivingSettings());
        return receiveResult;
    }
    void PutSettingToNextPage() override {
        std::lock_guard lock(m_lock);
        ++nextPageCount;
    }
    // The code is recorded even when the answer is false, so a refused callback appears in
    // beforeCodes too.
    bool BeforeCallback(HWND, UINT code, WPARAM, LPARAM) override {
        std::lock_guard lock(m_lock);
        beforeCodes.push_back(code);
        return allowCallbacks;
    }
    void AfterCallback(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override {
        std::lock_guard lock(m_lock);
        afterCalls.push_back({window, code, wParam, lParam});
    }
    // Only answers; unlike a load, a save leaves no record in this class.
    LONG OnSaveSettings() override { return saveResult; }
    LONG OnLoadSettings(WPARAM wParam) override {
        std::lock_guard lock(m_lock);
        loads.push_back(wParam);
        return loadResult;
    }
    LONG ShowHelp(HWND window, WPARAM wParam) override {
        std::lock_guard lock(m_lock);
        helps.emplace_back(window, wParam);
        return helpResult;
    }
    LONG AttachSliderIcons(HWND window) override {
        std::lock_guard lock(m_lock);
        sliderWindows.push_back(window);
        return 0;
    }

    struct AfterCall {
        HWND window;
        UINT code;
        WPARAM wParam;
        LPARAM lParam;
    };

    // The overrides read these answers under m_lock, which a test cannot take. Set them before
    // other threads call the panel, and read the records once those calls are over.
    bool allowCallbacks = true;
    LONG receiveResult = 0;
    LONG receiveError = 0;
    LONG saveResult = 0;
    LONG loadResult = 0;
    LONG helpResult = 0;
    std::vector<std::pair<DWORD, DWORD>> sentSettings;
    std::vector<PanelItemBlock> received;
    std::vector<std::string> receivedTexts;
    std::vector<bool> receivingDuringReceive;
    int nextPageCount = 0;
    std::vector<UINT> beforeCodes;
    std::vector<AfterCall> afterCalls;
    std::vector<WPARAM> loads;
    std::vector<std::pair<HWND, WPARAM>> helps;
    std::vector<HWND> sliderWindows;

private:
    // Not recursive: an override that holds it must not call another one that locks, or the thread
    // would block on itself.
    std::mutex m_lock;
};

// A machine with the panel library stand-in in the shared folder. The test keeps its own
// reference to the installed copy, so that the copy's test side outlives the panels.
class PanelMachine : public MakerMachine {
protected:
    // Runs after the test body, whose local panels have ended by then, so this reference is let go
    // after theirs. It stays null when the test installed no library.
    void TearDown() override {
        if (pinned_ != nullptr) {
            FreeLibrary(pinned_);
        }
        MakerMachine::TearDown();
    }

    // Installs a build of the panel library as qorpanel.dll; its test side.
    QorPanelTesting* InstallPanelLibrary(const std::string& builtName = "qorpanel.dll") {
        // Whatever build is chosen, it is installed under the one name qorpanel.dll, so a test can
        // swap in another build. pinned_ has room for one reference, so install once per test.
        const std::string path = InstallShared(builtName, "qorpanel.dll");
        pinned_ = LoadLibraryA(path.c_str());
        return QorPanelTesting::Of(pinned_);
    }

    // The requests of one code, in order.
    static std::vector<RecordedNotice> NoticesOf(QorPanelTesting* testing, UINT code) {
        // The notices are copied, so the result is a snapshot: call again to see requests made
        // later.
        std::vector<RecordedNotice> picked;
        for (const auto& notice : testing->Record().notices) {
            if (notice.code == code) {
                picked.push_back(notice);
            }
        }
        return picked;
    }

    // A member of the fixture, so it outlives the panels a test body creates as locals.
    FakePanelDriver driver_;
    HMODULE pinned_ = nullptr;
};
