// orvane-capture: takes a photo with a stand-in camera that delivers a given
// picture, at a given position, and prints the position block written into
// the photo library's camera roll.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/device/Location.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/device/RecordingCamera.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/screens/ORVImageImportController.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVShellSetup.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-capture --photos DIR --in FILE --location LAT,LON [--alt M] [--heading D]\n"
    "                      --fix-time TIME\n"
    "Takes a photo with a stand-in camera that delivers FILE (JPEG or PNG) while the\n"
    "device stands at LAT,LON (degrees), at altitude M metres (none without --alt)\n"
    "and with true heading D degrees (unknown without --heading), saves it into the\n"
    "camera roll of the photo library in DIR (made when missing) as the camera does,\n"
    "reads the saved JPEG back and prints its GPS block, one line per value:\n"
    "\"Latitude 33.86 S\", \"Longitude 151.21 E\", \"Altitude 58 0\" (0 above, 1 below\n"
    "sea level), \"ImgDirection 0 T\", \"DateStamp 2024:03:01\", \"TimeStamp 23:30:00\"\n"
    "(UTC), or \"no GPS block\".\n"
    "TIME is the time of the position fix in ISO 8601 with its zone offset:\n"
    "YYYY-MM-DDTHH:MM[:SS](Z|+HH:MM|-HH:MM), e.g. 2024-03-02T01:30:00+02:00.\n";
// Limits the wait for the camera's answer, so that a camera which neither delivers nor cancels
// ends in an error message instead of a hang.
constexpr double kStepTimeoutSeconds = 10;

