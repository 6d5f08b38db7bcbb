/*
 * Generates the small town that the place queries are tested on. neustadt() writes its places,
 * streets and house numbers as OpenStreetMap XML through Extract, and two JSON texts add
 * encyclopedia articles and hotels that refer to those places by name. townSource() joins the
 * three into one source, built once and shared by the tests. A place renamed in the XML must
 * therefore be renamed in the JSON too.
 */
#include "places/QueryTestTown.h"

#include <cstdio>
#include <utility>

#include "places/ORVMapObject.h"
#include "platform/base/HtmlText.h"

namespace placestest {

namespace {

// Writes the town's OpenStreetMap data.
class Extract {
 public:
  using Tags = std::vector<std::pair<std::string, std::string>>;

  void node(double latitude, double longitude, const Tags& tags = {}) {
    char position[96];
    // Seven decimals are the precision of OpenStreetMap itself, about a centimetre, so offsets as
    // small as 0.00001 degrees survive the text.
    std::snprintf(position, sizeof position, R"( lat="%.7f" lon="%.7f")", latitude, longitude);
    nodes_ += "  <node id=\"" + std::to_string(++lastNode_) + "\"" + position + ">";
    for (const auto& [key, value] : tags) {
      nodes_ +=
          "<tag k=\"" + base::htmlEscaped(key) + "\" v=\"" + base::htmlEscaped(value) + "\"/>";
    }
    nodes_ += "</node>\n";
  }
  void place(double latitude, double longitude, const std::string& key, const std::string& value,
             const std::string& name, Tags more = {}) {
    // The main tag and the name go in front of the extra tags, so they come first in the node.
    more.insert(more.begin(), {{key, value}, {"name", name}});
    node(latitude, longitude, more);
  }
  // A street from west to east at `latitude`.
  void street(const std::string& name, double latitude, double west, double east) {
    node(latitude, west);
    node(latitude, east);
    // The way refers to the two nodes just written, which are the last two ids: after nodes 41 and
    // 42 it holds refs 41 and 42. No other node may be added between them and this line.
    ways_ += "  <way id=\"" + std::to_string(++lastWay_) + "\"><nd ref=\"" +
             std::to_string(lastNode_ - 1) + "\"/><nd ref=\"" + std::to_string(lastNode_) +
             "\"/><tag k=\"highway\" v=\"residential\"/><tag k=\"name\" v=\"" +
             base::htmlEscaped(name) + "\"/></way>\n";
  }
  // The number is tied to its street by the name alone, so `street` must be spelled as in the call
  // of street().
  void houseNumber(const std::string& street, const std::string& number, double latitude,
                   double longitude) {
    node(latitude, longitude, {{"addr:housenumber", number}, {"addr:street", street}});
  }
  std::string text() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n"
           "  <bounds minlat=\"48.190\" minlon=\"16.300\" maxlat=\"48.310\" maxlon=\"16.450\"/>\n" +
           nodes_ + ways_ + "</osm>\n";
  }

