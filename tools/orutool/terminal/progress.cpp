#include "terminal/progress.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace orutool {
namespace {

constexpr int kBarWidth = 24;                 // characters between the brackets
constexpr std::uint64_t kRedrawUs = 100'000;  // at most ten redraws a second
constexpr std::uint64_t kSettleUs = 200'000;  // no rate is shown before this

// "812 B/s", "3.4 KiB/s".
std::string Rate(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond < 1024)
    std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
  else
    std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024);
  return text;
}

// "0:07", "12:30".
std::string Minutes(std::uint64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

}  // namespace

std::string ProgressLine(std::string_view label, std::uint64_t done, std::uint64_t total,
                         std::uint64_t elapsedUs, int width) {
  done = std::min(done, total);
  const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  std::string head(label);
  head.resize(std::max<std::size_t>(head.size(), 7), ' ');
  char counts[64];
  std::snprintf(counts, sizeof counts, " %llu/%llu B %3d%%", static_cast<unsigned long long>(done),
                static_cast<unsigned long long>(total), static_cast<int>(fraction * 100));
  std::string tail = counts;
  if (elapsedUs >= kSettleUs && done > 0) {
    const double rate = static_cast<double>(done) * 1e6 / static_cast<double>(elapsedUs);
    const auto left = static_cast<std::uint64_t>(static_cast<double>(total - done) / rate + 0.5);
    tail += "  " + Rate(rate) + "  " + Minutes(left) + " left";
  }
  // The last column stays free: a line that fills it wraps on some terminals.
  const auto room = static_cast<std::size_t>(std::max(width - 1, 0));
  if (head.size() + 2 + 8 + tail.size() > room) tail = counts;
  if (head.size() + 2 + 8 + tail.size() > room) tail.clear();
  const std::size_t barWidth = std::min<std::size_t>(
      kBarWidth, room > head.size() + 2 + tail.size() ? room - head.size() - 2 - tail.size() : 0);
  const auto filled = static_cast<std::size_t>(fraction * static_cast<double>(barWidth));
  std::string line =
      head + '[' + std::string(filled, '#') + std::string(barWidth - filled, '.') + ']' + tail;
  if (line.size() > room) line.resize(room);
  return line;
}

Progress::Progress(Console& console, bool shown, std::string label, std::uint64_t total)
    : console_(console),
      shown_(shown && console.errTerminal),
      label_(std::move(label)),
      total_(total),
      startUs_(console.nowUs()) {
  if (shown_) Draw(startUs_);
}

Progress::~Progress() {
  if (drawn_ && !finished_) console_.err << '\n' << std::flush;
}

void Progress::Update(std::uint64_t done) {
  done_ = done;
  if (!shown_) return;
  const std::uint64_t now = console_.nowUs();
  if (now - drawnUs_ >= kRedrawUs) Draw(now);
}

void Progress::Finish() {
  done_ = total_;
  if (!shown_ || finished_) return;
  Draw(console_.nowUs());
  console_.err << '\n' << std::flush;
  finished_ = true;
}

void Progress::Clear() {
  if (drawn_ && !finished_) console_.err << "\r\x1b[K" << std::flush;
  finished_ = true;
}

void Progress::Draw(std::uint64_t nowUs) {
  // Carriage return, the line, then erase whatever a longer line left.
  console_.err << '\r' << ProgressLine(label_, done_, total_, nowUs - startUs_, console_.errColumns)
               << "\x1b[K" << std::flush;
  drawnUs_ = nowUs;
  drawn_ = true;
}

}  // namespace orutool