// Returns the exit code 2 so that a caller can report and leave in one statement. Problems with
// the input end this way; a capture that fails later ends with 1.
int usage(const std::string& problem) {
  std::fprintf(stderr, "orvane-capture: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// Accepts the text only when all of it is a finite number. strtod stops at the first character it
// cannot use, so "12m" leaves end at the "m" and is refused. Empty text has to be tested apart,
// since end then already stands on the terminator. "nan" and "inf" are parsed by strtod and turned
// away by isfinite, which matters because NaN means "no altitude" in run.
std::optional<double> number(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != 0 || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "YYYY-MM-DDTHH:MM[:SS](Z|±HH:MM)" as seconds since 1970.
std::optional<double> parseFixTime(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
  // %n stores the number of characters read and is not counted in the result, hence 5 for six
  // targets. The 16 is the length of "2024-03-02T01:30", so fields without their leading zeros are
  // refused: "2024-3-2T1:30" has only 13.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &year, &month, &day, &hour, &minute,
                  &consumed) != 5 ||
      consumed != 16)
    return std::nullopt;
  std::size_t at = 16;
  if (at < text.size() && text[at] == ':') {
    int used = 0;
    // The seconds must take exactly three characters, the colon and two more, which moves the
    // position from 16 to 19 where the zone is expected.
    if (std::sscanf(text.c_str() + at, ":%2d%n", &second, &used) != 1 || used != 3)
      return std::nullopt;
    at += 3;
  }
  int offsetMinutes = 0;
  if (at < text.size() && text[at] == 'Z' && at + 1 == text.size()) {
    offsetMinutes = 0;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int oh = 0, om = 0, used = 0;
    // The zone must end the text: in "2024-03-02T01:30:00+02:00" the sign is at 19, "02:00" uses 5
    // characters, and 19 + 6 is the full length of 25.
    if (std::sscanf(text.c_str() + at + 1, "%2d:%2d%n", &oh, &om, &used) != 2 || used != 5 ||
        at + 6 != text.size() || oh > 23 || om > 59)
      return std::nullopt;
    // Minutes east of UTC: "+02:00" gives 120, "-03:30" gives -210.
    offsetMinutes = (oh * 60 + om) * (text[at] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  // A second of 60 is let through, as a leap second is written; timegm carries it into the next
  // minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm reads the parts as UTC whatever the machine's zone is; mktime would mix in the local
  // zone.
  const std::time_t local = timegm(&parts);
  // The wall clock was read as if it were UTC, so the offset comes off: 01:30 on 2 March at +02:00
  // less 120 minutes is 23:30 UTC on 1 March, the date and time shown in the usage text.
  return static_cast<double>(local) - offsetMinutes * 60.0;
}

// The library of DIR that remembers the address of the photo it saved last.
class CaptureLibrary : public device::PhotoLibrary {
 public:
  using device::PhotoLibrary::PhotoLibrary;
  // The base class does the saving and its result is passed on unchanged. Only a successful write
  // sets the address, so a failed one leaves savedURL as it was.
  base::Result<std::string> writeImageToSavedPhotosAlbum(const gfx::Image& image,
                                                         const nlohmann::json& metadata) override {
    auto written = device::PhotoLibrary::writeImageToSavedPhotosAlbum(image, metadata);
    if (written) savedURL = *written;
    return written;
  }
  std::optional<std::string> savedURL;
};

// The screen that asks for the photo and keeps what comes back.
class CaptureScreen : public ui::ViewController, public ORVImageImportControllerDelegate {
 public:
  // The picture and its metadata are ignored on purpose: run reads the photo back from the
  // library, and needs from here only the sign that the capture is over.
  bool imageImportControllerFinishedWithImageWithMetaDataDictionary(
      const ui::Image&, const std::optional<nlohmann::json>&) override {
    delivered = true;
    return true;
  }
  // Ends the wait in run early. As delivered stays false, a cancelled capture is reported as one
  // without a photo.
  bool imageImportControllerDidCancel() override {
    cancelled = true;
    return true;
  }
  bool delivered = false;
  bool cancelled = false;
};

std::string numberText(const nlohmann::json& value) {
  if (!value.is_number()) return value.is_string() ? value.get<std::string>() : value.dump();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6g", value.get<double>());
  return buffer;
}

// Prints a value with its reference behind it, as 33.86 and "S" give "Latitude 33.86 S". A missing
// key prints no line, a missing reference only shortens it; refKey is null for values that have
// none.
void printValue(const nlohmann::json& gps, const char* key, const char* refKey) {
  if (!gps.contains(key)) return;
  std::string line = std::string(key) + " " + numberText(gps[key]);
  if (refKey && gps.contains(refKey)) line += " " + numberText(gps[refKey]);
  std::printf("%s\n", line.c_str());
}

int run(int argc, char** argv) {
  const base::CommandLine args(argc, argv);
  if (!args.error().empty()) return usage(args.error());
  const auto photos = args.value("photos");
  const auto in = args.value("in");
  const auto locationText = args.value("location");
  const auto fixTimeText = args.value("fix-time");
  if (!photos || !in || !locationText || !fixTimeText)
    return usage("--photos, --in, --location and --fix-time are needed");
  const auto coordinate = device::parseCoordinate(*locationText);
  if (!coordinate) return usage("--location wants LAT,LON in degrees");
  const auto fixTime = parseFixTime(*fixTimeText);
  if (!fixTime) return usage("--fix-time wants an ISO 8601 time with its zone offset");
  // NaN stands for "no altitude" and is tested again when the fix is built.
  double altitude = std::numeric_limits<double>::quiet_NaN();
  if (auto alt = args.value("alt")) {
    auto v = number(*alt);
    if (!v) return usage("--alt wants metres");
    altitude = *v;
  }
  std::optional<double> heading;
  if (auto h = args.value("heading")) {
    heading = number(*h);
    if (!heading || *heading < 0 || *heading >= 360)
      return usage("--heading wants degrees from 0 to below 360");
  }

  const auto bytes = base::files::readFile(*in);
  if (!bytes) return usage("cannot read " + *in);
  device::CapturedPhoto photo;
  photo.image = gfx::decodeImage(*bytes);
  if (photo.image.isNull()) return usage(*in + " is not a picture this program reads");
  if (auto properties = gfx::readJpegProperties(*bytes)) photo.metadata = *properties;
  // The picture may bring a position of its own; it is dropped so that it cannot be mistaken for
  // the one written by this capture.
  photo.metadata.erase("{GPS}");

  if (!base::files::createDirectories(*photos)) return usage("cannot make the folder " + *photos);
  base::RunLoop::bindMainToCurrentThread();
  auto library = std::make_shared<CaptureLibrary>(*photos);
  // Library and camera are put in place before the importer is made. The library pointer is kept,
  // as savedURL is read from it afterwards.
  device::PhotoLibrary::install(library);
  device::Camera::install(std::make_shared<device::RecordingCamera>(photo));

  // The location service stands at the fix given.
  auto provider = std::make_shared<device::TestLocationProvider>();
  // The provider is set before the shared location service is reset, so that the instance fetched
  // next is made with the test provider in place.
  ORVShellSetup::setLocationProviderForTesting(provider);
  ORVCLLocation::resetSharedInstanceForTesting();
  auto location = ORVCLLocation::sharedInstance();
  location->startUpdatingLocation();
  device::Location fix;
  fix.coordinate = *coordinate;
  fix.altitude = altitude;
  fix.horizontalAccuracy = 5;
  // The negative accuracy goes with the NaN altitude, so that both fields say the height is
  // unknown; with --alt 58 it is 5.
  fix.verticalAccuracy = std::isnan(altitude) ? -1 : 5;
  fix.timestamp = *fixTime;
  // Delivered after updates were started and before the camera opens, so that the position is
  // there when the photo is taken.
  provider->deliverLocation(fix);
  if (heading) {
    device::Heading h;
    // Both headings get the same value, as if there were no magnetic declination.
    h.magneticHeading = *heading;
    h.trueHeading = *heading;
    h.timestamp = *fixTime;
    provider->deliverHeading(h);
  }

  auto screen = std::make_shared<CaptureScreen>();
  auto nav = std::make_shared<ui::NavigationController>(screen);
  auto window = ui::testing::showInWindow(nav);
  auto importer = std::make_shared<ORVImageImportController>(screen, nullptr, ui::Rect{});
  importer->openCameraToShootPhotoUseFrontCamera(false);
  // Runs the main loop until one of the screen's callbacks has set its flag or the time is up.
  const bool done = ui::testing::pumpUntil([&] { return screen->delivered || screen->cancelled; },
                                           kStepTimeoutSeconds);
  int status = 0;
  // Each test relies on the one before: savedURL is dereferenced only once it is known to be set,
  // and asset, declared in the third condition, is still in scope in the last branch. Failures set
  // status instead of returning, so that the clean-up below runs for them too.
  if (!done || !screen->delivered) {
    std::fprintf(stderr, "orvane-capture: the camera delivered no photo\n");
    status = 1;
  } else if (!library->savedURL) {
    std::fprintf(stderr, "orvane-capture: the photo was not saved to the camera roll\n");
    status = 1;
  } else if (auto asset = library->assetForURL(*library->savedURL); !asset) {
    std::fprintf(stderr, "orvane-capture: the saved photo is not in the camera roll\n");
    status = 1;
  } else {
    // The stored file itself is read, so the output shows what reached the camera roll and not
    // what was handed to the library.
    const auto saved = base::files::readFile(asset->path());
    const auto properties = saved ? gfx::readJpegProperties(*saved) : std::nullopt;
    if (!properties) {
      std::fprintf(stderr, "orvane-capture: the saved photo cannot be read back\n");
      status = 1;
    } else if (!properties->contains("{GPS}")) {
      // A photo without a position is a valid result, so the status stays 0.
      std::printf("no GPS block\n");
    } else {
      const nlohmann::json& gps = (*properties)["{GPS}"];
      printValue(gps, "Latitude", "LatitudeRef");
      printValue(gps, "Longitude", "LongitudeRef");
      printValue(gps, "Altitude", "AltitudeRef");
      printValue(gps, "ImgDirection", "ImgDirectionRef");
      printValue(gps, "DateStamp", nullptr);
      printValue(gps, "TimeStamp", nullptr);
    }
  }
  importer.reset();
  window.reset();
  ui::testing::resetForTesting();
  ui::testing::pump();
  ORVCLLocation::resetSharedInstanceForTesting();
  device::Camera::install(nullptr);
  device::PhotoLibrary::install(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-capture", [&] { return run(argc, argv); });
}
