#pragma once

#include <memory>
#include <string>

#include <sys/types.h>

#include "platform/base/Status.h"

namespace orvtest {

// A virtual X server (Xvfb) for tests that open real windows. It takes a free
// display number itself and reports it when ready; the object stops it.
// start() fails with the reason, never hangs: Xvfb missing, ending early or
// silent for `timeoutSeconds`.
class XvfbServer {
 public:
  // Whether the server offers OpenGL (GLX) to its clients. Loading it (Mesa
  // and its compiler) is most of the server's start; a test whose programs
  // draw with SDL's software renderer leaves it out.
  enum class Gl { Offered, LeftOut };

  static base::Result<std::unique_ptr<XvfbServer>> start(int width, int height,
                                                         double timeoutSeconds = 15,
                                                         Gl gl = Gl::Offered);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N"
  const std::string& display() const { return display_; }
  // Points DISPLAY of this process at the server, and SDL at X11.
  void useInThisProcess() const;

 private:
  XvfbServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}

  pid_t pid_;
  std::string display_;
};

}  // namespace orvtest
