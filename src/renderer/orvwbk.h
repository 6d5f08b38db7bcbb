#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

class CoordTransformDouble;
class feature;

// The decoder of the add-on database's geometry blobs (column `way` of table
// `renderer`). Integers little-endian, coordinates signed 32-bit spherical
// mercator centimetres; byte 0 is the type:
//   1 point:        x, y
//   2 line:         uint16 count, count pairs
//   3 polygon:      uint16 ring count; per ring uint16 count and the pairs
//   4 multipoint:   int32 count; per point 5 skipped bytes, x, y
//   5 multiline:    int32 count; per line 5 skipped bytes, int32 count, pairs
//   6 multipolygon: int32 count; per polygon 5 skipped bytes, int32 ring
//                   count; per ring int32 count and the pairs
// Vertices are turned into pixels by the pass's transform (kept as they
// stand without one). Rings of a multipolygon are closed by a final line back
// to their first vertex; rings of a single polygon are not. The outside test
// stays off: no add-on geometry is dropped while reading.
//
// The blobs are untrusted: every read is checked against the blob's length
// and counts that exceed the bytes left make the blob damaged.
class orvwbk {
 public:
  enum result {
    OK,           // the feature has the new geometry
    NO_GEOMETRY,  // a type outside 1 to 6, or a multipoint without points
    DAMAGED,      // the bytes end early or a count is impossible
  };

  // Decodes the blob into a new geometry of the feature (replacing and
  // releasing any it had) when the result is OK; otherwise the feature keeps
  // its geometry.
  static result from_wkb(feature& f, const std::uint8_t* data, std::size_t length,
                         const CoordTransformDouble* transform);
};

}  // namespace orvane
