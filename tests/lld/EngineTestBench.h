// An engine on a simulated scanner in this process, on the auto-advancing platform clock: the
// transport opened on "\\.\usbscan0", the engine built on it when a test asks, and helpers to
// read what the scanner saw.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SimulatedScanner.h"
#include "UsbScanPort.h"
#include "base/ByteFields.h"
#include "engine/CLLDScanner.h"
#include "protocol/ControllerProtocol.h"
#include "protocol/ControllerRegisters.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

namespace tovex::test {

class EngineTestBench : public ::testing::Test {
protected:
    void SetUp() override { StartScanner(); }
    void TearDown() override {
        engine_.reset();
        port_.reset();
        scanner_.reset();
    }

    void StartScanner(const sim::ScannerSettings& settings = {}) {
        scanner_ = std::make_unique<sim::SimulatedScanner>(settings);
        ASSERT_TRUE(scanner_->PlugIn(0));
        port_ = std::make_unique<lld::UsbScanPort>();
        ASSERT_TRUE(port_->Open("\\\\.\\usbscan0"));
    }
    lld::CLLDScanner& Engine() {
        if (!engine_)
            engine_ = std::make_unique<lld::CLLDScanner>(*port_);
        return *engine_;
    }
    sim::ScannerController& Device() { return scanner_->Controller(); }

    // The scan of a source, a depth and a resolution (the same across and down), over
    // `width` x `length` units from the area's corner; grey depths ask for grey.
    static lld::LLDScanParam Param(unsigned source, unsigned bits, unsigned dpi,
                                   std::uint16_t width, std::uint16_t length) {
        lld::LLDScanParam param;
        param.xResolution = static_cast<std::uint16_t>(dpi);
        param.yResolution = static_cast<std::uint16_t>(dpi);
        param.width = width;
        param.length = length;
        param.source = static_cast<std::uint8_t>(source);
        param.bitsPerPixel = static_cast<std::uint8_t>(bits);
        param.scanMode = bits == 8 || bits == 16 ? 2 : 0;
        return param;
    }

    // What the scanner saw besides the engine's key polls, which its polling thread makes on
    // its own time and so may fall anywhere between two steps of a test.
    std::vector<sim::Transfer> TrafficBesidesKeyPolls() {
        std::vector<sim::Transfer> found;
        for (sim::Transfer& transfer : Device().Traffic()) {
            const bool inputPoll = transfer.IsControlIn(protocol::kRequestReadInput) &&
                                   transfer.index == protocol::kGeneralInputIndex;
            const bool keyEventPoll = transfer.IsControlIn(protocol::kRequestReadRegister) &&
                                      transfer.index == protocol::kUsbKeyEvent;
            if (!inputPoll && !keyEventPoll)
                found.push_back(std::move(transfer));
        }
        return found;
    }
    // The register pairs of every 0x83 request, one vector per request.
    std::vector<std::vector<std::uint8_t>> RegisterRequests() {
        std::vector<std::vector<std::uint8_t>> found;
        for (const sim::Transfer& transfer : Device().Traffic()) {
            if (transfer.IsControlOut(protocol::kRequestWriteRegisters))
                found.push_back(transfer.data);
        }
        return found;
    }
    // The 24-bit remaining steps, the acceleration groups and the table code of the last move.
    std::uint32_t RemainingSteps() {
        return (Device().MainRegister(0x3D) << 16) | (Device().MainRegister(0x3E) << 8) |
               Device().MainRegister(0x3F);
    }

    TemporaryMachine machine_;
    platform::AutoAdvancingClock clock_;
    std::unique_ptr<sim::SimulatedScanner> scanner_;
    std::unique_ptr<lld::UsbScanPort> port_;
    std::unique_ptr<lld::CLLDScanner> engine_;
};

}  // namespace tovex::test
