/*
 * Holds the installed URL opener and offers one that starts a desktop program.
 * openURLWithDesktopProgram checks the scheme, then the header fields of a mail address, and only
 * then spawns the program and blocks until it ends. Failures pass through one helper that logs the
 * reason and returns it as the status.
 */
#include "platform/ui/SystemURLOpener.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/base/Log.h"
#include "platform/base/ServiceSlot.h"

extern char** environ;

namespace ui {

namespace {

constexpr const char* kSystemURLOpenerLog = "ui.openurl";

base::ServiceSlot<SystemURLOpener>& openerSlot() {
  static base::ServiceSlot<SystemURLOpener> opener;
  return opener;
}

std::string lowerCased(std::string text) {
  // std::tolower is undefined for negative values, which a plain char may hold, hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string lowerScheme(const std::string& url) {
  return lowerCased(url.substr(0, url.find(':')));
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name of a "mailto:" header field, its escapes undone.
std::string mailtoFieldName(const std::string& field) {
  const std::string name = field.substr(0, field.find('='));
  std::string decoded;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Escapes are undone before the name is compared, so "%53ubject" counts as "subject". An
    // incomplete or non-hex escape is kept as it stands.
    if (name[i] == '%' && i + 2 < name.size() && hexValue(name[i + 1]) >= 0 &&
        hexValue(name[i + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(name[i + 1]) * 16 + hexValue(name[i + 2]));
      i += 2;
    } else {
      decoded += name[i];
    }
  }
  return lowerCased(decoded);
}

// The first header field of a "mailto:" address that a mail program is not
// to be handed (some attach the files that "attach" names), or nothing.
std::optional<std::string> refusedMailtoField(const std::string& url) {
  const std::size_t query = url.find('?');
  if (query == std::string::npos) return std::nullopt;
  std::size_t start = query + 1;
  // Walks the fields between "&" signs. An empty field, as in "a&&b", is skipped, and after the
  // last one start becomes size + 1, which ends the loop.
  while (start <= url.size()) {
    std::size_t end = url.find('&', start);
    if (end == std::string::npos) end = url.size();
    const std::string field = url.substr(start, end - start);
    if (!field.empty()) {
      const std::string name = mailtoFieldName(field);
      if (name != "to" && name != "cc" && name != "bcc" && name != "subject" && name != "body") {
        return name;
      }
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

void setSystemURLOpener(SystemURLOpener opener) {
  if (opener) {
    openerSlot().install(std::move(opener));
  } else {
    openerSlot().reset();
  }
}

SystemURLOpener systemURLOpener() {
  return openerSlot().get();
}

base::Status openURLWithDesktopProgram(const std::string& url, const std::string& program) {
  const auto fail = [](std::string why) {
    base::logWarning(kSystemURLOpenerLog) << why;
    return base::Status::failure(std::move(why));
  };
  // Without a colon the scheme is empty, which the next test refuses.
  const std::string scheme = url.find(':') == std::string::npos ? "" : lowerScheme(url);
  if (scheme != "http" && scheme != "https" && scheme != "mailto") {
    return fail("refused to open a URL of scheme \"" + scheme + "\" outside the program");
  }
  if (scheme == "mailto") {
    if (const auto field = refusedMailtoField(url)) {
      return fail("refused to hand the mail field \"" + *field + "\" to the mail program");
    }
  }
  // One argument, no shell: nothing in the URL is interpreted on the way.
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()),
                          nullptr};
  pid_t pid = 0;
  // posix_spawnp searches the PATH and returns the error number itself, so the message uses that
  // value and not errno.
  const int spawned = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) return fail("cannot start " + program + ": " + std::strerror(spawned));
  int status = 0;
  // A signal can interrupt the wait, which is then simply repeated. Waiting also collects the
  // child, so no zombie process remains.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail("lost " + program + ": " + std::strerror(errno));
  }
  // Death by a signal counts as a failure just like a nonzero exit code.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return fail(program + " could not open the URL");
  }
  return {};
}

}  // namespace ui