 private:
  std::string nodes_;
  std::string ways_;
  int lastNode_ = 0;
  int lastWay_ = 100000;
};

std::string neustadt() {
  const auto c = QueryTownTest::kCentre;
  Extract x;
  x.place(c.latitude + 0.003, c.longitude + 0.003, "place", "town", "Neustadt",
          {{"name:en", "Newtown"}});
  x.place(c.latitude, c.longitude, "amenity", "restaurant", "Krone");
  x.place(c.latitude + 0.0005, c.longitude, "amenity", "restaurant", "Gasthof Krone",
          {{"wikipedia", "de:Gasthof Krone (Neustadt)"}});
  x.place(c.latitude + 0.0009, c.longitude + 0.0009, "amenity", "pharmacy", "Kronen-Apotheke");
  x.place(c.latitude - 0.0010, c.longitude + 0.0020, "amenity", "post_office", "Post");
  x.place(c.latitude - 0.0008, c.longitude + 0.0025, "amenity", "pub", "Posthorn");
  // The hotel stands 0.00001 degrees, about a metre, from the post office it replaces. "Markt"
  // stands as close to "Marktcafé" below.
  x.place(c.latitude - 0.00099, c.longitude + 0.00201, "tourism", "hotel", "Hotel Post");
  x.place(c.latitude - 0.0020, c.longitude - 0.0010, "amenity", "cafe", "Marktcafé");
  x.place(c.latitude - 0.00199, c.longitude - 0.00099, "tourism", "hotel", "Markt");
  x.place(c.latitude + 0.0003, c.longitude + 0.0004, "tourism", "hotel", "Hotel Stern");
  x.place(c.latitude + 0.0020, c.longitude + 0.0030, "tourism", "museum", "Μουσείο Τέχνης",
          {{"name:en", "Museum of Art"}});
  x.place(c.latitude + 0.0015, c.longitude + 0.0015, "tourism", "museum", "Stadtmuseum",
          {{"name:en", "City Museum"}});
  // Several names come in pairs that tell a literal search from a pattern: a % or _ read as an SQL
  // wildcard would make "Bar 100%" also match "Bar 1000", and "A_B" also match "AxB".
  const std::pair<const char*, const char*> specials[] = {{"amenity=bar", "Bar 100%"},
                                                          {"amenity=bar", "Bar 1000"},
                                                          {"amenity=fast_food", "A_B Imbiss"},
                                                          {"amenity=fast_food", "AxB Imbiss"},
                                                          {"amenity=restaurant", "Bistro \"Mond\""},
                                                          {"amenity=bar", "Wein; Bier"},
                                                          {"shop=pastry", "Back\\Stube"},
                                                          {"amenity=pub", "Zum 'Anker'"}};
  double offset = 0;
  for (const auto& [tag, name] : specials) {
    const std::string kv = tag;
    const auto eq = kv.find('=');
    Extract::Tags more;
    if (std::string(name) == "Zum 'Anker'") more = {{"wikipedia", "de:Zum 'Anker' \"alt\""}};
    x.place(c.latitude - 0.0030 + offset, c.longitude + 0.0050 + offset, kv.substr(0, eq),
            kv.substr(eq + 1), name, more);
    // Each place moves 0.0001 degrees north and east, so the eight lie on a diagonal and no two
    // share a position.
    offset += 0.0001;
  }
  x.street("Kronengasse", c.latitude, c.longitude - 0.0050, c.longitude - 0.0020);

  const auto d = QueryTownTest::kDense;
  // A grid with steps of 0.0006 degrees, eight shops from south to north in each column. For i =
  // 27 both i % 8 and i / 8 are 3, which gives -0.0020 + 0.0018 = -0.0002 twice: "Laden 28" is the
  // nearest to kDense.
  for (int i = 0; i < 60; ++i) {
    x.place(d.latitude - 0.0020 + (i % 8) * 0.0006, d.longitude - 0.0020 + (i / 8) * 0.0006, "shop",
            "gift", "Laden " + std::to_string(i + 1));
  }
  x.street("Dichtgasse", d.latitude + 0.0001, d.longitude - 0.0010, d.longitude + 0.0010);

  const auto s = QueryTownTest::kSparse;
  x.place(s.latitude + 0.002, s.longitude, "amenity", "cafe", "Einsiedelei");
  x.place(s.latitude + 0.020, s.longitude, "tourism", "viewpoint", "Fernblick");

  // These streets have fixed coordinates and do not move with the three centres. Their house
  // numbers lie 0.00005 degrees north of the line.
  x.street("Hauptstraße", 48.2400, 16.4100, 16.4200);
  x.houseNumber("Hauptstraße", "1", 48.24005, 16.4110);
  // The numbers run from west to east in text order, 1, 10, 12a, 2, which differs from the numeric
  // order 1, 2, 10, 12a.
  x.houseNumber("Hauptstraße", "10", 48.24005, 16.4130);
  x.houseNumber("Hauptstraße", "12a", 48.24005, 16.4150);
  x.houseNumber("Hauptstraße", "2", 48.24005, 16.4170);
  x.street("Hauptplatz", 48.2350, 16.4100, 16.4200);
  x.houseNumber("Hauptplatz", "1", 48.23505, 16.4110);
  x.houseNumber("Hauptplatz", "3", 48.23505, 16.4130);
  x.street("Nebengasse", 48.2300, 16.4100, 16.4200);
  x.houseNumber("Nebengasse", "11", 48.23005, 16.4110);
  return x.text();
}

// The raw string needs the delimiter "json", because titles such as "City Museum (Newtown)"
// contain a bracket followed by a quote, which would end a plain one.
constexpr const char* kNeustadtWikipedia = R"json({"cities": {"Neustadt": {
  "city": {"place": "Neustadt", "type": 20100,
           "titles": {"en": "Newtown", "de": "Neustadt"},
           "abstracts": {"en": "A town for queries.", "de": "Eine Stadt für Abfragen."}},
  "top": [{"place": "Stadtmuseum",
           "titles": {"en": "City Museum (Newtown)", "de": "Stadtmuseum Neustadt"},
           "abstracts": {"en": "The museum of the town.", "de": "Das Museum der Stadt."}}],
  "articles": [{"place": "Krone", "titles": {"de": "Krone (Neustadt)"}}]
}}})json";

constexpr const char* kNeustadtHotels = R"({"cities": {"Neustadt": [
  {"hotel": "Hotel Post", "priceMin": 50, "priceMax": 90, "currency": "EUR",
   "reviewsScore": 7.5, "reviewsNumber": 40, "url": "at/hotel-post.html", "replaces": "Post"},
  {"hotel": "Markt", "priceMin": 70, "priceMax": 120, "currency": "EUR",
   "reviewsScore": 8.1, "reviewsNumber": 90, "url": "at/markt.html", "replaces": "Marktcafé"},
  {"hotel": "Hotel Stern", "priceMin": 80, "priceMax": 150, "currency": "EUR",
   "reviewsScore": 8.8, "reviewsNumber": 300, "url": "at/stern.html"}
]}})";

}  // namespace

const TownSource& QueryTownTest::townSource() const {
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // for every test.
  static const TownSource town{
      neustadt(), kNeustadtWikipedia, kNeustadtHotels, "Neustadt", "neustadt", kQueryTownId, "AT"};
  return town;
}

device::Location QueryTownTest::at(const device::Coordinate& coordinate) {
  device::Location location;
  location.coordinate = coordinate;
  return location;
}

std::vector<std::string> QueryTownTest::names(const ORVMapObjectFactoryReturnObject* result) {
  // A missing result gets a text of its own, so it cannot pass for a result with no places.
  if (!result) return {"(no result)"};
  return names(result->mapObjects());
}

std::vector<std::string> QueryTownTest::names(const ORVPlaceList& places) {
  std::vector<std::string> out;
  for (const auto& place : places) out.push_back(place ? place->name().value_or("?") : "(null)");
  return out;
}

}  // namespace placestest
