// What the low-level driver library holds from load to unload: the transport, the engine
// while one exists, the library's own file version, and the status byte for calls that come
// before any engine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "UsbScanPort.h"
#include "engine/CLLDScanner.h"

namespace tovex::lld {

class LLDLibrary {
public:
    LLDLibrary();
    ~LLDLibrary();
    LLDLibrary(const LLDLibrary&) = delete;
    LLDLibrary& operator=(const LLDLibrary&) = delete;

    // The one instance, made when the library loads.
    static LLDLibrary& Instance();

    UsbScanPort& Port() { return port_; }
    CLLDScanner* Engine() { return engine_.get(); }
    CLLDScanner& EngineCreated();
    void DestroyEngine() { engine_.reset(); }

    // major x 1000 + minor x 100 + build x 10 + revision; 0 when the file carries none.
    int VersionNumber() const;
    // "%d.%d.%d.%d".
    const std::string& VersionText() const { return versionText_; }

    std::uint8_t Status() const { return engine_ ? engine_->Status() : status_; }
    int Fail(std::uint8_t status);

private:
    void ReadOwnVersion();

    UsbScanPort port_;
    std::unique_ptr<CLLDScanner> engine_;
    std::array<WORD, 4> version_{};
    std::string versionText_ = "0.0.0.0";
    std::uint8_t status_ = 0;
};

}  // namespace tovex::lld
