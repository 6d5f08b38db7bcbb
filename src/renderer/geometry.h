#pragma once

#include <cstdint>

#include "renderer/vertex_vector2.h"

namespace orvane {

// What `geometry::type` returns.
enum geometry_type : int { POINT_TYPE = 1, LINESTRING_TYPE = 2, POLYGON_TYPE = 3 };

// The geometry of one feature: a point, a line string or a polygon whose
// vertices are tile-bitmap pixels (y down).
//
// The outside test: when `testOutside` is set (the binary map reader sets it
// for what it reads) and `orv_isBinaryMap` is set, every vertex added is
// checked against the bitmap, so that the reader can drop what lies wholly
// outside the drawing area (`move_to` of a point, `allPointsOutside`).
class geometry {
 public:
  geometry() = default;
  geometry(const geometry&) = delete;
  geometry& operator=(const geometry&) = delete;
  virtual ~geometry();

  virtual int type() const = 0;
  // The label anchor with integer coordinates: the double form on the inputs
  // converted to double, the outputs truncated toward zero.
  void label_position(int& x, int& y) const;
  // The label anchor; x and y are left untouched when there is no vertex.
  virtual void label_position(double& x, double& y) const = 0;
  // Point: whether the point stays in the feature; others: always true.
  virtual bool move_to(double x, double y) = 0;
  virtual void line_to(double x, double y) = 0;
  virtual unsigned num_points() const = 0;
  // The command of the vertex at the read position, its coordinates through
  // x and y; the read position then advances. SEG_END past the end.
  virtual unsigned vertex(double& x, double& y) = 0;
  // Moves the read position back to the first vertex (the argument is unused).
  virtual void rewind(unsigned) = 0;
  virtual void set_capacity(unsigned long n) = 0;
  // Whether every vertex lies beyond one edge of the drawing area.
  virtual bool allPointsOutside() const { return false; }

  bool testOutside() const { return testOutside_ != 0; }
  void setTestOutside(bool on) { testOutside_ = on ? 1 : 0; }

 protected:
  // Whether vertices are checked against the bitmap now.
  bool outsideTestOn() const;

 private:
  std::uint8_t testOutside_ = 0;
};

// A line string or a polygon: vertices in a `vertex_vector2`, a read position
// and the four "all vertices beyond this edge" flags of the outside test.
class vertex_geometry : public geometry {
 public:
  using geometry::label_position;

  bool move_to(double x, double y) override;
  void line_to(double x, double y) override;
  unsigned num_points() const override { return vertices_.size(); }
  unsigned vertex(double& x, double& y) override;
  void rewind(unsigned) override { readPos_ = 0; }
  void set_capacity(unsigned long n) override { vertices_.reserve(n); }
  bool allPointsOutside() const override;

  const vertex_vector2& vertices() const { return vertices_; }

 protected:
  // The bottom and right bounds of the outside test (pixels, y down).
  virtual double bottomBound() const = 0;
  virtual double rightBound() const = 0;

 private:
  void add(double x, double y, unsigned command);

  vertex_vector2 vertices_;
  std::uint32_t readPos_ = 0;
  bool allAbove_ = true;  // every vertex had y < 0
  bool allBelow_ = true;  // every vertex had y > bottomBound()
  bool allLeft_ = true;   // every vertex had x < 0
  bool allRight_ = true;  // every vertex had x > rightBound()
};

}  // namespace orvane
