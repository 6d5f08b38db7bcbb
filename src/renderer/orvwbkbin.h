#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "renderer/orvbin_cursor.h"

namespace orvane {

class CoordTransformDouble;
class feature;
class geometry;

// The geometry decoder of the binary map file. A geometry is a type byte and
// signed-varint coordinates in steps of the file's coordinate unit; a point's
// pair and the first pair of a line or ring are steps from the base tile's
// origin, every further pair a step from the previous vertex:
//   1 point:   x, y
//   2 line:    vertex count (unsigned varint, only its low 16 bits count),
//              then the vertices
//   3 polygon: ring count (unsigned varint); per ring a vertex count
//              (unsigned varint) and, when it is not 0, the vertices
// Positions accumulate in double precision (origin + steps x unit, in
// centimetres) and are turned into pixels by the pass's transform (or kept
// as centimetres without one). Renderer use only.
class orvwbkbin {
 public:
  enum result {
    OK,            // the feature has the new geometry
    OUTSIDE,       // dropped by the outside test: wholly outside the drawing area
    UNKNOWN_TYPE,  // a type byte other than 1, 2 or 3
    DAMAGED,       // the bytes end early or a count exceeds what is left
  };

  // Decodes `length` bytes into a new geometry of the feature (replacing and
  // releasing any it had) when the result is OK; otherwise the feature keeps
  // its geometry. `clip` becomes the geometry's outside test; `unitCm` is the
  // file's coordinate unit in centimetres. Never reads outside the bytes.
  result from_wkb(feature& f, const std::uint8_t* data, std::size_t length, double originX,
                  double originY, const CoordTransformDouble* transform, bool clip, double unitCm);

  // The two varint codes (see orvbin_cursor).
  static bool readVariableByteEncodedUnsignedInt(orvbin_cursor& cursor, std::uint32_t& value) {
    return cursor.readUnsignedVarint(value);
  }
  static bool readVariableByteEncodedSignedInt(orvbin_cursor& cursor, std::int32_t& value) {
    return cursor.readSignedVarint(value);
  }

 private:
  result readFeature(std::unique_ptr<geometry>& out);
  result read_point(std::unique_ptr<geometry>& out);
  result read_linestring(std::unique_ptr<geometry>& out);
  result read_polygon(std::unique_ptr<geometry>& out);
  // Reads `count` vertices into `g`, the first from the origin; false when
  // the bytes end early.
  bool readVertices(geometry& g, std::uint32_t count);

  orvbin_cursor cursor_;
  double originX_ = 0;
  double originY_ = 0;
  const CoordTransformDouble* transform_ = nullptr;
  bool clip_ = false;
  double unitCm_ = 1;
};

}  // namespace orvane
