// No export lets an exception out: every allocation the library makes in a
// call is failed in turn (std::bad_alloc), and each call still ends with a
// result and its message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "oruchip.h"
#include "support/sim_port.h"

namespace {

// Allocations left before the one that fails; 0: none fails.
std::atomic<long> allocationsLeft = 0;
// Whether the armed allocation was reached.
std::atomic<bool> failed = false;

}  // namespace

// GCC sees malloc's memory freed by these and warns; they are one pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  if (allocationsLeft > 0 && --allocationsLeft == 0) {
    failed = true;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

std::string LastMessage() {
  char text[512];
  oruchip_last_message(text, sizeof text);
  return text;
}

class CapiOutOfMemory : public oru::testing::SimFixture {
 protected:
  // Runs call with its 1st, 2nd, ... allocation failing until one run
  // reaches no failure; every run must end in a result, and one that met
  // the failure says so (or fails as the call may).
  void FailEachAllocation(const std::function<std::int32_t()>& call, std::int32_t success) {
    for (long n = 1; n < 100000; ++n) {
      failed = false;
      allocationsLeft = n;
      const std::int32_t result = call();
      allocationsLeft = 0;
      if (!failed) {
        EXPECT_EQ(result, success) << LastMessage();
        return;
      }
      EXPECT_NE(result, ORUCHIP_OK) << "allocation " << n;
      EXPECT_FALSE(LastMessage().empty()) << "allocation " << n;
    }
    FAIL() << "the call never got through";
  }
};

TEST_F(CapiOutOfMemory, ImageFilesEndInAResult) {
  const std::string folder = ::testing::TempDir() + "oruchip-alloc-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/image.hex";
  std::vector<std::uint8_t> data(64, 0x5A);
  std::vector<std::uint8_t> used(64, 1);
  used[10] = 0;
  FailEachAllocation(
      [&] { return oruchip_save_image(path.c_str(), 0, 0x10, data.data(), used.data(), 64); },
      ORUCHIP_OK);
  std::vector<std::uint8_t> buffer(128);
  FailEachAllocation(
      [&] { return oruchip_load_image(path.c_str(), 0, buffer.data(), nullptr, 128, nullptr); },
      ORUCHIP_OK);
  std::filesystem::remove_all(folder);
}

}  // namespace
