#include "sim/vcd_trace.h"

#include <charconv>

namespace oru::sim {
namespace {

// Kept text is written once it grows past this.
constexpr std::size_t kWriteBlock = 64 * 1024;

// The identifier code of handle n: base-94 digits of printable ASCII.
std::string IdentifierCode(int n) {
  std::string code;
  do {
    code += static_cast<char>('!' + n % 94);
    n /= 94;
  } while (n-- > 0);
  return code;
}

}  // namespace

std::unique_ptr<VcdTrace> VcdTrace::Create(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return nullptr;
  return std::unique_ptr<VcdTrace>(new VcdTrace(file));
}

VcdTrace::~VcdTrace() {
  Flush();
  std::fclose(file_);
}

int VcdTrace::Declare(std::string_view name) {
  const int handle = static_cast<int>(names_.size());
  names_.emplace_back(name);
  codes_.push_back(IdentifierCode(handle));
  levels_.push_back('x');
  return handle;
}

void VcdTrace::Start(std::uint64_t originUs) {
  originUs_ = originUs;
  started_ = true;
  pending_ +=
      "$version oruapi simulated programmer $end\n"
      "$timescale 1 us $end\n"
      "$scope module programmer $end\n";
  for (std::size_t i = 0; i < names_.size(); ++i)
    pending_ += "$var wire 1 " + codes_[i] + ' ' + names_[i] + " $end\n";
  pending_ += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
  for (std::size_t i = 0; i < names_.size(); ++i) {
    pending_ += levels_[i];
    pending_ += codes_[i];
    pending_ += '\n';
  }
  pending_ += "$end\n";
  Flush();
}

void VcdTrace::Change(int signal, bool level, std::uint64_t nowUs) {
  char& present = levels_[static_cast<std::size_t>(signal)];
  const char value = level ? '1' : '0';
  if (present == value) return;
  present = value;
  if (!started_) return;

  std::uint64_t time = nowUs > originUs_ ? nowUs - originUs_ : 0;
  if (time <= lastTime_) time = lastTime_ + 1;
  lastTime_ = time;
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, time).ptr;
  pending_ += '#';
  pending_.append(digits, end);
  pending_ += '\n';
  pending_ += value;
  pending_ += codes_[static_cast<std::size_t>(signal)];
  pending_ += '\n';
  if (pending_.size() >= kWriteBlock) Flush();
}

void VcdTrace::Flush() {
  if (!pending_.empty()) std::fwrite(pending_.data(), 1, pending_.size(), file_);
  pending_.clear();
  std::fflush(file_);
}

}  // namespace oru::sim
