// dialogshot as a person runs it on the fixture library's templates (DialogFixture.dll): a
// script that types, chooses, shoots and ends with OK; a failed expect; a control the dialog
// lacks and an unknown step, each named by its place; a missing template; the window tree; a
// sheet turned with Ctrl+Tab; a picture that cannot be written, which leaves no file.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

namespace {

using tovex::test::ProgramRun;
using tovex::test::RunProgram;

struct DialogshotCase {
    const char* title;
    std::vector<std::string> arguments;  // after --library and --out
    const char* script;                  // the --script file's text, or null
    int exitCode;
    std::vector<std::string> output;  // each found in the output, in this order
    std::vector<std::string> errors;  // each found in the errors; none: no errors at all
    std::vector<std::string> pictures;
    bool outMissing = false;  // --out names a folder that does not exist
};

const DialogshotCase kCases[] = {
    {"a script types, chooses, shoots and ends with OK",
     {"--dialog", "CONTROLS", "--do",
      "type ab; select 103 Item 9; select 104 Item 5; shot controls; expect 100 ab; "
      "expect 103 Item 9; expect 104 Item 5; wait 300; end ok"},
     nullptr,
     0,
     {"opened \"Controls\"\n"
      "  WM_COMMAND 100 EN_SETFOCUS\n"
      "--do:1: type ab\n"
      "  WM_COMMAND 100 EN_UPDATE\n"
      "  WM_COMMAND 100 EN_CHANGE\n"
      "  WM_COMMAND 100 EN_UPDATE\n"
      "  WM_COMMAND 100 EN_CHANGE\n"
      "--do:2: select 103 Item 9\n"
      "  WM_COMMAND 100 EN_KILLFOCUS\n"
      "  WM_COMMAND 103 LBN_SETFOCUS\n"
      "  WM_COMMAND 103 LBN_SELCHANGE\n"
      "--do:3: select 104 Item 5\n"
      "  WM_COMMAND 103 LBN_KILLFOCUS\n"
      "  WM_COMMAND 104 CBN_SETFOCUS\n"
      "  WM_COMMAND 104 CBN_DROPDOWN\n"
      "  WM_COMMAND 104 CBN_SELENDOK\n"
      "  WM_COMMAND 104 CBN_CLOSEUP\n"
      "  WM_COMMAND 104 CBN_SELCHANGE\n"
      "--do:4: shot controls\n",
      ".png\n"
      "--do:5: expect 100 ab\n"
      "--do:6: expect 103 Item 9\n"
      "--do:7: expect 104 Item 5\n"
      "--do:8: wait 300\n"
      "--do:9: end ok\n"
      "  WM_COMMAND 1 BN_CLICKED\n"
      "result 1\n"},
     {},
     {"controls.png"}},
    {"a failed expect exits 1 and the script goes on",
     {"--dialog", "SIMPLE", "--do", "expect 11 Nope; click 11; expect 11 &Check"},
     nullptr,
     1,
     {"--do:1: expect 11 Nope\n  expected \"Nope\", found \"&Check\"\n",
      "--do:2: click 11\n  WM_COMMAND 11 BN_CLICKED\n",
      "(the script's end): end cancel\n  WM_COMMAND 2 BN_CLICKED\nresult 2\n"},
     {"dialogshot: --do:1: expect 11 Nope: found \"&Check\"\n"},
     {}},
    {"a control the dialog lacks ends it and names the line",
     {"--dialog", "SIMPLE"},
     "# clicks\nclick 11\n\nclick 99\nshot never\n",
     2,
     {"script:2: click 11\n", "script:4: click 99\nresult -1\n"},
     {"dialogshot: script:4: click 99: the dialog has no control 99\n"},
     {}},
    {"an unknown step and a missing number are refused before anything opens",
     {"--dialog", "SIMPLE", "--do", "click 11; drag 11 5; frob"},
     nullptr,
     2,
     {},
     {"dialogshot: --do:2: a number is missing: dy\n"},
     {}},
    {"a missing template exits 3",
     {"--dialog", "NOSUCH", "--do", "click 11"},
     nullptr,
     3,
     {},
     {"dialogshot: cannot open the dialog NOSUCH of ", "(error 1814)"},
     {}},
    {"tree prints the dialog's windows",
     {"--dialog", "NOFONT", "--do", "tree; end cancel"},
     nullptr,
     0,
     {"--do:1: tree\n#32770 id=0 \"No font\" ", "\n  Button id=1 \"OK\" ",
      "--do:2: end cancel\n  WM_COMMAND 2 without a control\nresult 2\n"},
     {},
     {}},
    {"a sheet turns its pages with Ctrl+Tab and a list item is chosen on the second",
     {"--sheet", "201|202,Settings", "--do",
      "key right; expect 20 1; key ctrl+tab; select 30 Item 2; expect 30 Item 2; end ok"},
     nullptr,
     0,
     {"opened \"Settings\"\n",
      "--do:3: key ctrl+tab\n  WM_COMMAND 30 LBN_SETFOCUS\n--do:4: select 30 Item 2\n",
      "  WM_COMMAND 30 LBN_SELCHANGE\n", "--do:6: end ok\nresult 1\n"},
     {},
     {}},
    {"a picture that cannot be written fails its step and leaves no file",
     {"--dialog", "SIMPLE", "--do", "shot blocked; click 11"},
     nullptr,
     2,
     {"--do:1: shot blocked\nresult -1\n"},
     {"dialogshot: --do:1: shot blocked: cannot write ", "missing/blocked.png: "},
     {},
     true},
};

class DialogshotProgram : public tovex::test::MachineTest {};

// The size of a PNG file, 0 x 0 when it cannot be read as one.
std::pair<png_uint_32, png_uint_32> PictureSize(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {0, 0};
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    image.format = PNG_FORMAT_RGB;
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read ? std::pair{image.width, image.height} : std::pair<png_uint_32, png_uint_32>{0, 0};
}

// The text with the script file's path named "script".
std::string Placed(std::string text, const std::string& scriptPath) {
    for (auto at = text.find(scriptPath); at != std::string::npos; at = text.find(scriptPath))
        text.replace(at, scriptPath.size(), "script");
    return text;
}

// Each part found in the text, in order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t from = 0;
    for (const std::string& part : parts) {
        const auto at = text.find(part, from);
        EXPECT_NE(at, std::string::npos) << "missing:\n" << part << "\nin:\n" << text;
        if (at != std::string::npos)
            from = at + part.size();
    }
}

