// Fuzz target: the text a user types for the gamma factor, read by GammaFactor's SetValueText
// on the maker's driver (started once, model "Test Scanner" without a scanner) with the
// factor's curve selected and computed. The first byte picks the interface language (and with
// it the decimal separator of the texts shown); the rest is the text. A text that is no number
// leaves the factor as it was; any other leaves a factor within 2/10 .. 5/1, the one the text
// gives, and the factor's own text reads back as a number within those limits.
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzMachine.h"
#include "StartedMakerDriver.h"
#include "capabilities/SDKCapabilityTable.h"
#include "runtime/IsisRuntime.h"
#include "settings/gamma/GammaBehaviours.h"

namespace {

// The run-time that translates the texts, open from before the driver starts until after it
// ends (statics end in the reverse order of their start).
struct OpenRuntime {
    OpenRuntime() {
        tovex::fuzz::Machine();
        open = IsisRuntime::Open();
    }
    ~OpenRuntime() {
        if (open) {
            IsisRuntime::Close();
        }
    }
    OpenRuntime(const OpenRuntime&) = delete;
    OpenRuntime& operator=(const OpenRuntime&) = delete;
    bool open = false;
};

// The maker's driver with the computed gamma curve selected.
tovex::fuzz::FuzzMakerDriver& Driver() {
    static const OpenRuntime runtime;
    static const SDKCapabilityPair table[] = {
        {-1, 150}, {11100, 0xDCBD}, {1000, 1},   {1100, 1}, {1105, 0x80}, {1200, 1}, {1205, 0x80},
        {5000, 0}, {5001, 50},      {5002, 600}, {5003, 1}, {5004, 300},  {0, 0}};
    static tovex::fuzz::FuzzMakerDriver& driver = []() -> tovex::fuzz::FuzzMakerDriver& {
        tovex::fuzz::FuzzMakerDriver& started = tovex::fuzz::StartedMakerDriver(table);
        started.Gamma.SetLong(0, 1);
        return started;
    }();
    return driver;
}

bool WithinLimits(const SDKRatC& factor) {
    return factor >= GammaRules::MinimumFactor() && factor <= GammaRules::MaximumFactor();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Driver();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static constexpr std::array<WORD, 4> Languages{1033, 1031, 1036, 1049};
    IsisRuntime::SetLanguage(Languages[data[0] % Languages.size()]);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    tovex::fuzz::FuzzMakerDriver& driver = Driver();
    driver.GammaFactorGrayFront.SetRational(0, SDKRatC(1, 1));
    SDKRatC expected(1, 1);
    const bool number = GammaRules::FactorFromText(text.c_str(), expected);
    try {
        driver.GammaFactor.SetValueText(text.c_str(), 0);
    } catch (LONG) {
        std::abort();
    }
    const SDKRatC factor = driver.GammaFactorGrayFront.GetRational(0);
    if (!number && factor != SDKRatC(1, 1)) {
        std::fprintf(stderr, "a text that is no number changed the factor\n");
        std::abort();
    }
    if (!WithinLimits(factor) ||
        (number && GammaRules::FitFactor(expected) && factor != expected)) {
        std::fprintf(stderr, "the factor %d/%d is not the text's\n",
                     static_cast<int>(factor.Numerator()), static_cast<int>(factor.Denominator()));
        std::abort();
    }
    std::string shown = driver.GammaFactor.GetValueText(0, 0);
    for (char& character : shown) {
        if (character == ',') {
            character = '.';
        }
    }
    const double read = std::strtod(shown.c_str(), nullptr);
    if (read < 0.2 - 1e-9 || read > 5.0 + 1e-9) {
        std::fprintf(stderr, "the factor's text %s\n", shown.c_str());
        std::abort();
    }
    IsisRuntime::SetLanguage(1033);
    return 0;
}
