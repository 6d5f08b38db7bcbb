#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "citygen/OrvbinBuilder.h"
#include "renderer/feature.h"
#include "renderer/geometry.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/point.h"

namespace renderertest {

// The bytes of a binary map built by citygen's builder; fails the test when
// the builder refuses the file.
inline std::string orvbinBytes(const citygen::OrvbinFile& file) {
  std::string bytes;
  const citygen::Status status = citygen::buildOrvbin(file, bytes);
  EXPECT_TRUE(status.ok()) << status.error();
  return bytes;
}

inline std::unique_ptr<orvane::orvbin_featureset> openOrvbin(const citygen::OrvbinFile& file) {
  return orvane::orvbin_featureset::fromBytes(orvbinBytes(file));
}

// A record with the given fid, mask and zoom, a point geometry at steps
// (x, y) and no texts.
inline citygen::OrvbinRecord pointRecord(std::int32_t fid, std::uint16_t mask = 0xFFFF,
                                         int minZoom = 0, std::int32_t x = 0, std::int32_t y = 0) {
  citygen::OrvbinRecord r;
  r.fid = fid;
  r.subTileMask = mask;
  r.ruleGroupId = 1;
  r.minZoom = minZoom;
  r.geometry = citygen::encodePointGeometry({x, y});
  return r;
}

// Every feature `next` returns for the loaded block.
inline std::vector<std::unique_ptr<orvane::feature>> drain(orvane::orvbin_featureset& reader) {
  std::vector<std::unique_ptr<orvane::feature>> features;
  while (auto f = reader.next()) features.push_back(std::move(f));
  return features;
}

inline std::vector<std::uint32_t> fids(
    const std::vector<std::unique_ptr<orvane::feature>>& features) {
  std::vector<std::uint32_t> ids;
  for (const auto& f : features) ids.push_back(f->fid());
  return ids;
}

// The vertices of a geometry as (x, y, command) triples.
struct vertex_row {
  double x;
  double y;
  unsigned command;
};
inline std::vector<vertex_row> vertices(orvane::geometry& g) {
  std::vector<vertex_row> rows;
  if (g.type() == orvane::POINT_TYPE) {
    const auto& p = static_cast<const orvane::point&>(g);
    rows.push_back({p.x(), p.y(), orvane::SEG_MOVETO});
    return rows;
  }
  g.rewind(0);
  double x = 0;
  double y = 0;
  while (unsigned command = g.vertex(x, y)) rows.push_back({x, y, command});
  return rows;
}

}  // namespace renderertest
