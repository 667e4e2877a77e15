// mkissue run as a program, in a scratch folder of each test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace mkissuetest {

struct Result {
  int Code;
  std::string Out, Err;
};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("mkissue_" + std::to_string(getpid()) + "_" + test->test_suite_name() + "_" + test->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Tool() { return std::string(MAG_BIN_DIR) + "/mkissue"; }

  // mkissue with args, its output and its errors caught in files of the
  // test's folder; inFolder runs it there, so that relative names are its.
  Result RunTool(const std::string& args, bool inFolder) const {
    std::string out = Path("stdout"), err = Path("stderr");
    std::string cmd = (inFolder ? "cd " + dir_.string() + " && " : std::string()) + Tool() + " " + args +
                      " >" + out + " 2>" + err;
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  const std::string fixture_ = std::string(MAG_FIXTURE_DIR) + "/sample_issue.txt";
  std::filesystem::path dir_;
};

}  // namespace mkissuetest
