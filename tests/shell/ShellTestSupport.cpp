/*
 * Gives each shell test a clean process state and puts back what it changed. SetUp() clears the
 * language variables and the shell's caches, and TearDown() resets the shell and device state and
 * restores the environment. In between, a test may call writeInfo() for a special Info.json and
 * then configure(), which writes the default one only if writeInfo() has not run.
 */
#include "ShellTestSupport.h"

#include <cstdlib>

#include "platform/base/Files.h"
#include "platform/base/Status.h"
#include "platform/device/DeviceFacts.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVShellSetup.h"

namespace shelltest {

void ShellTest::SetUp() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) setEnv(name, std::nullopt);
  ORVShellSetup::resetCachesForTesting();
}

void ShellTest::TearDown() {
  ORVShellSetup::setLocationProviderForTesting(nullptr);
  ORVShellSetup::resetCachesForTesting();
  ORVApplicationBundle::resetForTesting();
  // Tests replace the device facts through their launch options, so the facts are detected afresh
  // for whichever test runs next.
  device::setFacts(device::DeviceFacts::detect());
  for (const auto& [name, value] : savedEnv_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

void ShellTest::setEnv(const std::string& name, const std::optional<std::string>& value) {
  // Only the first call for a name saves its value. SetUp() clears LANG through here, so a test
  // that later sets LANG to French still gets the original back in TearDown().
  if (!savedEnv_.count(name)) {
    const char* old = std::getenv(name.c_str());
    // The text is copied before setenv() or unsetenv() below can invalidate the pointer from
    // getenv(). A variable that was not set is saved as nullopt, which makes TearDown() unset it
    // again.
    savedEnv_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

void ShellTest::writeResource(const std::string& relativePath, const std::string& contents) {
  std::string path = base::files::join(resourcesDir(), relativePath);
  std::string dir = path.substr(0, path.rfind('/'));
  // A failed ASSERT here leaves only this helper; the calling test carries on.
  ASSERT_TRUE(base::files::createDirectories(dir));
  ASSERT_TRUE(base::files::writeFileAtomically(path, contents));
}

void ShellTest::writeInfo(const nlohmann::json& overrides) {
  nlohmann::json info = {{"CFBundleIdentifier", "com.orvane.citymaps"},
                         {"CFBundleDisplayName", "Orvane"},
                         {"CFBundleName", "Orvane"},
                         {"CFBundleShortVersionString", "2.4.1"},
                         {"BETA_VERSION", "0"},
                         {"HUB_URL", "http://127.0.0.1:1/hub/"}};
  for (auto it = overrides.begin(); it != overrides.end(); ++it) {
    // A null override removes the key from the file instead of writing a JSON null, so a test can
    // leave out one of the defaults.
    if (it.value().is_null()) {
      info.erase(it.key());
    } else {
      info[it.key()] = it.value();
    }
  }
  writeResource("Info.json", info.dump(2));
  infoWritten_ = true;
}

ORVLaunchOptions ShellTest::options() const {
  ORVLaunchOptions o;
  o.storage = storageDir();
  o.resources = resourcesDir();
  o.networkInterface = "";
  return o;
}

void ShellTest::configure(const ORVLaunchOptions& o) {
  if (!infoWritten_) writeInfo();
  const base::Status configured = ORVShellSetup::configure(o);
  ASSERT_TRUE(configured.ok()) << configured.error();
}

// Info.json keeps its own identifier; the edition is chosen through the launch option.
void ShellTest::configureWithBundleId(const std::string& bundleId) {
  ORVLaunchOptions o = options();
  o.bundleIdentifier = bundleId;
  configure(o);
}

}  // namespace shelltest
