// A host on a simulated scanner in this process: the transport opened on "\\.\usbscan0" and the
// three register objects on it, with the scanner's traffic at hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "LLDAfeRegisters.h"
#include "LLDRegisters.h"
#include "LLDUsbRegisters.h"
#include "SimulatedScanner.h"
#include "UsbScanPort.h"
#include "support/TemporaryMachine.h"

namespace tovex::test {

class RegisterTestBench : public ::testing::Test {
protected:
    void SetUpScanner(const sim::ScannerSettings& settings = {}) {
        scanner_ = std::make_unique<sim::SimulatedScanner>(settings);
        ASSERT_TRUE(scanner_->PlugIn(0));
        port_ = std::make_unique<lld::UsbScanPort>();
        ASSERT_TRUE(port_->Open("\\\\.\\usbscan0"));
        usb_ = std::make_unique<lld::LLDUsbRegisters>(*port_);
        registers_ = std::make_unique<lld::LLDRegisters>(*usb_);
        afe_ = std::make_unique<lld::LLDAfeRegisters>(*registers_);
        Device().ClearTraffic();
    }
    void SetUp() override { SetUpScanner(); }
    void TearDown() override {
        afe_.reset();
        registers_.reset();
        usb_.reset();
        port_.reset();
        scanner_.reset();
    }

    sim::ScannerController& Device() { return scanner_->Controller(); }
    std::vector<sim::Transfer> Traffic() { return Device().Traffic(); }
    // The control transfers out with request `value`, in order.
    std::vector<sim::Transfer> Requests(std::uint16_t value) {
        std::vector<sim::Transfer> found;
        for (sim::Transfer& transfer : Traffic()) {
            if (transfer.IsControlOut(value))
                found.push_back(std::move(transfer));
        }
        return found;
    }

    TemporaryMachine machine_;
    std::unique_ptr<sim::SimulatedScanner> scanner_;
    std::unique_ptr<lld::UsbScanPort> port_;
    std::unique_ptr<lld::LLDUsbRegisters> usb_;
    std::unique_ptr<lld::LLDRegisters> registers_;
    std::unique_ptr<lld::LLDAfeRegisters> afe_;
};

}  // namespace tovex::test
