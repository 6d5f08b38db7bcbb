/*
 * Checks how geographic filters become ranges of integer cells and how a query stores its text and
 * tags. Degrees are shifted to start at zero and cut into 10,000 cells each, so latitude 48 is
 * cell (90 + 48) * 10000 = 1380000. Circles and boxes both narrow the same four bounds, which
 * makes their combination an intersection.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "searchindex/search/GeolocQuery.h"
#include "searchindex/search/InterpreterQuery.h"

namespace {

using quarrix::GeolocQuery;
using quarrix::InterpreterQuery;

TEST(GeolocQueryTest, AroundAPointAtMidLatitudes) {
  GeolocQuery q;
  EXPECT_TRUE(q.noGeo);
  q.setAroundLatLng(48.0f, 2.0f, 1000);
  EXPECT_FALSE(q.noGeo);
  EXPECT_FALSE(q.isBoundingBox);
  // A latitude cell is about 11.1 m high, so 1000 m spans about 90 cells and the box takes 91 on
  // each side. At 48 degrees a longitude cell is only about 7.4 m wide: the circle needs about 135
  // cells, and the box takes 143.
  EXPECT_EQ(q.minLatCell, 1379909);
  EXPECT_EQ(q.maxLatCell, 1380091);
  EXPECT_EQ(q.minLonCell, 1820000 - 143);
  EXPECT_EQ(q.maxLonCell, 1820000 + 143);
  EXPECT_EQ(q.radius, 1000u);
  EXPECT_FLOAT_EQ(q.centerLat, 48.0f);
}

// The destination point at a bearing and distance on the sphere of the
// distance test.
void destination(double lat, double lon, double bearing, double metres, double& outLat,
                 double& outLon) {
  const double r = 6372797.5;
  const double k = M_PI / 180.0;
  const double d = metres / r;
  // Great-circle formula: d is the distance as an angle, and the bearing is in radians clockwise
  // from north. The longitude below uses the new latitude phi, so phi has to come first.
  const double phi = std::asin(std::sin(lat * k) * std::cos(d) +
                               std::cos(lat * k) * std::sin(d) * std::cos(bearing));
  outLat = phi / k;
  outLon = lon + std::atan2(std::sin(bearing) * std::sin(d) * std::cos(lat * k),
                            std::cos(d) - std::sin(lat * k) * std::sin(phi)) /
                     k;
}

TEST(GeolocQueryTest, TheBoxHoldsTheWholeCircleAtEveryLatitude) {
  // Meridians converge towards the poles, so the same radius spans more longitude cells at higher
  // latitudes. Both hemispheres and both sides of 60 degrees are tried.
  for (double lat : {0.0, -33.9, 48.0, 51.5, 59.9, 60.2, -70.0, 78.2, 85.0}) {
    for (uint32_t radius : {50u, 1000u, 20000u}) {
      GeolocQuery q;
      q.setAroundLatLng(static_cast<float>(lat), 10.75f, radius);
      // 72 steps of 5 degrees go once round the circle.
      for (int step = 0; step < 72; ++step) {
        double pLat, pLon;
        // Just inside the circle.
        destination(lat, 10.75, step * 5.0 * M_PI / 180.0, radius * 0.999, pLat, pLon);
        const int32_t latCell = GeolocQuery::latitudeCell(static_cast<float>(pLat));
        const int32_t lonCell = GeolocQuery::longitudeCell(static_cast<float>(pLon));
        ASSERT_GE(latCell, q.minLatCell) << lat << " " << radius << " " << step;
        ASSERT_LE(latCell, q.maxLatCell) << lat << " " << radius << " " << step;
        ASSERT_GE(lonCell, q.minLonCell) << lat << " " << radius << " " << step;
        ASSERT_LE(lonCell, q.maxLonCell) << lat << " " << radius << " " << step;
      }
    }
  }
}

TEST(GeolocQueryTest, ClampsAndPoles) {
  GeolocQuery q;
  // This point is about 1.1 km from the pole and the radius is 20 km, so the circle passes over
  // it.
  q.setAroundLatLng(89.99f, 179.99f, 20000);
  EXPECT_EQ(q.maxLatCell, GeolocQuery::kMaxLatCell);
  EXPECT_EQ(q.maxLonCell, GeolocQuery::kMaxLonCell);
  EXPECT_EQ(q.minLonCell, 0);  // near the pole the circle spans every longitude

  GeolocQuery bad;
  // Converting NaN or a huge float to an integer is undefined in C++, so such input has to be
  // handled before the cast. The test asks only for bounds within range, not for particular cells.
  bad.setAroundLatLng(std::numeric_limits<float>::quiet_NaN(), 1e30f, 10);
  EXPECT_GE(bad.minLatCell, 0);
  EXPECT_LE(bad.maxLonCell, GeolocQuery::kMaxLonCell);
  EXPECT_EQ(GeolocQuery::latitudeCell(-90.0f), 0);
  EXPECT_EQ(GeolocQuery::latitudeCell(90.0f), 1800000);
  EXPECT_EQ(GeolocQuery::longitudeCell(-200.0f), 0);
  // The fraction is dropped before the shift: -123456.7 becomes -123456, giving cell 776544.
  // Shifting first would give 776543.
  EXPECT_EQ(GeolocQuery::latitudeCell(-12.34567f), 900000 - 123456);
}

TEST(GeolocQueryTest, BoxesAndIntersections) {
  GeolocQuery box;
  box.setInsideBB(48.2f, 2.5f, 48.1f, 2.2f);  // corners in any order
  EXPECT_TRUE(box.isBoundingBox);
  EXPECT_EQ(box.minLatCell, GeolocQuery::latitudeCell(48.1f));
  EXPECT_EQ(box.maxLatCell, GeolocQuery::latitudeCell(48.2f));
  EXPECT_EQ(box.minLonCell, GeolocQuery::longitudeCell(2.2f));
  EXPECT_EQ(box.maxLonCell, GeolocQuery::longitudeCell(2.5f));
  EXPECT_EQ(box.radius, 0u);

  // A box after a circle keeps the intersection and the circle's radius.
  GeolocQuery both;
  both.setAroundLatLng(48.0f, 2.0f, 1000);
  both.setInsideBB(48.0f, 2.0f, 49.0f, 3.0f);
  // The circle covers latitude cells 1379909 to 1380091 and the box starts at 1380000, so the
  // larger minimum and the smaller maximum remain.
  EXPECT_EQ(both.minLatCell, 1380000);
  EXPECT_EQ(both.maxLatCell, 1380091);
  EXPECT_EQ(both.minLonCell, 1820000);
  EXPECT_EQ(both.maxLonCell, 1820143);
  EXPECT_EQ(both.radius, 1000u);
  EXPECT_TRUE(both.isBoundingBox);

  // Disjoint filters leave an empty range.
  GeolocQuery disjoint;
  disjoint.setInsideBB(10.0f, 10.0f, 11.0f, 11.0f);
  disjoint.setAroundLatLng(40.0f, 40.0f, 100);
  // The box ends near cell 1010000 and the circle starts near 1300000, so the minimum exceeds the
  // maximum and no cell can match.
  EXPECT_GT(disjoint.minLatCell, disjoint.maxLatCell);
}

TEST(InterpreterQueryTest, TextAndTagsShareOneBuffer) {
  InterpreterQuery q;
  EXPECT_FALSE(q.hasText());
  // Tags are added both before and after the text, so setting the text must leave an earlier tag
  // readable.
  q.addTagFilter(u"s2");
  q.setQueryText(u"new york");
  // Tags given the same group number are alternatives; a tag without one gets its own index as
  // group and must match by itself.
  q.addTagFilter(u"a", 1000);
  q.addTagFilter(u"b", 1000);
  q.addTagFilter(u"c");
  EXPECT_TRUE(q.hasText());
  EXPECT_EQ(q.queryText(), u"new york");
  ASSERT_EQ(q.tags.size(), 4u);
  EXPECT_EQ(q.tagText(q.tags[0]), u"s2");
  EXPECT_EQ(q.tags[0].group, 0u);
  EXPECT_EQ(q.tagText(q.tags[2]), u"b");
  EXPECT_EQ(q.tags[2].group, 1000u);
  EXPECT_EQ(q.tags[3].group, 3u);  // a group of its own: its index
}

}  // namespace
