#pragma once

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/ORVLaunchOptions.h"
#include "support/TempDir.h"

namespace shelltest {

// A self-contained shell for one test: an application package with an
// Info.json in a temporary directory, storage below it, the language
// variables cleared, and every process-wide cache of the shell reset before
// and after the test.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string resourcesDir() const { return temp_.file("resources"); }
  std::string storageDir() const { return temp_.file("storage"); }
  // Writes a file below the resources directory.
  void writeResource(const std::string& relativePath, const std::string& contents);
  // Writes Info.json with these keys over the defaults.
  void writeInfo(const nlohmann::json& overrides = nlohmann::json::object());
  // Options rooted in this test's directories.
  ORVLaunchOptions options() const;
  // Writes Info.json (unless written already) and configures the shell.
  void configure(const ORVLaunchOptions& options);
  void configureWithBundleId(const std::string& bundleId);
  // Sets (or, with nothing, unsets) an environment variable until TearDown.
  void setEnv(const std::string& name, const std::optional<std::string>& value);

  orvtest::TempDir temp_;

 private:
  bool infoWritten_ = false;
  std::map<std::string, std::optional<std::string>> savedEnv_;
};

}  // namespace shelltest
