// The test command's run of a build's tests (scripts/test.sh, its functions sourced from a
// scratch copy) on scratch CMake projects: a build that registered no tests fails, a suite the
// build declares but did not register fails, and a build whose suites all ran passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

namespace {

class TestCommand : public tovex::test::MachineTest {
protected:
    // A CMake project in the scratch folder whose CMakeLists.txt has `body` after the project
    // line, configured into its build folder, with `declared` as the list of its suites; the
    // test command's run of its tests.
    tovex::test::ProgramRun RunTestsOf(const std::string& body, const std::string& declared) {
        const std::filesystem::path project = Scratch() / "project";
        const std::filesystem::path build = project / "build";
        std::filesystem::create_directories(project);
        std::ofstream(project / "CMakeLists.txt")
            << "cmake_minimum_required(VERSION 3.25)\nproject(Scratch NONE)\nenable_testing()\n"
            << body;
        const tovex::test::ProgramRun configured = tovex::test::RunProgram(
            "/usr/bin/cmake", {"-S", project.string(), "-B", build.string(), "-G", "Ninja"});
        EXPECT_EQ(configured.exitCode, 0) << configured.errors;
        std::ofstream(build / "declared-suites.txt") << declared;
        // The script works from its own copy's folder.
        const std::filesystem::path copy = Scratch() / "copy";
        std::filesystem::create_directories(copy / "scripts");
        std::filesystem::copy_file(std::filesystem::path(TOVEX_SOURCE_FOLDER) / "scripts/test.sh",
                                   copy / "scripts/test.sh");
        return tovex::test::RunProgram(
            "/bin/bash", {"-c",
                          "TOVEX_TEST_FUNCTIONS_ONLY=1 source \"$0\" && run_tests \"$1\" Scratch "
                          "\"$1/declared-suites.txt\"",
                          (copy / "scripts/test.sh").string(), build.string()});
    }
};

TEST_F(TestCommand, ABuildWithoutTestsFails) {
    const tovex::test::ProgramRun run = RunTestsOf("", "");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("no tests were found"), std::string::npos) << run.errors;
}

TEST_F(TestCommand, ASuiteDeclaredButNotRegisteredFails) {
    const tovex::test::ProgramRun run =
        RunTestsOf("add_test(NAME present/0 COMMAND true)\n", "present\nabsent\n");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("suites declared but not run"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("absent"), std::string::npos) << run.errors;
}

TEST_F(TestCommand, ABuildWhoseSuitesAllRanPasses) {
    const tovex::test::ProgramRun run =
        RunTestsOf("add_test(NAME present/0 COMMAND true)\n", "present\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("Scratch:"), std::string::npos) << run.output;
}

}  // namespace
