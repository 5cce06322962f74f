// The user guides against the program itself: a placeholder added to the line template, a
// shortcut added to the action table or a picture gone missing makes the guide wrong, and
// this test says where.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "listing/file_line.h"

#ifdef _WIN32
#include <windows.h>

#include "app/actions_win.h"
#endif

namespace {

const std::string kDocs = QUORVEL_DOCS_DIR;

#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The rows of the Markdown tables of a text: its lines that begin with "|".
std::vector<std::string> TableRows(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] == '|') rows.push_back(line);
    start = end + 1;
  }
  return rows;
}

// The first cell of a table row, trimmed.
std::string FirstCell(const std::string& row) {
  const std::size_t end = row.find('|', 1);
  std::string cell = row.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  const std::size_t first = cell.find_first_not_of(' ');
  const std::size_t last = cell.find_last_not_of(' ');
  return first == std::string::npos ? "" : cell.substr(first, last - first + 1);
}

class GuideTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Guide() const {
    const std::string text = ReadFile(kDocs + kSeparator + GetParam());
    EXPECT_FALSE(text.empty()) << GetParam() << " is missing or empty";
    return text;
  }
};

// Each placeholder and the "\t" escape head a row of the guide's table, written as code.
TEST_P(GuideTest, EveryPlaceholderHasARowOfItsOwn) {
  std::vector<std::string> firsts;
  for (const std::string& row : TableRows(Guide())) firsts.push_back(FirstCell(row));
  std::vector<std::string> wanted = {"`\\t`"};
  ASSERT_GE(LineTemplatePlaceholders().size(), 13u);
  for (std::string_view placeholder : LineTemplatePlaceholders()) {
    std::string cell = "`";
    cell.append(placeholder).append("`");
    wanted.push_back(cell);
  }
  for (const std::string& cell : wanted) {
    EXPECT_NE(std::find(firsts.begin(), firsts.end(), cell), firsts.end())
        << GetParam() << " has no table row for " << cell;
  }
}

// Every picture named exists beside the guide and is a PNG.
TEST_P(GuideTest, EveryPictureItNamesExists) {
  const std::string text = Guide();
  const std::regex image(R"(!\[[^\]]*\]\(([^)\s]+)\))");
  int count = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), image);
       it != std::sregex_iterator(); ++it) {
    std::string relative = (*it)[1].str();
    ++count;
    EXPECT_EQ(relative.rfind("images/", 0), 0u) << relative << " lies outside docs/images";
    for (char& c : relative) {
      if (c == '/') c = kSeparator;
    }
    const std::string bytes = ReadFile(kDocs + kSeparator + relative);
    EXPECT_GT(bytes.size(), 1000u) << (*it)[1].str() << " is missing or nearly empty";
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8))
        << (*it)[1].str() << " is no PNG";
  }
  EXPECT_GE(count, 8) << GetParam() << " shows too few pictures";
}

#ifdef _WIN32
std::string Utf8(const char* ansi) {
  const int wide_length = MultiByteToWideChar(932, 0, ansi, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(932, 0, ansi, -1, wide.data(), wide_length);
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

// A menu caption as the guide writes it: without its access key "(&X)" and its "...".
std::string PlainCaption(const char* caption) {
  const std::string text = Utf8(caption);
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "(&") == 0) {
      i += 3;
    } else if (text.compare(i, 3, "...") == 0) {
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// Every command with a shortcut has a row in the Japanese shortcut table naming both.
TEST(GuideShortcutTest, EveryShortcutOfTheProgramHasARow) {
  const std::vector<std::string> rows = TableRows(ReadFile(kDocs + "\\guide.ja.md"));
  int shortcuts = 0;
  for (const Action& action : AllActions()) {
    if (!action.shortcut_text) continue;
    ++shortcuts;
    std::string keys_cell = "| ";
    keys_cell.append(action.shortcut_text).append(" |");
    const std::string caption = PlainCaption(action.caption);
    const bool found = std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
      return row.find(keys_cell) != std::string::npos && row.find(caption) != std::string::npos;
    });
    EXPECT_TRUE(found) << "no row \"" << keys_cell << " ... " << caption << " ...\"";
  }
  EXPECT_GE(shortcuts, 10);
}
#endif

INSTANTIATE_TEST_SUITE_P(Guides, GuideTest, ::testing::Values("guide.ja.md", "guide.en.md"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[6] == 'j' ? "Japanese" : "English");
                         });

}  // namespace
