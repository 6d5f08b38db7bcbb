// The sea of a small hand-written coast town cut by its extract: where it is
// drawn, and when no sea is drawn rather than a sea over the town.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "citygen/OsmStyle.h"
#include "integration/OsmTownSupport.h"
#include "platform/base/Log.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/geometry.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvbin_grid.h"
#include "renderer/renderer_globals.h"
#include "renderer/vertex_vector2.h"

namespace {

constexpr double kCoastEarthRadius = 6378137.0;

std::string coastTownXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         "<osm version=\"0.6\" generator=\"hand\">\n"
         R"(<bounds minlat="47.130" minlon="9.510" maxlat="47.150" maxlon="9.530"/>)"
         "\n" +
         body + "</osm>\n";
}

// Whether the binary map's sea covers a position: the non-zero winding of the
// sea's rings, read from the base tile that holds the position.
bool seaAt(const std::string& binaryMap, double lat, double lon) {
  const double x = lon * M_PI / 180 * kCoastEarthRadius * 100;
  const double y = std::log(std::tan(M_PI / 4 + lat * M_PI / 360)) * kCoastEarthRadius * 100;
  const std::uint32_t seaGroup = osmtest::style().seaClass()->ruleGroup;
  orvane::orv_isBinaryMap = true;
  orvane::setMapSize(4096, 4096);
  orvane::orvbin_featureset reader(binaryMap);
  const orvane::orvbin_header* header = reader.getMapHeader();
  if (!header) return false;
  const orvane::orvbin_grid& g = header->grids.front();
  const double side = orvane::kBaseTileSide * 100;
  for (int index = 0; index <= g.lastTileIndex; ++index) {
    const std::int32_t ox = orvane::baseTileOriginX(g.firstTileX + index % g.tilesPerRow);
    const std::int32_t oy = orvane::baseTileOriginY(g.firstTileY + index / g.tilesPerRow);
    if (x < ox || x >= ox + side || y < oy || y >= oy + side) continue;
    const orvane::CoordTransformDouble transform(
        4096, 4096, orvane::Envelope<double>(ox, oy, ox + side, oy + side));
    double px = x;
    double py = y;
    transform.forward(px, py);
    reader.setCoordTransform(&transform);
    if (!reader.initTile(index, 18, ox, oy, 0xFFFF)) return false;
    int winding = 0;
    while (auto f = reader.next()) {
      orvane::geometry* geometry = f->get_geometry();
      if (f->ruleGroupId() != seaGroup || !geometry) continue;
      std::vector<std::vector<std::pair<double, double>>> rings;
      geometry->rewind(0);
      double vx = 0;
      double vy = 0;
      while (unsigned command = geometry->vertex(vx, vy)) {
        if (command == orvane::SEG_MOVETO) rings.emplace_back();
        if (!rings.empty()) rings.back().emplace_back(vx, vy);
      }
      for (const auto& ring : rings) {
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
          const auto& [ax, ay] = ring[j];
          const auto& [bx, by] = ring[i];
          const double side = (bx - ax) * (py - ay) - (px - ax) * (by - ay);
          if (ay <= py && by > py && side > 0) ++winding;
          if (ay > py && by <= py && side < 0) --winding;
        }
      }
    }
    return winding != 0;
  }
  return false;
}

struct SeaProbe {
  const char* what;
  double lat;
  double lon;
  bool sea;
};

class CoastTown : public ::testing::Test {
 protected:
  void build(const std::string& body) {
    base::LogCapture capture(
        [&](base::LogLevel level, const std::string&, const std::string& line) {
          if (level >= base::LogLevel::Warning) warnings_.push_back(line);
        });
    osmtest::buildTown(coastTownXml(body), town_);
    ASSERT_TRUE(town_.status.ok()) << town_.status.error();
  }

  osmtest::Town town_;
  std::vector<std::string> warnings_;
};

