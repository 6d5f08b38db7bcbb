/*
 * Runs the set-up in a fixed order and returns the first error reported by the resource or shell
 * step, so the services are installed only over a configured shell.
 */
#include "support/IndexScratchShell.h"

#include "app/ORVProgramServices.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "support/PortoCity.h"

std::string configureIndexScratchShell(const std::string& root) {
  base::RunLoop::bindMainToCurrentThread();
  const std::string resources = root + "/resources";
  base::files::createDirectories(resources);
  // Written before the shell is configured over the same root.
  if (const citygen::Status written = portocity::writeCategoryResources(resources, true);
      !written.ok()) {
    return written.error();
  }
  if (const base::Status configured = portocity::configureScratchShell(root, {}); !configured) {
    return configured.error();
  }
  ORVQuarrixIndexFactory::install();
  ORVProgramServices::installHubStore();
  return {};
}