TEST_F(DialogshotProgram, ScriptsAndTheirExitCodes) {
    // Each case in a folder of its own, the programs run side by side.
    std::vector<std::future<ProgramRun>> runs;
    for (std::size_t index = 0; index < std::size(kCases); ++index) {
        const DialogshotCase& test = kCases[index];
        const std::filesystem::path folder = Scratch() / std::to_string(index);
        std::filesystem::create_directories(folder / "pictures");
        std::vector<std::string> arguments = {
            "--library", TOVEX_DIALOG_FIXTURE, "--out",
            (folder / (test.outMissing ? "missing" : "pictures")).string()};
        if (test.script != nullptr) {
            std::ofstream(folder / "script") << test.script;
            arguments.push_back("--script");
            arguments.push_back((folder / "script").string());
        }
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        runs.push_back(std::async(std::launch::async,
                                  [arguments] { return RunProgram("dialogshot", arguments); }));
    }
    for (std::size_t index = 0; index < std::size(kCases); ++index) {
        const DialogshotCase& test = kCases[index];
        SCOPED_TRACE(test.title);
        const std::filesystem::path folder = Scratch() / std::to_string(index);
        const std::string scriptPath = (folder / "script").string();
        const ProgramRun run = runs[index].get();
        EXPECT_EQ(run.exitCode, test.exitCode) << run.output << run.errors;
        ExpectInOrder(Placed(run.output, scriptPath), test.output);
        if (test.output.empty())
            EXPECT_EQ(run.output, "");
        if (test.errors.empty())
            EXPECT_EQ(run.errors, "");
        ExpectInOrder(Placed(run.errors, scriptPath), test.errors);
        // Exactly the pictures asked for, each a whole PNG of the dialog; nothing half-written.
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "pictures"))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, test.pictures);
        for (const std::string& picture : test.pictures) {
            const auto [width, height] = PictureSize(folder / "pictures" / picture);
            EXPECT_GT(width, 300u) << picture;
            EXPECT_GT(height, 200u) << picture;
        }
    }
}

}  // namespace
