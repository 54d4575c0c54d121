// Test support: the recording members and their driver.
#include "RecordingMembers.h"

RecordingDriver::RecordingDriver(std::vector<SDKCapabilityPair> pairs, LONG frontWindows,
                                 LONG backWindows, bool indexed)
    : TestMakerDriver(std::move(pairs), frontWindows, backWindows) {
    // The members start out indexed, so the flag is handed on here, before the driver is opened.
    // With false, GetIndexTags reports no index tag.
    perWindowLong.windowIndexed = indexed;
    perWindowRational.windowIndexed = indexed;
    perWindowAscii.windowIndexed = indexed;
    plainLong.windowIndexed = indexed;
}

// Only the recorded windows go; a failure set through failAt and failure stays armed.
void RecordingDriver::ClearRecords() {
    perWindowLong.windows.clear();
    perWindowRational.windows.clear();
    perWindowAscii.windows.clear();
    plainLong.windows.clear();
}

LONG RecordingDriver::LongAt(SDKTagBaseC& tag, LONG window) {
    const LONG current = Window.GetLong(0);
    SelectWindow(window);
    const LONG value = tag.UserGetLong(0);
    SelectWindow(current);
    return value;
}

// The records are cleared last, because stores made during the open and start would otherwise
// count as the test's own. The base fixture's `driver` stays null here, so SelectPreference cannot
// serve this driver.
RecordingDriver& RecordingDriverTest::StartRecording(LONG frontWindows, LONG backWindows,
                                                     bool indexed) {
    recording = std::make_unique<RecordingDriver>(TestModel(), frontWindows, backWindows, indexed);
    recording->ApplicationOpen();
    recording->ApplicationStart();
    recording->ClearRecords();
    return *recording;
}
