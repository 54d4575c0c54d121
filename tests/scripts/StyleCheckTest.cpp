// The style check's own steps on scratch copies (scripts/checkstyle.sh in a small tree under
// git): the layer step with the project's own table of allowed dependencies
// (docs/architecture.md) passes a tree of allowed edges and fails each deliberately wrong edge
// (an include or a build edge the table does not allow, an area including one above it, or a
// stand-in header outside its interface folder) with a finding that names the file and the two
// layers, and fails a table whose framework areas form a cycle; the tag-number step
// fails a local constant for a tag number outside the tests, under the kit's or the maker's
// spelling; the register step fails a bare register number in the low-level driver or the
// simulator; the purpose step fails a source file that does not open with its comment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/HelperProcess.h"
#include "support/ParameterNames.h"
#include "support/TemporaryMachine.h"

namespace {

// A file of the scratch tree: its path and its text.
using TreeFile = std::pair<std::string, std::string>;

// Edges every row of the table allows: a program using the simulator, the driver using the
// framework's areas and a stand-in's contract, an area using the debug print.
const std::vector<TreeFile> kAllowedTree = {
    {"base/Bottom.h", "// The bottom.\n#pragma once\n"},
    {"sim/Simulator.h", "// The simulator.\n#pragma once\n#include \"base/Bottom.h\"\n"},
    {"sim/CMakeLists.txt", "add_library(scratch_sim STATIC Simulator.cpp)\n"},
    {"apps/tool/Tool.cpp", "// A program.\n#include \"sim/Simulator.h\"\n"},
    {"apps/tool/CMakeLists.txt",
     "add_executable(tool Tool.cpp)\ntarget_link_libraries(tool PRIVATE scratch_sim)\n"},
    {"framework/debuglog/Log.h", "// The debug print.\n#pragma once\n"},
    {"framework/tags/Tag.cpp", "// A tag.\n#include \"debuglog/Log.h\"\n"},
    {"standins/qorpanel/PanelLibraryState.h", "// A stand-in's own state.\n#pragma once\n"},
    {"standins/qordlg/interface/QorDlgInterface.h", "// A contract.\n#pragma once\n"},
    {"driver/Driver.cpp",
     "// The driver.\n#include \"QorDlgInterface.h\"\n#include \"tags/Tag.h\"\n"},
    {"framework/tags/Tag.h", "// A tag.\n#pragma once\n"},
    {"framework/driverbase/Base.h", "// The hub.\n#pragma once\n#include \"tags/Tag.h\"\n"},
};

struct WrongEdge {
    std::string title;
    TreeFile file;     // added to the allowed tree
    std::string said;  // a part of the finding
};

const WrongEdge kWrongEdges[] = {
    {"a bottom folder includes a program",
     {"base/Wrong.cpp", "// Wrong.\n#include \"apps/tool/Tool.cpp\"\n"},
     "base/Wrong.cpp:2: #include \"apps/tool/Tool.cpp\": base/ may not use apps/"},
    {"the debug print includes a tag",
     {"framework/debuglog/Log.cpp", "// Wrong.\n#include \"tags/Tag.h\"\n"},
     "framework/debuglog/Log.cpp:2: #include \"tags/Tag.h\": framework/debuglog/ may not use "
     "framework/tags/"},
    {"a tag includes the driver base above it",
     {"framework/tags/Wrong.cpp", "// Wrong.\n#include \"driverbase/Base.h\"\n"},
     "framework/tags/Wrong.cpp:2: #include \"driverbase/Base.h\": framework/tags/ may not use "
     "framework/driverbase/"},
    {"the driver includes a header of a stand-in outside its interface folder",
     {"driver/Panel.cpp", "// Wrong.\n#include \"PanelLibraryState.h\"\n"},
     "driver/Panel.cpp:2: #include \"PanelLibraryState.h\": driver/ may not use standins/ (not the "
     "interface/ folder of a stand-in)"},
    {"a stand-in includes the driver",
     {"standins/qordlg/Wrong.cpp", "// Wrong.\n#include \"driver/Driver.cpp\"\n"},
     "standins/ may not use driver/"},
    {"the low-level driver links the simulator",
     {"lld/CMakeLists.txt",
      "add_library(scratch_lld STATIC Lld.cpp)\ntarget_link_libraries(scratch_lld PRIVATE\n"
      "    scratch_sim)\n"},
     "lld/CMakeLists.txt: scratch_lld uses scratch_sim: lld/ may not use sim/"},
    {"a folder names another's folder as an include root",
     {"platform/CMakeLists.txt",
      "add_library(scratch_platform STATIC P.cpp)\n"
      "target_include_directories(scratch_platform PRIVATE ${PROJECT_SOURCE_DIR}/classlib)\n"},
     "platform/ may not use classlib/"},
};

void PrintTo(const WrongEdge& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class StyleCheck : public tovex::test::MachineTest {
protected:
    // The style check's `step` run on a git tree of `files`, the style check and the project's
    // table of allowed dependencies.
    tovex::test::ProgramRun CheckTree(const std::vector<TreeFile>& files,
                                      const std::string& step = "layers") {
        const std::filesystem::path tree = Scratch() / "tree";
        const std::filesystem::path source(TOVEX_SOURCE_FOLDER);
        std::filesystem::create_directories(tree / "scripts");
        std::filesystem::create_directories(tree / "docs");
        std::filesystem::copy_file(source / "scripts/checkstyle.sh",
                                   tree / "scripts/checkstyle.sh");
        std::filesystem::copy_file(source / "docs/architecture.md", tree / "docs/architecture.md");
        for (const auto& [path, text] : files) {
            std::filesystem::create_directories((tree / path).parent_path());
            std::ofstream(tree / path) << text;
        }
        const tovex::test::ProgramRun added = tovex::test::RunProgram(
            "/bin/bash", {"-c", "cd \"$0\" && git init -q && git add -A", tree.string()});
        EXPECT_EQ(added.exitCode, 0) << added.errors;
        return tovex::test::RunProgram("/bin/bash",
                                       {(tree / "scripts/checkstyle.sh").string(), step});
    }
};

TEST_F(StyleCheck, TheAllowedEdgesPass) {
    const tovex::test::ProgramRun run = CheckTree(kAllowedTree);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("layers: 0 finding(s)"), std::string::npos) << run.errors;
}

class WrongEdgeCheck : public StyleCheck, public ::testing::WithParamInterface<WrongEdge> {};

TEST_P(WrongEdgeCheck, FailsTheStep) {
    std::vector<TreeFile> files = kAllowedTree;
    files.push_back(GetParam().file);
    const tovex::test::ProgramRun run = CheckTree(files);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find(GetParam().said), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("layers: 1 finding(s)"), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Edges, WrongEdgeCheck, ::testing::ValuesIn(kWrongEdges),
                         tovex::test::TitleName());

TEST_F(StyleCheck, ACycleAmongTheFrameworksAreasInTheTableFails) {
    const std::string table =
        "# Layers\n\n### Allowed dependencies\n\n| area | may use |\n|---|---|\n"
        "| `framework/tags/` | `framework/debuglog/`, `framework/driverbase/` |\n"
        "| `framework/driverbase/` | `framework/tags/` |\n| `framework/debuglog/` | |\n";
    const tovex::test::ProgramRun run = CheckTree({{"docs/architecture.md", table}});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("the allowed dependencies of the framework's areas form a cycle"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("framework/driverbase/"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("layers: 1 finding(s)"), std::string::npos) << run.errors;
}

TEST_F(StyleCheck, ALocalConstantForATagNumberFailsOutsideTheTests) {
    const std::string constants =
        "// Tags.\nconstexpr WORD ImageWidthTag = 256;\nconstexpr WORD kTags[] = {256, 257};\n"
        "constexpr WORD Width = IsisTag::ImageWidth;\n";
    const tovex::test::ProgramRun run =
        CheckTree({{"framework/scan/Pages.cpp", constants},
                   {"tests/scan/PagesTest.cpp", constants},
                   {"framework/interface/IsisTagNumbers.h", constants}},
                  "tagnumbers");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("framework/scan/Pages.cpp:2: a local constant for a tag number"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("framework/scan/Pages.cpp:3:"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("tagnumbers: 2 finding(s)"), std::string::npos) << run.errors;
}

TEST_F(StyleCheck, ATagNumberUnderTheMakersSpellingFails) {
    // The maker's spellings of a tag, as a constant, a numbered name and a definition; an error
    // code and a function-like macro are not tag numbers.
    const std::string constants =
        "// Tags.\nconstexpr WORD TAG_ZQ_DRIVER_POINTERTAG = 2169;\n"
        "constexpr WORD kTag292 = 292;\n#define TAG_QOR_BLANKSKIP 0x0701\n"
        "constexpr LONG PIX_ERR_NOTAG = -4502;\n#define TAG_OF(message) (message).tag\n";
    const tovex::test::ProgramRun run =
        CheckTree({{"driver/imaging/Records.h", constants},
                   {"tests/driver/imaging/RecordsTest.cpp", constants}},
                  "tagnumbers");
    EXPECT_NE(run.exitCode, 0);
    for (const char* line : {"driver/imaging/Records.h:2: a local constant for a tag number",
                             "driver/imaging/Records.h:3:", "driver/imaging/Records.h:4:"}) {
        EXPECT_NE(run.errors.find(line), std::string::npos) << run.errors;
    }
    EXPECT_NE(run.errors.find("tagnumbers: 3 finding(s)"), std::string::npos) << run.errors;
}

TEST_F(StyleCheck, ABareRegisterNumberFailsInTheLowLevelDriverAndTheSimulator) {
    // A bare number as a call's register argument (after a register image, or on the next
    // line) or as a register-array index; named registers and a bare value pass.
    const std::string calls =
        "// Registers.\nWrite(0x41, value);\nSetShadow(image, 0x0E, 1);\nRead(\n    0x6C);\n"
        "int x = r[0x40];\nWrite(kRegisterStatus, 0x10);\nint y = r[kRegisterSensors];\n";
    const tovex::test::ProgramRun run =
        CheckTree({{"lld/engine/Scan.cpp", calls},
                   {"sim/Controller.h", "// Registers.\nint z = main_[ 0x6C ];\n"},
                   {"driver/Other.cpp", calls}},
                  "registers");
    EXPECT_NE(run.exitCode, 0);
    for (const char* line : {"lld/engine/Scan.cpp:2: bare register number 0x41",
                             "lld/engine/Scan.cpp:3: bare "
                             "register number 0x0E",
                             "lld/engine/Scan.cpp:4: bare register number 0x6C",
                             "lld/engine/Scan.cpp:6: bare register number 0x40",
                             "sim/Controller.h:2: bare register number 0x6C"}) {
        EXPECT_NE(run.errors.find(line), std::string::npos) << run.errors;
    }
    EXPECT_NE(run.errors.find("registers: 5 finding(s)"), std::string::npos) << run.errors;
}

TEST_F(StyleCheck, AFileWithoutItsPurposeCommentFails) {
    const tovex::test::ProgramRun run =
        CheckTree({{"base/Commented.h", "// What it is for.\n#pragma once\n"},
                   {"base/Bare.h", "#pragma once\n// What it is for.\n"},
                   {"scripts/run.sh", "#!/usr/bin/env bash\nset -e\n"}},
                  "purpose");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("base/Bare.h:1: does not open with a comment"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("scripts/run.sh: does not open with a comment"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("purpose: 2 finding(s)"), std::string::npos) << run.errors;
}

}  // namespace
