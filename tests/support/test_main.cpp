// Test entry point. Every COM port that a test does not name itself is
// pointed at a path that does not exist, so no test can ever reach one of
// this machine's own serial devices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  for (int n = 1; n <= 64; ++n) {
    const std::string name = "ORUAPI_COM" + std::to_string(n);
    const std::string none = "/nonexistent/oruapi-test-COM" + std::to_string(n);
    setenv(name.c_str(), none.c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
