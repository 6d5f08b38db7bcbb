#pragma once

#include <optional>
#include <string>

#include "citygen/Status.h"

namespace base {
class CommandLine;
}

// The citygen commands that write the renderer's files from their JSON
// inputs (see RendererInputs.h):
//   citygen binarymap --in MAP.json --out FILE.orvbin
//   citygen style --in STYLE.json --out DIR --name NAME
//       (DIR/NAME.rsdb and the icons in DIR/icons/<n>x/)
//   citygen addon --in ADDON.json --out FILE.orvdbAddon
namespace citygen {

extern const char kRendererCommandsUsage[];

// Runs `command` when it is one of these; nothing when it is not. On
// success `report` says what was written.
std::optional<Status> runRendererCommand(const std::string& command, const base::CommandLine& args,
                                         std::string& report);

}  // namespace citygen
