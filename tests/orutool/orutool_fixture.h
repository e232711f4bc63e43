// orutool run in-process against simulated programmers on the virtual
// clock: its arguments in, its exit code and its two streams out, files in
// a folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "support/sim_port.h"
#include "terminal/console.h"

namespace orutool::testing {

struct ToolResult {
  int code;         // exit code
  std::string out;  // standard output
  std::string err;  // standard error
};

class OrutoolTest : public oru::testing::SimFixture {
 protected:
  OrutoolTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("orutool-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~OrutoolTest() override { std::filesystem::remove_all(folder_); }

 public:
  // Runs orutool with args; input is its standard input; terminal says
  // whether its standard input and error are terminals.
  ToolResult Run(const std::vector<std::string>& args, const std::string& input = "",
                 bool terminal = false) {
    std::istringstream in(input);
    return Run(args, in, terminal);
  }

  // The same, with standard input read from in.
  ToolResult Run(const std::vector<std::string>& args, std::istream& in, bool terminal = false) {
    std::ostringstream out;
    std::ostringstream err;
    Console console{in, out, err, terminal, terminal, [this] {
                      if (onClock) onClock();
                      return clock.NowUs();
                    }};
    console.outTerminal = stdoutTerminal;
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const int code = RunOrutool(argv, console);
    return {code, out.str(), err.str()};
  }

  // A path in the test's folder (public: test tables build files with it).
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  static void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // size bytes that differ from test to test name but not from run to run.
  static std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(generator());
    return bytes;
  }

 protected:
  // Runs at every reading of the tool's clock (to press Ctrl-C mid-work).
  std::function<void()> onClock;
  // Standard output is a terminal.
  bool stdoutTerminal = false;

 private:
  std::filesystem::path folder_;  // removed with everything in it at the end
};

}  // namespace orutool::testing
