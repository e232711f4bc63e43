// Test entry point. Every COM port that a test does not name itself is
// pointed at a path that does not exist, so no test can ever reach one of
// this machine's own serial devices.
//
// Under the Wine runner (cmake/windows/wine-run.sh) the program first leaves
// a mark in the file ORUAPI_TEST_STARTED names, so that a run which fails
// without a word can be told apart from one in which Wine never got as far
// as this main.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (const char* mark = std::getenv("ORUAPI_TEST_STARTED")) std::ofstream(mark) << "started\n";
  for (int n = 1; n <= 64; ++n) {
    const std::string name = "ORUAPI_COM" + std::to_string(n);
    const std::string none = "/nonexistent/oruapi-test-COM" + std::to_string(n);
    setenv(name.c_str(), none.c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
