#pragma once
// Test support for the kalvox command tests: a temporary folder per test and
// a way to run the built kalvox (found through KAL_BIN) inside it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kal {

class KalvoxCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KAL_BIN");
    ASSERT_NE(bin, nullptr) << "KAL_BIN must name the build's bin folder";
    kalvox_ = std::filesystem::path(bin) / "kalvox";
    std::string pattern = (std::filesystem::temp_directory_path() / "kal_command_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs kalvox with `args` in the test folder; returns the exit status, with
  // standard output in lastOutput_ and standard error in lastError_.
  int kalvox(const std::string& args) {
    const std::string out = path(".stdout"), err = path(".stderr");
    const std::string command =
        "cd '" + dir_.string() + "' && '" + kalvox_.string() + "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    lastOutput_ = slurp(out);
    lastError_ = slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path kalvox_;
  std::filesystem::path dir_;
  std::string lastOutput_;
  std::string lastError_;
};

}  // namespace kal
