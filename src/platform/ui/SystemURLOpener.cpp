#include "platform/ui/SystemURLOpener.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/base/Log.h"

extern char** environ;

namespace ui {

namespace {

constexpr const char* kSystemURLOpenerLog = "ui.openurl";

SystemURLOpener& openerSlot() {
  static SystemURLOpener opener;
  return opener;
}

std::string lowerScheme(const std::string& url) {
  std::string scheme = url.substr(0, url.find(':'));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

}  // namespace

void setSystemURLOpener(SystemURLOpener opener) {
  openerSlot() = std::move(opener);
}

const SystemURLOpener& systemURLOpener() {
  return openerSlot();
}

base::Status openURLWithDesktopProgram(const std::string& url, const std::string& program) {
  const auto fail = [](std::string why) {
    base::logWarning(kSystemURLOpenerLog) << why;
    return base::Status::failure(std::move(why));
  };
  const std::string scheme = url.find(':') == std::string::npos ? "" : lowerScheme(url);
  if (scheme != "http" && scheme != "https") {
    return fail("refused to open a URL of scheme \"" + scheme + "\" outside the program");
  }
  // One argument, no shell: nothing in the URL is interpreted on the way.
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()),
                          nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) return fail("cannot start " + program + ": " + std::strerror(spawned));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail("lost " + program + ": " + std::strerror(errno));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return fail(program + " could not open the URL");
  }
  return {};
}

}  // namespace ui
