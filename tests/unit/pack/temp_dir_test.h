// A test fixture with a fresh temporary directory for each test, and the
// helpers the command-line tests of the package writer share.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TempDirTest : public ::testing::Test {
 protected:
  using Data = std::vector<unsigned char>;

  void SetUp() override {
    char tmpl[] = "/tmp/mvlf-pack-test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { Run("rm -rf '" + dir_ + "'"); }

  // Runs a shell command with its output discarded; returns its exit code.
  static int Run(const std::string& cmd) {
    int r = system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const Data& data) const {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  Data Read(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    return Data(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

  std::string dir_;
};
