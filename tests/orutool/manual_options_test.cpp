// The manual page's option list says what the options table says: each
// option once, under the common options or the command options as orutool
// takes it, with the same names, value name and text; and the page names no
// option the table lacks, nor another value name for one.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"

#ifndef ORUTOOL_MANUAL
#error "ORUTOOL_MANUAL names the manual page's Markdown source"
#endif

namespace orutool {
namespace {

// The text a reader sees: without the emphasis marks and escapes, each run of
// white space as one space.
std::string Plain(const std::string& markdown) {
  std::string text;
  for (std::size_t at = 0; at < markdown.size(); ++at) {
    if (markdown[at] == '\\' && at + 1 < markdown.size())
      text += markdown[++at];
    else if (markdown[at] != '*')
      text += markdown[at];
  }
  std::istringstream words(text);
  std::string out;
  std::string word;
  while (words >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

struct ManualEntry {
  std::string section;             // "Common options" or "Command options"
  std::vector<std::string> names;  // "-d", "--device"
  std::string value;               // the value's name; empty for a switch
  std::string text;                // the description, as plain text
};

// The entries of the OPTIONS section: a term line ("**-d**, **\--device**
// *PATH*"), then its description (":   ...") up to a blank line.
std::vector<ManualEntry> OptionsInManual(const std::string& page) {
  static const std::regex kName(R"(\*\*\\?(--?[A-Za-z][A-Za-z-]*)\*\*)");
  static const std::regex kValue(R"((^|[^*])\*([A-Z]+)\*)");
  std::vector<ManualEntry> entries;
  std::istringstream lines(page);
  std::string line;
  bool inOptions = false;
  std::string section;
  ManualEntry* entry = nullptr;
  while (std::getline(lines, line)) {
    if (line.starts_with("# ")) inOptions = line == "# OPTIONS";
    if (!inOptions) continue;
    if (line.starts_with("## ")) section = line.substr(3);
    if (line.empty()) entry = nullptr;
    if (entry != nullptr) {
      entry->text = Plain(entry->text + " " + (line.starts_with(":") ? line.substr(1) : line));
    } else if (line.starts_with("**")) {
      entry = &entries.emplace_back(ManualEntry{section, {}, "", ""});
      for (auto it = std::sregex_iterator(line.begin(), line.end(), kName);
           it != std::sregex_iterator(); ++it)
        entry->names.push_back((*it)[1]);
      std::smatch value;
      const std::string rest = std::regex_replace(line, kName, "");
      if (std::regex_search(rest, value, kValue)) entry->value = value[2];
    }
  }
  return entries;
}

const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& row : OptionTable())
    if (name == row.shortName || name == row.longName) return &row;
  return nullptr;
}

class ManualPage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream file(ORUTOOL_MANUAL, std::ios::binary);
    ASSERT_TRUE(file) << ORUTOOL_MANUAL;
    page_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::string page_;
};

TEST_F(ManualPage, ListsEachOptionOfTheTableAsTheTableHasIt) {
  const std::vector<ManualEntry> entries = OptionsInManual(page_);
  ASSERT_FALSE(entries.empty()) << "no OPTIONS section in " << ORUTOOL_MANUAL;
  std::map<Option, int> listed;
  for (const ManualEntry& entry : entries) {
    ASSERT_FALSE(entry.names.empty()) << entry.text;
    const OptionRow* row = FindOption(entry.names.back());
    if (row == nullptr) {
      ADD_FAILURE() << "the manual lists " << entry.names.back() << ", which orutool lacks";
      continue;
    }
    ++listed[row->id];
    std::vector<std::string> names;
    if (!row->shortName.empty()) names.emplace_back(row->shortName);
    names.emplace_back(row->longName);
    EXPECT_EQ(entry.names, names) << row->longName;
    EXPECT_EQ(entry.value, row->value) << row->longName;
    EXPECT_EQ(entry.text, row->manual) << row->longName;
    EXPECT_EQ(entry.section, IsCommon(*row) ? "Common options" : "Command options")
        << row->longName;
  }
  for (const OptionRow& row : OptionTable())
    EXPECT_EQ(listed[row.id], 1) << row.longName << " in the manual's option list";
}

// Everywhere on the page (the synopses of the commands too), an option is
// one of the table's, and a value after it has the table's name.
TEST_F(ManualPage, NamesOnlyTheTablesOptionsAndValueNames) {
  static const std::regex kMention(R"(\*\*\\?(--?[A-Za-z][A-Za-z-]*)\*\*( \*([A-Z]+)\*)?)");
  int mentions = 0;
  for (auto it = std::sregex_iterator(page_.begin(), page_.end(), kMention);
       it != std::sregex_iterator(); ++it) {
    ++mentions;
    const std::string name = (*it)[1];
    const OptionRow* row = FindOption(name);
    if (row == nullptr) {
      ADD_FAILURE() << "the manual names " << name << ", which orutool lacks";
      continue;
    }
    if ((*it)[2].matched) {
      EXPECT_EQ((*it)[3].str(), row->value) << it->str();
    }
  }
  EXPECT_GT(mentions, 0);
}

}  // namespace
}  // namespace orutool
