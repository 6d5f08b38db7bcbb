// citygen: writes city-package files from the readable inputs under data/.
//
//   citygen package --city data/testcity/city.json --out DIR
//       the map database, add-on database and style-sheet directory of one
//       city, into the maps directory DIR
//   citygen categories --in data/testcity/categories.json --out FILE
//       the category database "category_names.sqlite" of the application package
//   citygen catalogue --in data/catalogue/catalogue.json --out FILE
//       the downloadable-maps catalogue database
//   citygen binarymap | style | addon ...
//       the renderer's binary map, style and add-on tables (RendererCommands.h)
//   citygen osm ...
//       a whole city package from OpenStreetMap data (OsmCommands.h)
#include <exception>
#include <iostream>

#include "citygen/CatalogueDescription.h"
#include "citygen/CatalogueWriter.h"
#include "citygen/CategoryDatabaseWriter.h"
#include "citygen/CityDescription.h"
#include "citygen/OsmCommands.h"
#include "citygen/PackageWriter.h"
#include "citygen/RendererCommands.h"
#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"

namespace {

constexpr const char* kUsage =
    "usage: citygen package --city CITY.json --out DIR\n"
    "       citygen categories --in CATEGORIES.json --out FILE\n"
    "       citygen catalogue --in CATALOGUE.json --out FILE\n";

void printUsage() {
  std::cerr << kUsage << citygen::kRendererCommandsUsage << citygen::kOsmCommandUsage;
}

int run(const base::CommandLine& args) {
  if (!args.error().empty() || args.positional().size() != 1 || args.has("help")) {
    std::cerr << (args.error().empty() ? "" : args.error() + "\n");
    printUsage();
    return 2;
  }
  const std::string& command = args.positional()[0];
  const auto out = args.value("out");
  citygen::Status status;
  std::string report;
  if (auto rendererStatus = citygen::runRendererCommand(command, args, report)) {
    status = *rendererStatus;
    if (status.ok()) std::cout << report << "\n";
  } else if (auto osmStatus = citygen::runOsmCommand(command, args, report)) {
    status = *osmStatus;
    if (status.ok()) std::cout << report << "\n";
  } else if (command == "package" && args.value("city") && out) {
    const auto city = citygen::loadCityDescription(*args.value("city"), status);
    if (city) status = citygen::PackageWriter::write(*city, *out);
    if (status.ok()) std::cout << "wrote the package of " << city->name << " into " << *out << "\n";
  } else if (command == "categories" && args.value("in") && out) {
    const auto tree = citygen::loadCategoryTree(*args.value("in"), status);
    if (tree) status = citygen::CategoryDatabaseWriter::write(*out, *tree);
    if (status.ok()) std::cout << "wrote " << *out << "\n";
  } else if (command == "catalogue" && args.value("in") && out) {
    const auto catalogue = citygen::loadCatalogueDescription(*args.value("in"), status);
    if (catalogue) status = citygen::CatalogueWriter::write(*out, *catalogue);
    if (status.ok()) std::cout << "wrote " << *out << "\n";
  } else {
    printUsage();
    return 2;
  }
  if (!status.ok()) {
    std::cerr << "citygen: " << status.error() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("citygen", [&] { return run(base::CommandLine(argc, argv, {"help"})); });
}
