// The caption crawl through whole cycles, and reading the caption file.
#include "transmitter/caption/caption_crawl.h"
#include "transmitter/caption/caption_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kal {
namespace {

std::u32string U(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

std::string ascii(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) out.push_back(c == kSlashedZero ? '@' : static_cast<char>(c));
  return out;
}

// The windows shown on the first pictures after the crawl is switched on.
std::vector<std::string> windows(const std::string& text, int pictures) {
  CaptionCrawl crawl;
  crawl.toggle();
  std::vector<std::string> shown;
  for (int i = 0; i < pictures; ++i) {
    auto window = crawl.step(U(text));
    EXPECT_TRUE(window.has_value());
    shown.push_back(ascii(window.value_or(U"")));
  }
  return shown;
}

TEST(CaptionCrawl, WindowsThroughWholeCycles) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;  // picture 1, 2, ... after switching on
  } cases[] = {
      // 21 characters: 1-11 ... 10-20, then 12-21 + 1, ... 21 + 1-10, and the
      // cycle of 20 starts again; the window starting at character 11 is skipped.
      {"21 chars", "abcdefghijklmnopqrstu", {"abcdefghijk", "bcdefghijkl", "cdefghijklm", "defghijklmn", "efghijklmno",
                                             "fghijklmnop", "ghijklmnopq", "hijklmnopqr", "ijklmnopqrs", "jklmnopqrst",
                                             "lmnopqrstua", "mnopqrstuab", "nopqrstuabc", "opqrstuabcd", "pqrstuabcde",
                                             "qrstuabcdef", "rstuabcdefg", "stuabcdefgh", "tuabcdefghi", "uabcdefghij",
                                             "abcdefghijk", "bcdefghijkl"}},
      // Shorter than 12: every window wraps; at 6 or fewer the whole text follows
      // the rest, so the length changes.
      {"6 chars", "ABCDEF", {"BCDEFABCDEF", "CDEFABCDEF", "DEFABCDEF", "EFABCDEF", "FABCDEF", "BCDEFABCDEF"}},
      {"8 chars",
       "ABCDEFGH",
       {"BCDEFGHABCD", "CDEFGHABCDE", "DEFGHABCDEF", "EFGHABCDEFG", "FGHABCDEFGH", "GHABCDEFGH", "HABCDEFGH",
        "BCDEFGHABCD"}},
      // One character: after the first picture, always the character twice.
      {"1 char", "X", {"X", "XX", "XX", "XX"}},
      {"empty", "", {"", "", ""}},
      // Zeros are shown slashed (written @ here).
      {"zeros", "A0B", {"@BA@B", "BA@B", "@BA@B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(windows(c.text, static_cast<int>(c.expected.size())), c.expected) << c.name;
}

TEST(CaptionCrawl, OffShowsNothingAndRestartsAtTheFirstCharacter) {
  const std::u32string text = U"abcdefghijklmnopqrstu";
  CaptionCrawl crawl;
  EXPECT_FALSE(crawl.step(text).has_value());
  EXPECT_EQ(crawl.position(), 0);
  crawl.toggle();
  for (int i = 0; i < 5; ++i) crawl.step(text);
  EXPECT_EQ(crawl.position(), 5);
  crawl.toggle();
  EXPECT_FALSE(crawl.step(text).has_value());
  EXPECT_EQ(crawl.position(), 0);
  crawl.toggle();
  EXPECT_EQ(ascii(*crawl.step(text)), "abcdefghijk");
  // An empty text never wraps: the position keeps growing.
  for (int i = 0; i < 3; ++i) crawl.step(U"");
  EXPECT_EQ(crawl.position(), 4);
}

TEST(CaptionText, FirstFieldRules) {
  struct Case {
    std::string bytes;
    std::u32string field;
  } cases[] = {
      {"Kalvox test, second field\r\n", U"Kalvox test"},
      {"   leading spaces\r\n", U"leading spaces"},
      {"  \"quoted, with comma\r\nand a line\" , next", U"quoted, with comma\r\nand a line"},
      {"\"no closing quote", U"no closing quote"},
      {"\r\nsecond line only", U""},
      {"\nsecond line only", U""},
      {"unix line\nmore", U"unix line"},
      {"tab\tdropped\x1a after the end mark", U"tabdropped"},
      {"", U""},
      {"caf\xc3\xa9 utf-8", U"caf\u00e9 utf-8"},
      {"caf\xe9 \x80 1252", U"caf\u00e9 \u20ac 1252"},
      {std::string(300, 'x'), std::u32string(255, U'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(firstCaptionField(c.bytes), c.field) << c.bytes;
}

TEST(CaptionText, ReadsTheFileAfreshAndMissingFileIsEmpty) {
  namespace fs = std::filesystem;
  const fs::path path = fs::temp_directory_path() / ("kal_caption_" + std::to_string(::getpid()) + ".ini");
  bool found = true;
  EXPECT_EQ(readCaptionFile(path.string(), &found), U"");
  EXPECT_FALSE(found);
  std::ofstream(path) << "first 0,second";
  EXPECT_EQ(readCaptionFile(path.string(), &found), U"first 0");
  EXPECT_TRUE(found);
  std::ofstream(path) << "changed";
  EXPECT_EQ(readCaptionFile(path.string()), U"changed");
  fs::remove(path);
}

}  // namespace
}  // namespace kal
