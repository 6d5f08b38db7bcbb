#pragma once

#include <functional>
#include <string>

#include "platform/base/Status.h"

namespace ui {

// What hands a URL to the desktop. Application::openURL records every URL it
// accepts and, when the program has installed an opener, passes it on; tests
// install none. Main thread.
using SystemURLOpener = std::function<bool(const std::string& url)>;
// An empty opener removes the installed one.
void setSystemURLOpener(SystemURLOpener opener);
SystemURLOpener systemURLOpener();

// Opens an http, https or "mailto:" URL with `program` ("xdg-open" on the
// desktop), the URL as its one argument and without a shell, and waits for
// the program to return. Any other URL is refused, and so is a "mailto:"
// address with a header field other than to, cc, bcc, subject and body
// (mail programs attach the files that some name); every failure is also
// logged.
base::Status openURLWithDesktopProgram(const std::string& url,
                                       const std::string& program = "xdg-open");

}  // namespace ui
