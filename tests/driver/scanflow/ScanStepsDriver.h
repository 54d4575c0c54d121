// The maker's driver class with the scanner's and the main road's steps that the cancel, stop
// and separation steps call recorded (and scripted) instead of sent, and the scan queues
// drained by the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "messages/SDKMsgC.h"

// Stands in for the driver's outward calls, so a test can run its scan steps and then read what
// they asked for. Each override either appends its argument to a vector, in call order, or bumps a
// counter and, when the matching error field is nonzero, throws it. Script errors and answers
// before running a step; counters and vectors are not reset between steps.
class ScanStepsDriver : public TestMakerDriver {
public:
    explicit ScanStepsDriver(std::vector<SDKCapabilityPair> model = TestModel())
        : TestMakerDriver(std::move(model)) {}

    LONG StopBatch() override {
        ++stopBatches;
        // Thrown as a plain LONG, so only a handler for that type or a catch-all receives it; the
        // count above already includes the failed call.
        if (stopBatchError != 0)
            throw stopBatchError;
        return 0;
    }
    void InitializeScanner() override {
        ++scannerResets;
        if (scannerResetError != 0)
            throw scannerResetError;
    }
    void InitializeVariable() override {
        ++variableResets;
        if (variableResetError != 0)
            throw variableResetError;
    }
    void SetPanelCounter(LONG) override {}
    void SetPanelState(LONG, LONG) override {}
    void SendSettingsToPanel(LONG, LONG) override {}
    void SetStopKeyLatch(bool on) override { latches.push_back(on); }
    void ScanCancel(DWORD scanFlags) override { cancels.push_back(scanFlags); }
    void PutProcessThisPage(bool process) override { processThisPage.push_back(process); }
    LONG GetByteSyncDefault(LONG resolution, BYTE, BYTE, LONG) override {
        lineResolutions.push_back(resolution);
        // The same scripted answer for every resolution, 0 until a test sets it.
        return lineBytes;
    }
    SDKRatC GetMaxWidthInch() override { return maximumWidth; }
    LONG SuSaveBuffer() override {
        // Copies the record as it stands at this call, so later changes to it do not alter what
        // was saved.
        savedRecords.push_back(m_Libraries.m_PradletRecord[1]);
        return 1;
    }

    void SetScanThreadRunning(bool running) { m_Batch.m_bScanThreadRunning = running; }
    // Every message the queue holds, oldest first.
    static std::vector<std::unique_ptr<SDKMsgC>> Drain(SDKQueueC& queue) {
        std::vector<std::unique_ptr<SDKMsgC>> messages;
        // Each message taken is owned by the returned vector, and the queue ends empty, so a
        // second drain yields nothing.
        while (!queue.IsEmpty())
            messages.emplace_back(queue.GetBuffer(1, nullptr, 0));
        return messages;
    }

    using SDK_DRIVERC::m_ScanSteps;
    using SDKDriverBaseC::m_Batch;
    using SDKDriverBaseC::m_Scan;
    using SDKDriverBaseC::TagSetLong;
    using SDKDriverBaseC::TagSetRational;

    LONG stopBatchError = 0;
    LONG scannerResetError = 0;
    LONG variableResetError = 0;
    LONG lineBytes = 0;
    // 17/2, that is 8.5 inches, unless a test replaces it.
    SDKRatC maximumWidth{17, 2};
    int stopBatches = 0;
    int scannerResets = 0;
    int variableResets = 0;
    std::vector<bool> latches;
    std::vector<DWORD> cancels;
    std::vector<bool> processThisPage;
    std::vector<LONG> lineResolutions;
    std::vector<DWORD> savedRecords;
};
