/*
 * Tests cli_support: parsing long names, aliases, inline values and the "--" marker; the subject
 * each error names; strict whole-number parsing; and that AtomicOutputFile replaces a file only on
 * commit.
 */
#include "tools/cli_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kal::cli {
namespace {

namespace fs = std::filesystem;

// `words` is held by value so that the data() pointers stay valid through parseArgs; words[0]
// plays the command name, which is skipped.
ParsedArgs parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  return parseArgs(static_cast<int>(argv.size()), argv.data(),
                   {{"--output", "-o", true}, {"--rate", "", true}, {"--large", "", false}});
}

TEST(CliSupport, ParsesOptionsAndPositionals) {
  // "-odd.png" comes after "--", so it is positional, not an unknown "-o" form.
  const ParsedArgs a = parse({"cmd", "in.png", "-o", "x.wav", "--rate=9600", "--large", "--", "-odd.png"});
  EXPECT_EQ(a.positional, (std::vector<std::string>{"in.png", "-odd.png"}));
  EXPECT_EQ(a.value("--output"), "x.wav");
  EXPECT_EQ(a.intValue("--rate", 48000, 1, 100000), 9600);
  EXPECT_TRUE(a.has("--large"));
  EXPECT_FALSE(a.helpRequested);
  EXPECT_TRUE(parse({"cmd", "-h"}).helpRequested);
  EXPECT_EQ(parse({"cmd"}).intValue("--rate", 48000, 1, 100000), 48000);
}

TEST(CliSupport, BadCommandLinesNameTheOption) {
  const struct {
    std::vector<std::string> words;
    std::string subject;
  } cases[] = {
      {{"cmd", "--speed", "3"}, "--speed"},
      {{"cmd", "-o"}, "-o"},
      {{"cmd", "--large=yes"}, "--large"},
  };
  // Each case must throw; reaching ADD_FAILURE means it parsed.
  for (const auto& c : cases) {
    try {
      parse(c.words);
      ADD_FAILURE() << c.subject;
    } catch (const CommandError& e) {
      EXPECT_EQ(e.subject(), c.subject);
    }
  }
  // "0" and "100001" lie just outside [1, 100000]; "" and "12x" are not plain digits.
  for (const char* text : {"", "12x", "0", "100001", "-5"}) {
    EXPECT_THROW(parseInt("--rate", text, 1, 100000), CommandError) << text;
  }
}

TEST(CliSupport, OutputFileAppearsOnlyOnCommit) {
  // The process id in the folder name keeps parallel test runs apart.
  const fs::path dir = fs::temp_directory_path() / ("kal_cli_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string target = (dir / "out.bin").string();
  std::ofstream(target) << "old";
  {
    AtomicOutputFile out(target);
    out.write("new", 3);
  }  // not committed: the old file stays, no temporary is left
  // One entry means only out.bin, still holding "old", is left: the temporary file is gone too.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  {
    AtomicOutputFile out(target);
    out.write("new", 3);
    out.commit();
  }
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // The folder "no" does not exist, so the constructor itself throws.
  EXPECT_THROW(AtomicOutputFile((dir / "no" / "out.bin").string()), CommandError);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kal::cli
