/*
 * Dispatches the three commands that turn a JSON input into a renderer file. Each branch loads its
 * description and hands it to the matching writer. A single Status runs through both steps: a
 * failed load fills it and yields no value, so the writer is skipped and the load error is what
 * the caller gets.
 */
#include "citygen/RendererCommands.h"

#include "citygen/RendererInputs.h"
#include "platform/base/CommandLine.h"

namespace citygen {

const char kRendererCommandsUsage[] =
    "       citygen binarymap --in MAP.json --out FILE.orvbin\n"
    "       citygen style --in STYLE.json --out DIR --name NAME\n"
    "       citygen addon --in ADDON.json --out FILE.orvdbAddon\n";

std::optional<Status> runRendererCommand(const std::string& command, const base::CommandLine& args,
                                         std::string& report) {
  // Tested before the options, so that a command belonging to another handler gets nothing back
  // instead of a complaint about --in and --out.
  if (command != "binarymap" && command != "style" && command != "addon") return std::nullopt;
  const auto in = args.value("in");
  const auto out = args.value("out");
  if (!in || !out) return Status::failure(command + " needs --in and --out");
  Status status;
  if (command == "binarymap") {
    const auto input = loadBinaryMapInput(*in, status);
    if (input) status = OrvbinWriter::write(*out, *input);
    // The report is set only on success; after a failure it keeps whatever the caller put there.
    if (status.ok()) report = "wrote " + *out;
  } else if (command == "style") {
    const auto name = args.value("name");
    if (!name) return Status::failure("style needs --name");
    const auto style = loadStyleDescription(*in, status);
    if (style) status = StyleDatabaseWriter::write(*out, *name, *style);
    if (status.ok()) report = "wrote the style " + *name + " into " + *out;
  } else {
    const auto contents = loadAddonContents(*in, status);
    if (contents) status = AddonFeatureWriter::write(*out, *contents);
    if (status.ok()) report = "wrote " + *out;
  }
  return status;
}

}  // namespace citygen
