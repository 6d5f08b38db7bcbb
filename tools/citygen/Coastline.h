#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "citygen/MercatorGeometry.h"

namespace citygen::geo {

// One coastline way: land lies on its left. Its end node ids join it to the
// ways before and after it; a way without neighbours is matched by nothing.
struct CoastWay {
  std::int64_t firstNode = 0;
  std::int64_t lastNode = 0;
  Run points;
};

// The sea inside a box, as the rings of one polygon to be filled by the
// non-zero rule: the coastline ways are chained by their end nodes and clipped
// to the box; every stretch of coast that crosses the box is joined to the
// next one along the box's edge, counter-clockwise, so that the sea (on the
// coast's right) is enclosed; islands become holes. With islands only, the
// whole box is sea around them; without any coast, there is no sea. A chain
// that ends inside the box goes on with the chain starting nearest to it (a
// gap in the data) when that start lies nearer than the box's edge; else it
// goes straight on to the edge along its last step (the extract dropped the
// nodes beyond the box), else to the nearest edge, and is closed along the
// edge only with its neighbours there. When
// the stretches cannot be closed along the edge on their water side (going
// round the edge, their ends and starts do not take turns), there is no sea:
// nothing is returned and `problem`, when given, says why.
std::vector<Ring> seaRings(const std::vector<CoastWay>& coast, const MercatorBox& box,
                           std::string* problem = nullptr);

// A point of the land (a building, a piece of land use or of a street) with
// the area it stands for, in square metres.
struct LandSample {
  MercatorPoint at;
  double weight = 0;
};

// The share (0 to 1) of the samples' weight inside the box that lies in the
// sea given by `sea` (non-zero rule); 0 when no sample lies inside the box.
double shareInSea(const std::vector<Ring>& sea, const MercatorBox& box,
                  const std::vector<LandSample>& land);

}  // namespace citygen::geo