// The town's land: a street across the north, houses on both sides of the
// bay and beyond its head, a square.
constexpr const char* kCoastTownLand = R"(
  <node id="1" lat="47.145" lon="9.511"/><node id="2" lat="47.145" lon="9.529"/>
  <way id="10"><nd ref="1"/><nd ref="2"/><tag k="highway" v="residential"/><tag k="name" v="Hafenstrasse"/></way>
  <node id="3" lat="47.1310" lon="9.5135"/><node id="4" lat="47.1420" lon="9.5135"/>
  <way id="11"><nd ref="3"/><nd ref="4"/><tag k="highway" v="residential"/><tag k="name" v="Westkai"/></way>
  <node id="5" lat="47.1310" lon="9.5228"/><node id="6" lat="47.1420" lon="9.5228"/>
  <way id="12"><nd ref="5"/><nd ref="6"/><tag k="highway" v="residential"/><tag k="name" v="Ostkai"/></way>
  <node id="20" lat="47.1330" lon="9.5120"/><node id="21" lat="47.1330" lon="9.5125"/>
  <node id="22" lat="47.1335" lon="9.5125"/><node id="23" lat="47.1335" lon="9.5120"/>
  <way id="30"><nd ref="20"/><nd ref="21"/><nd ref="22"/><nd ref="23"/><nd ref="20"/><tag k="building" v="yes"/></way>
  <node id="24" lat="47.1330" lon="9.5270"/><node id="25" lat="47.1330" lon="9.5275"/>
  <node id="26" lat="47.1335" lon="9.5275"/><node id="27" lat="47.1335" lon="9.5270"/>
  <way id="31"><nd ref="24"/><nd ref="25"/><nd ref="26"/><nd ref="27"/><nd ref="24"/><tag k="building" v="yes"/></way>
  <node id="40" lat="47.141" lon="9.519"><tag k="place" v="square"/><tag k="name" v="Hafenplatz"/></node>
  <node id="41" lat="47.1465" lon="9.520"><tag k="amenity" v="cafe"/><tag k="name" v="Café Mole"/></node>
)";

TEST_F(CoastTown, ABayWithHarbourStubsOnTheEdgeMakesOnlyTheBaySea) {
  // The sea lies south of the box and reaches into it as a bay between the
  // quays. By the box's south edge two short stretches of the harbour's coast
  // end at piers (no coastline there): the one in the west leaves the box,
  // the one in the east comes from beyond it. Land on the coast's left.
  build(std::string(kCoastTownLand) + R"(
  <node id="100" lat="47.129" lon="9.514"/><node id="101" lat="47.138" lon="9.514"/>
  <node id="102" lat="47.138" lon="9.522"/><node id="103" lat="47.129" lon="9.522"/>
  <way id="200"><nd ref="100"/><nd ref="101"/><nd ref="102"/><nd ref="103"/><tag k="natural" v="coastline"/></way>
  <node id="110" lat="47.1306" lon="9.512"/><node id="111" lat="47.1294" lon="9.512"/>
  <way id="201"><nd ref="110"/><nd ref="111"/><tag k="natural" v="coastline"/></way>
  <node id="120" lat="47.1294" lon="9.524"/><node id="121" lat="47.1306" lon="9.524"/>
  <way id="202"><nd ref="120"/><nd ref="121"/><tag k="natural" v="coastline"/></way>
)");
  EXPECT_TRUE(town_.report.seaProblem.empty()) << town_.report.seaProblem;
  const SeaProbe probes[] = {
      {"the bay", 47.133, 9.518, true},
      {"the bay by the box's edge", 47.1302, 9.520, true},
      {"the house west of the bay", 47.1332, 9.5122, false},
      {"the house east of the bay", 47.1332, 9.5272, false},
      {"the square", 47.141, 9.519, false},
      {"the street in the north", 47.145, 9.520, false},
      {"the box's north-east corner", 47.149, 9.529, false},
  };
  for (const SeaProbe& p : probes) {
    EXPECT_EQ(seaAt(town_.binaryMap(), p.lat, p.lon), p.sea) << p.what;
  }
}

TEST_F(CoastTown, ASeaOverTheTownIsRefusedWithALoggedLine) {
  // One coastline across the box drawn the wrong way round (land on its
  // right, to the south): closed as drawn, the sea would cover the town in
  // the north.
  build(std::string(kCoastTownLand) + R"(
  <node id="100" lat="47.1303" lon="9.531"/><node id="101" lat="47.1303" lon="9.509"/>
  <way id="200"><nd ref="100"/><nd ref="101"/><tag k="natural" v="coastline"/></way>
)");
  EXPECT_EQ(town_.report.seaRings, 0u);
  EXPECT_NE(town_.report.seaProblem.find("buildings, land use and streets"), std::string::npos)
      << town_.report.seaProblem;
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("no sea drawn"), std::string::npos) << warnings_[0];
  EXPECT_FALSE(seaAt(town_.binaryMap(), 47.145, 9.520));
  EXPECT_FALSE(seaAt(town_.binaryMap(), 47.1301, 9.520));
}

}  // namespace
