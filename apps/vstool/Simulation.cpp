// vstool's simulated scanner on Linux: a SimulatedScanner plugged for this process only.
#include "Simulation.h"

#include <algorithm>

#include "SheetImage.h"
#include "SimulatedScanner.h"

namespace vstool {
namespace {

// Below the picture: 1/10 inch, in 1/1200 inch.
constexpr double kBottomMargin = 120;

class PluggedScanner final : public Simulation {
public:
    bool Plug(unsigned port) { return scanner_.PlugIn(port); }
    bool FeedPictures(const std::string& front, const std::string& back,
                      std::string& error) override {
        auto frontSide = tovex::sim::PictureSheet::Load(front, error);
        if (frontSide == nullptr)
            return false;
        std::shared_ptr<tovex::sim::PictureSheet> backSide;
        if (!back.empty()) {
            backSide = tovex::sim::PictureSheet::Load(back, error);
            if (backSide == nullptr)
                return false;
        }
        // Printed at the top left corner of a sheet at least letter-wide and a margin longer
        // than the picture, so that a window of the picture's size ends before the sheet does
        // (the read that finds a sheet's end brings no line).
        tovex::sim::Sheet sheet = tovex::sim::Sheet::Pictures(frontSide, backSide);
        sheet.width = std::max(sheet.width, tovex::sim::Sheet::kLetterWidth);
        sheet.length += kBottomMargin;
        scanner_.Controller().LoadSheet(sheet);
        return true;
    }
    void LoadCharts(unsigned count) override { scanner_.Controller().LoadSheets(count); }

private:
    tovex::sim::SimulatedScanner scanner_;
};

}  // namespace

std::unique_ptr<Simulation> StartSimulation(unsigned port, std::string& error) {
    auto scanner = std::make_unique<PluggedScanner>();
    if (!scanner->Plug(port)) {
        error = "cannot plug the simulated scanner into port " + std::to_string(port);
        return nullptr;
    }
    return scanner;
}

}  // namespace vstool
