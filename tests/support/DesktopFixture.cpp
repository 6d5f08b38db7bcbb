#include "support/DesktopFixture.h"

#include <utility>

#include "platform/base/Files.h"

namespace orvtest {

namespace {

// Generous bounds: on a loaded machine a start under AddressSanitizer takes
// a while; none of them is waited out when things go well.
constexpr double kServerSeconds = 60;
constexpr double kStartSeconds = 180;
constexpr double kIdleSeconds = 120;

}  // namespace

void DesktopFixture::SetUp() {
  // orvane draws with SDL's software renderer here (DesktopProgram says so).
  auto server =
      XvfbServer::start(displayWidth_, displayHeight_, kServerSeconds, XvfbServer::Gl::LeftOut);
  ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
  server_ = std::move(*server);
  storage_ = dir_.file("storage");
  ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
}

std::unique_ptr<DesktopProgram> DesktopFixture::startProgram(
    const std::string& logName, const std::vector<std::string>& more,
    const DesktopProgram::Environment& environment, bool settle) {
  const std::string socket = dir_.file("control-" + std::to_string(++started_) + ".sock");
  DesktopProgram::Environment variables = environment;
  variables.emplace_back("ORVANE_TEST_CONTROL", socket);
  std::vector<std::string> arguments{"--storage", storage_,    "--resources",
                                     resources_,  "--network", network_};
  arguments.insert(arguments.end(), more.begin(), more.end());
  std::string problem;
  auto program =
      DesktopProgram::start(*server_, "orvane", arguments, dir_.file(logName), &problem, variables);
  if (!program) {
    ADD_FAILURE() << problem;
    return nullptr;
  }
  if (!program->waitForWindow("Orvane", kStartSeconds)) {
    ADD_FAILURE() << "no window titled Orvane: " << program->log();
    return nullptr;
  }
  auto control = ControlChannel::connect(socket, kStartSeconds, &problem);
  if (!control) {
    ADD_FAILURE() << problem << "\n" << program->log();
    return nullptr;
  }
  if (settle && !control->waitForIdle(kIdleSeconds)) {
    ADD_FAILURE() << "the started program: " << control->error();
    return nullptr;
  }
  program->setControl(std::move(control));
  return program;
}

void DesktopFixture::stopProgram(DesktopProgram& program) {
  program.close();
  EXPECT_EQ(program.waitForExit(kStartSeconds), 0) << program.log();
}

gfx::Image DesktopFixture::screenshot(DesktopProgram& program, const std::string& name) {
  if (!program.control().waitForIdle(kIdleSeconds)) {
    ADD_FAILURE() << name << ": " << program.control().error();
    return {};
  }
  // The frame shown is current; the X server has it once a capture agrees
  // with the next one.
  gfx::Image shot = program.captureWhenSteady(30, 0.1, 2);
  EXPECT_FALSE(shot.isNull()) << "no picture of " << name;
  if (!shot.isNull()) saveScreenshot(shot, screenshotFolder_ + "/" + name);
  return shot;
}

}  // namespace orvtest
