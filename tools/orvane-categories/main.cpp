// orvane-categories: reads the category database of the application package
// ("category_names.sqlite") as the place model does and prints its tree, one
// node a line, indented by level:
//
//   14 Hotel  sort 6  colour 40 90 200 255
//     2284 Hotel  sort 1
//       1484 Hotel  sort 1
//
// Level-1 lines carry the category colour (red, green, blue, alpha, 0..255),
// which every node below shares. The synthetic category of the user's own
// places follows the tree. Exit code 1 when the database cannot be read.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "places/ORVMapObjectType.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

int part255(double value) {
  return static_cast<int>(std::lround(value * 255));
}

std::string colourText(const ORVColor& c) {
  return std::to_string(part255(c.red)) + " " + std::to_string(part255(c.green)) + " " +
         std::to_string(part255(c.blue)) + " " + std::to_string(part255(c.alpha));
}

void printNode(const ORVMapObjectType& node, int level) {
  std::string line(static_cast<std::size_t>(level) * 2, ' ');
  line += std::to_string(node.categoryID()) + " " + node.nameLocalized() + "  sort " +
          std::to_string(node.sortOrder());
  if (node.isRoot()) line += "  colour " + colourText(node.color());
  std::printf("%s\n", line.c_str());
  for (const auto& child : node.childCategories()) printNode(*child, level + 1);
}

int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"help"});
  if (!args.error().empty() || args.has("help") || !args.positional().empty()) {
    if (!args.error().empty())
      std::fprintf(stderr, "orvane-categories: %s\n", args.error().c_str());
    std::fprintf(stderr, "usage: orvane-categories [options]\n%s", ORVLaunchOptions::usage());
    return args.has("help") ? 0 : 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "orvane-categories: %s\nusage: orvane-categories [options]\n",
                 options.error().c_str());
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-categories: %s\n", configured.error().c_str());
    return 1;
  }
  auto factory = ORVMapObjectTypeFactory::sharedInstance();
  const auto saved = factory->categoryByCategoryId(ORVMapObjectTypeFactory::kSavedPlaceCategoryId);
  if (!saved) {
    std::fprintf(stderr, "orvane-categories: no category database in %s\n",
                 ORVApplicationBundle::resourcePath().c_str());
    return 1;
  }
  const auto path = ORVApplicationBundle::pathForResource(ORVMapObjectTypeFactory::kDatabaseName,
                                                          ORVMapObjectTypeFactory::kDatabaseType);
  std::printf("%s\n", path ? path->c_str() : "");
  for (const auto& category : factory->categoryOneTypes()) printNode(*category, 0);
  std::printf("%lld %s  sort %lld  colour %s  (the user's own places)\n",
              static_cast<long long>(saved->categoryID()), saved->nameLocalized().c_str(),
              static_cast<long long>(saved->sortOrder()), colourText(saved->color()).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-categories", [&] { return run(argc, argv); });
}
