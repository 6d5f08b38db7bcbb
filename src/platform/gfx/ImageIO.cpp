/*
 * Turns PNG and JPEG bytes into Image values and back, and carries EXIF data between JPEG files
 * and JSON. Decoding picks a codec by the leading bytes, checks the stated size before pixel
 * memory is allocated, and ends in native pixels, either straight from RGB rows or by way of an
 * RGBA buffer. Errors inside libjpeg and libpng's row interface come back by longjmp to a setjmp
 * in the function that owns the codec struct, which destroys it and reports failure as a null
 * Image, an empty optional or false. For EXIF, JSON properties are built into an APP1 payload that
 * the JPEG writer inserts, the reader does the reverse, and a separate pass copies a JPEG segment
 * by segment to drop its GPS directory.
 */
#include "platform/gfx/ImageIO.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace gfx {

namespace {

constexpr const char* kImageIOLog = "gfx";

// The caller guarantees four readable bytes. Each byte is widened to unsigned before the shift,
// because a byte of 0x80 or more promoted to int would shift into the sign bit. The bytes 00 00 01
// 00 give 256.
std::uint32_t readBigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// Widens a row of 8-bit RGB into opaque native pixels. `in` holds one byte
// more than the row, so that every pixel is read with one 4-byte load.
void rgbRowToNative(const unsigned char* in, std::uint32_t* out, std::uint32_t width) {
  // The input moves 3 bytes per pixel but each load takes 4, so the last load covers bytes 3w-3 to
  // 3w, one past the row.
  for (std::uint32_t x = 0; x < width; ++x, in += 3) {
    std::uint32_t v;
    std::memcpy(&v, in, 4);  // red, green, blue, next pixel's red
    // Bytes 11 22 33 44 load as 0x44332211 on a little-endian machine and swap to 0x11223344. The
    // shift below drops the next pixel's byte, and the OR makes 0xff112233.
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    out[x] = 0xff000000u | (v >> 8);
  }
}

// Also refuses a zero side, so callers need no separate test for empty pictures. The sides are
// tested before the product, which then is at most 65535 * 65535 and cannot wrap in 64 bits.
bool tooLarge(std::uint64_t w, std::uint64_t h) {
  return w == 0 || h == 0 || w > 65535 || h > 65535 ||
         w * h > static_cast<std::uint64_t>(Image::maxPixels());
}

// Native premultiplied pixels from straight RGBA bytes.
Image imageFromStraightRgba(int w, int h, const std::vector<std::uint8_t>& rgba, bool opaque,
                            double scale, ImageOrientation orientation) {
  // Rows are packed without padding, so the stride is w * 4 and the buffer must hold h such rows.
  return Image::fromPixels(w, h, w * 4, opaque ? PixelLayout::RGBX : PixelLayout::RGBA, rgba.data(),
                           scale, orientation);
}

// ---- JPEG ----

struct JpegError {
  // Must stay the first member: libjpeg only holds a pointer to it, and the handlers cast that
  // pointer back to the whole JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return. The text is formatted first, while cinfo is
// still intact, and then control jumps to the setjmp of the function that owns the struct. The
// jump runs no destructors, so that function must create its vectors and strings before its
// setjmp.
void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Replaces libjpeg's own handler for warnings and trace messages, which would print to stderr.
// Warnings do not stop a decode, so a slightly damaged picture still yields pixels.
void jpegSilence(j_common_ptr, int) {}

// The work one JPEG decode may do. A progressive JPEG may hold any number of
// scans, and each scan costs a pass over the image's blocks however few bytes
// it holds: a file of a few hundred kilobytes can keep a reader busy for
// minutes. Common encoders write at most a few dozen scans.
constexpr int kMaxJpegScans = 100;
// Scans times pixels: a 12-megapixel photo may have all the scans above, a
// 64-megapixel one about fifteen.
constexpr std::uint64_t kMaxJpegScanPixels = 1'000'000'000;
// A last bound for whatever else makes one decode slow.
constexpr std::chrono::seconds kMaxJpegDecodeTime{15};

// Passed to libjpeg through its first member, like JpegError, so mgr has to stay first.
struct JpegProgress {
  jpeg_progress_mgr mgr;
  std::chrono::steady_clock::time_point deadline;
  // Pixels of the picture at its full size, also when it is decoded at a smaller scale, since each
  // scan's blocks are read in full either way.
  std::uint64_t pixels = 0;
};

// Refuses the decode (through the error exit's jump) once it goes beyond
// the bounds above; libjpeg calls it while it reads each scan and each row.
void jpegCheckProgress(j_common_ptr cinfo) {
  auto* progress = reinterpret_cast<JpegProgress*>(cinfo->progress);
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  // The number of the scan being read, so the refusal comes when scan 101 begins rather than after
  // the whole file was read.
  const int scans = decompress->input_scan_number;
  if (scans > kMaxJpegScans) {
    std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
    std::longjmp(err->jump, 1);
  }
  // The bound itself is still allowed. A picture of 20,000,000 pixels may have 50 scans, exactly
  // 1,000,000,000, and is refused at scan 51. Up to 10,000,000 pixels the scan count above is the
  // tighter limit.
  if (static_cast<std::uint64_t>(scans) * progress->pixels > kMaxJpegScanPixels) {
    std::snprintf(err->message, sizeof err->message, "%d scans of %llu pixels are too much work",
                  scans, static_cast<unsigned long long>(progress->pixels));
    std::longjmp(err->jump, 1);
  }
  // The clock is read only when libjpeg calls back, so a decode can run a little past the deadline
  // before it stops.
  if (std::chrono::steady_clock::now() > progress->deadline) {
    std::snprintf(err->message, sizeof err->message, "decoding took longer than %lld s",
                  static_cast<long long>(kMaxJpegDecodeTime.count()));
    std::longjmp(err->jump, 1);
  }
}

// The EXIF orientation of a JPEG, 1 when it has none.
int jpegExifOrientation(std::string_view bytes) {
  // libexif looks for the EXIF block in the JPEG by itself, so the whole file is passed.
  ExifData* ed = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<unsigned>(bytes.size()));
  if (!ed) return 1;
  int code = 1;
  // The format and size are checked before two bytes are read from the entry. The value is
  // returned as stored, without a range check, and callers pass it through orientationFromExif.
  // The entry belongs to ed and must be read before the unref.
  if (ExifEntry* e = exif_content_get_entry(ed->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
      e && e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->size >= 2)
    code = exif_get_short(e->data, exif_data_get_byte_order(ed));
  exif_data_unref(ed);
  return code;
}

// Converts decoded rows to straight RGBA; false on a libjpeg error. The
// picture is decoded at `eighths` / 8 of its size (libjpeg scales it while it
// undoes the compression, at a fraction of the cost of decoding it whole).
bool decodeJpegPixels(std::string_view bytes, int& width, int& height,
                      std::vector<std::uint8_t>& rgba, std::string& error, int eighths = 8) {
  jpeg_decompress_struct cinfo;
  JpegError jerr;
  // Declared ahead of setjmp so that an error jump does not skip its destructor.
  std::vector<std::uint8_t> row;
  // jpeg_std_error fills in every handler, so the replacements must follow it. All this comes
  // before jpeg_create_decompress, which can itself report an error through cinfo.err.
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = jpegErrorExit;
  jerr.mgr.emit_message = jpegSilence;
  jerr.message[0] = 0;
  // setjmp returns 0 on the first pass, and a later libjpeg error lands here again with 1. By then
  // width, height and rgba may be partly filled, so callers must not use them after a false.
  if (setjmp(jerr.jump)) {
    error = jerr.message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Tests the full stored size, even for a scaled decode, and before any pixel buffer exists.
  if (tooLarge(cinfo.image_width, cinfo.image_height)) {
    std::snprintf(jerr.message, sizeof jerr.message, "image of %ux%u is too large",
                  cinfo.image_width, cinfo.image_height);
    error = jerr.message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Set up after the header, since the pixel count is not known earlier. The struct has to outlive
  // the decode because cinfo keeps a pointer to it.
  JpegProgress progress{};
  progress.mgr.progress_monitor = jpegCheckProgress;
  progress.deadline = std::chrono::steady_clock::now() + kMaxJpegDecodeTime;
  progress.pixels = std::uint64_t{cinfo.image_width} * cinfo.image_height;
  cinfo.progress = &progress.mgr;
  // libjpeg turns YCCK into CMYK but has no conversion from CMYK to RGB, so these files are read
  // as CMYK and converted in the row loop.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // The output sides are rounded up: 1001 pixels at 4 eighths are 500.5 and give 501. Code below
  // must therefore use output_width and output_height, not its own division.
  cinfo.scale_num = static_cast<unsigned>(std::clamp(eighths, 1, 8));
  cinfo.scale_denom = 8;
  // For a progressive file this call reads all the scans, so the progress limits mostly take
  // effect here. The output sizes are read after it, once the scale and colour space are settled.
  jpeg_start_decompress(&cinfo);
  width = static_cast<int>(cinfo.output_width);
  height = static_cast<int>(cinfo.output_height);
  const int comps = cinfo.output_components;
  // The fill with 255 sets every alpha byte, and the row loop then writes just the three colour
  // bytes.
  rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
  row.resize(static_cast<std::size_t>(width) * comps);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rp = row.data();
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const int y = static_cast<int>(cinfo.output_scanline);
    if (jpeg_read_scanlines(&cinfo, &rp, 1) != 1) break;
    std::uint8_t* out = &rgba[static_cast<std::size_t>(y) * width * 4];
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* s = &row[static_cast<std::size_t>(x) * comps];
      if (cmyk) {
        // Adobe writes CMYK inverted: each part is already "amount of white".
        const int k = s[3];
        // Black acts as a factor: a part of 200 with k = 128 gives 200 * 128 / 255 = 100, and k =
        // 255 leaves the part unchanged.
        out[x * 4 + 0] = static_cast<std::uint8_t>(s[0] * k / 255);
        out[x * 4 + 1] = static_cast<std::uint8_t>(s[1] * k / 255);
        out[x * 4 + 2] = static_cast<std::uint8_t>(s[2] * k / 255);
      } else {
        out[x * 4 + 0] = s[0];
        out[x * 4 + 1] = s[1];
        out[x * 4 + 2] = s[2];
      }
    }
  }
  // Can still fail through the error jump, for instance when rows were left unread, so the struct
  // is destroyed only afterwards.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Reads no further than the header, so it is cheap even for a large picture. The size is the
// stored one, with no limit applied and no EXIF rotation. On failure width and height keep their
// old values.
bool readJpegSize(std::string_view bytes, unsigned& width, unsigned& height) {
  jpeg_decompress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = jpegErrorExit;
  jerr.mgr.emit_message = jpegSilence;
  if (setjmp(jerr.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  width = cinfo.image_width;
  height = cinfo.image_height;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// ---- EXIF ----

class ExifBuilder {
 public:
  // exif_data_new may return null. The setters then do nothing, because add() checks the pointer,
  // and callers ask valid() before they save.
  ExifBuilder() : data_(exif_data_new()) {
    if (data_) {
      // Motorola order is big-endian. The setters encode their values through order(), so entries
      // and TIFF header agree.
      exif_data_set_byte_order(data_, EXIF_BYTE_ORDER_MOTOROLA);
      exif_data_set_data_type(data_, EXIF_DATA_TYPE_COMPRESSED);
    }
  }
  ~ExifBuilder() {
    if (data_) exif_data_unref(data_);
  }
  // The destructor gives up the one reference held, and a copy would give it up twice.
  ExifBuilder(const ExifBuilder&) = delete;
  ExifBuilder& operator=(const ExifBuilder&) = delete;

  bool valid() const { return data_ != nullptr; }
  bool empty() const { return !any_; }

  void setShort(ExifIfd ifd, ExifTag tag, int value) {
    if (auto* e = add(ifd, tag, EXIF_FORMAT_SHORT, 1, 2))
      exif_set_short(e->data, order(), static_cast<ExifShort>(value));
  }
  void setByte(ExifIfd ifd, ExifTag tag, int value) {
    if (auto* e = add(ifd, tag, EXIF_FORMAT_BYTE, 1, 1)) e->data[0] = static_cast<ExifByte>(value);
  }
  // One component per byte; an empty list adds no entry, since add() refuses size 0.
  void setBytes(ExifIfd ifd, ExifTag tag, std::initializer_list<int> values) {
    if (auto* e = add(ifd, tag, EXIF_FORMAT_BYTE, values.size(), values.size())) {
      std::size_t i = 0;
      for (int v : values) e->data[i++] = static_cast<ExifByte>(v);
    }
  }
  // EXIF counts the closing NUL as part of the text, so "N" is stored as 2 components and an empty
  // text as 1.
  void setAscii(ExifIfd ifd, ExifTag tag, const std::string& text) {
    if (auto* e = add(ifd, tag, EXIF_FORMAT_ASCII, text.size() + 1, text.size() + 1))
      std::memcpy(e->data, text.c_str(), text.size() + 1);
  }
  // A rational is two 32-bit numbers, 8 bytes, so value i starts at i * 8.
  void setRationals(ExifIfd ifd, ExifTag tag, const std::vector<ExifRational>& values) {
    if (auto* e = add(ifd, tag, EXIF_FORMAT_RATIONAL, values.size(), values.size() * 8))
      for (std::size_t i = 0; i < values.size(); ++i)
        exif_set_rational(e->data + i * 8, order(), values[i]);
  }

  // The APP1 payload ("Exif\0\0" and the TIFF structure); empty on failure.
  std::vector<unsigned char> save() {
    // libexif allocates the buffer and the caller owns it. It is copied out and released with
    // free, and a null buffer leaves the result empty. Call this only when valid() holds.
    unsigned char* buf = nullptr;
    unsigned int len = 0;
    exif_data_save_data(data_, &buf, &len);
    std::vector<unsigned char> out;
    if (buf) {
      out.assign(buf, buf + len);
      std::free(buf);
    }
    return out;
  }

 private:
  ExifByteOrder order() const { return exif_data_get_byte_order(data_); }

  // Makes an entry with a buffer of `size` bytes for the setter to fill, replacing an earlier
  // entry of the same tag. The returned pointer is borrowed: the directory owns the entry. Null
  // means nothing was added.
  ExifEntry* add(ExifIfd ifd, ExifTag tag, ExifFormat format, std::size_t components,
                 std::size_t size) {
    if (!data_ || size == 0) return nullptr;
    if (ExifEntry* old = exif_content_get_entry(data_->ifd[ifd], tag))
      exif_content_remove_entry(data_->ifd[ifd], old);
    // The entry later frees its data through its own allocator, so the data must come from this
    // same ExifMem.
    ExifMem* mem = exif_mem_new_default();
    ExifEntry* e = exif_entry_new_mem(mem);
    if (!e) {
      exif_mem_unref(mem);
      return nullptr;
    }
    e->data = static_cast<unsigned char*>(exif_mem_alloc(mem, static_cast<ExifLong>(size)));
    if (!e->data) {
      exif_entry_unref(e);
      exif_mem_unref(mem);
      return nullptr;
    }
    e->size = static_cast<unsigned>(size);
    e->tag = tag;
    e->components = components;
    e->format = format;
    // The directory takes its own reference, as the entry did with the allocator. Dropping the two
    // local references therefore leaves e valid for the setter.
    exif_content_add_entry(data_->ifd[ifd], e);
    exif_entry_unref(e);
    exif_mem_unref(mem);
    any_ = true;
    return e;
  }

  ExifData* data_;
  bool any_ = false;
};

// EXIF rationals are unsigned, so a negative value becomes 0 and a numerator too big for 32 bits
// is capped at 4294967295. A value of 72.5 with denominator 100 becomes 7250/100.
ExifRational rational(double v, ExifLong denominator) {
  v = std::max(0.0, v);
  return {static_cast<ExifLong>(std::llround(std::min(v * denominator, 4294967295.0))),
          denominator};
}

// Degrees as degrees, minutes and seconds (seconds to 1/10000).
std::vector<ExifRational> dms(double degrees) {
  // The sign is dropped here, so the caller must store the hemisphere separately. For 12.5125 the
  // rest 0.5125 * 60 = 30.75 gives 30 minutes, and 0.75 * 60 gives 45 seconds: 12/1, 30/1,
  // 450000/10000.
  degrees = std::fabs(degrees);
  const double d = std::floor(degrees);
  const double m = std::floor((degrees - d) * 60);
  const double s = ((degrees - d) * 60 - m) * 60;
  return {rational(d, 1), rational(m, 1), rational(s, 10000)};
}

// Accepts a JSON number, or a string that is a number to its very end: "12.5" counts, while
// "12px", "" and "inf" give nothing. A missing key or a dict that is no object also gives nothing,
// so callers can chain lookups without checks.
std::optional<double> numberIn(const nlohmann::json& dict, const char* key) {
  if (!dict.is_object()) return std::nullopt;
  auto it = dict.find(key);
  if (it == dict.end()) return std::nullopt;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() && *end == 0 && std::isfinite(v)) return v;
  }
  return std::nullopt;
}

// Gives nothing for values of other types: a number under the key is not converted to text.
std::optional<std::string> textIn(const nlohmann::json& dict, const char* key) {
  if (!dict.is_object()) return std::nullopt;
  auto it = dict.find(key);
  if (it == dict.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Parses "a:b:c" into three numbers.
std::optional<std::vector<double>> threeParts(const std::string& text) {
  std::vector<double> parts;
  std::size_t start = 0;
  // Stops at a fourth part, which is enough to fail the count check below. Since start may equal
  // the size, "10:20:" yields an empty last piece and is refused.
  while (start <= text.size() && parts.size() < 4) {
    const std::size_t colon = text.find(':', start);
    const std::string piece =
        text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    char* end = nullptr;
    const double v = std::strtod(piece.c_str(), &end);
    if (piece.empty() || *end != 0 || !std::isfinite(v) || v < 0) return std::nullopt;
    parts.push_back(v);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts.size() != 3) return std::nullopt;
  return parts;
}

// Copies the known properties into EXIF entries. Absent values and values of the wrong type are
// skipped one by one, so one bad property does not cost the others.
void fillExif(ExifBuilder& exif, const nlohmann::json& props) {
  // A named object, so that the reference below stays valid when there is no "{TIFF}" part;
  // lookups in it find nothing. The contains test is needed because operator[] on a const json
  // requires the key to exist.
  const nlohmann::json empty = nlohmann::json::object();
  const nlohmann::json& tiff =
      props.is_object() && props.contains("{TIFF}") ? props["{TIFF}"] : empty;
  std::optional<double> orientation = numberIn(props, "Orientation");
  // The top-level value wins, and the one in "{TIFF}" counts only when the first is missing or no
  // number.
  if (!orientation) orientation = numberIn(tiff, "Orientation");
  if (orientation) {
    if (*orientation >= 1 && *orientation <= 8)
      exif.setShort(EXIF_IFD_0, EXIF_TAG_ORIENTATION, static_cast<int>(*orientation));
    else
      base::logWarning(kImageIOLog)
          << "EXIF orientation " << *orientation << " is not 1..8; not written";
  }
  if (auto xr = numberIn(tiff, "XResolution"))
    exif.setRationals(EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, {rational(*xr, 100)});
  if (auto yr = numberIn(tiff, "YResolution"))
    exif.setRationals(EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION, {rational(*yr, 100)});

  // Returns before the version entry is written, so a picture without GPS properties gets no GPS
  // directory.
  if (!props.is_object() || !props.contains("{GPS}") || !props["{GPS}"].is_object()) return;
  const nlohmann::json& gps = props["{GPS}"];
  // GPS tags are given by number because they have meaning only inside the GPS directory; 0x0001
  // is a different tag in the interoperability directory.
  const auto tag = [](int t) { return static_cast<ExifTag>(t); };
  exif.setBytes(EXIF_IFD_GPS, tag(0x0000), {2, 2, 0, 0});  // GPSVersionID
  // A given LatitudeRef is used as it stands, otherwise the sign decides. Without one, -33.5 is
  // stored as "S" with 33/1, 30/1, 0/10000.
  if (auto lat = numberIn(gps, "Latitude")) {
    exif.setAscii(EXIF_IFD_GPS, tag(0x0001),
                  textIn(gps, "LatitudeRef").value_or(*lat < 0 ? "S" : "N"));
    exif.setRationals(EXIF_IFD_GPS, tag(0x0002), dms(*lat));
  }
  if (auto lon = numberIn(gps, "Longitude")) {
    exif.setAscii(EXIF_IFD_GPS, tag(0x0003),
                  textIn(gps, "LongitudeRef").value_or(*lon < 0 ? "W" : "E"));
    exif.setRationals(EXIF_IFD_GPS, tag(0x0004), dms(*lon));
  }
  // The height is stored without its sign, and the reference byte 1 marks it as below sea level:
  // -12.5 becomes 1 and 1250/100.
  if (auto alt = numberIn(gps, "Altitude")) {
    const double ref = numberIn(gps, "AltitudeRef").value_or(*alt < 0 ? 1 : 0);
    exif.setByte(EXIF_IFD_GPS, tag(0x0005), ref != 0 ? 1 : 0);
    exif.setRationals(EXIF_IFD_GPS, tag(0x0006), {rational(std::fabs(*alt), 100)});
  }
  // "10:20:30.5" is stored as 10/1, 20/1, 3050/100. A text that does not parse writes no time
  // entry.
  if (auto ts = textIn(gps, "TimeStamp"))
    if (auto parts = threeParts(*ts))
      exif.setRationals(
          EXIF_IFD_GPS, tag(0x0007),
          {rational((*parts)[0], 1), rational((*parts)[1], 1), rational((*parts)[2], 100)});
  // Without a reference the direction is marked "T", which in EXIF means true north.
  if (auto dir = numberIn(gps, "ImgDirection")) {
    exif.setAscii(EXIF_IFD_GPS, tag(0x0010), textIn(gps, "ImgDirectionRef").value_or("T"));
    exif.setRationals(EXIF_IFD_GPS, tag(0x0011), {rational(*dir, 100)});
  }
  if (auto ds = textIn(gps, "DateStamp")) exif.setAscii(EXIF_IFD_GPS, tag(0x001d), *ds);
}

// Adds up `count` rationals, each worth a sixtieth of the one before: 12/1, 30/1, 45/1 give 12 +
// 0.5 + 0.0125 = 12.5125. With a count of 1 it is the plain value. The result has no sign; the
// matching Ref entry tells the side. Too few components, another format or a zero denominator give
// nothing.
std::optional<double> exifRationalsValue(ExifEntry* e, ExifByteOrder order, int count) {
  if (!e || e->format != EXIF_FORMAT_RATIONAL || e->components < static_cast<unsigned>(count) ||
      e->size < static_cast<unsigned>(count) * 8)
    return std::nullopt;
  double total = 0, unit = 1;
  for (int i = 0; i < count; ++i) {
    const ExifRational r = exif_get_rational(e->data + i * 8, order);
    if (r.denominator == 0) return std::nullopt;
    total += unit * r.numerator / r.denominator;
    unit /= 60;
  }
  return total;
}

std::optional<std::string> exifAscii(ExifEntry* e) {
  if (!e || e->format != EXIF_FORMAT_ASCII || !e->data || e->size == 0) return std::nullopt;
  const char* s = reinterpret_cast<const char*>(e->data);
  // The text may lack its closing NUL in the file, so the search for it is bounded by the entry's
  // size.
  return std::string(s, strnlen(s, e->size));
}

// ---- PNG ----

struct PngReadSource {
  // A view of the caller's bytes, which must outlive the read. The offset stays at or below size,
  // so the subtraction in pngRead cannot wrap.
  const unsigned char* data;
  std::size_t size;
  std::size_t offset;
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngReadSource*>(png_get_io_ptr(png));
  // png_error does not return: it goes through pngFail to the setjmp, so the copy below runs only
  // with enough data.
  if (length > source->size - source->offset) png_error(png, "data ends early");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

struct PngMessages {
  // Holds the text across the jump, so the struct must be declared before setjmp in the function
  // that reads it.
  std::string error;
};

// libpng requires that its error handler does not return. The message is copied first, because the
// caller logs it after the jump.
void pngFail(png_structp png, png_const_charp message) {
  auto* messages = static_cast<PngMessages*>(png_get_error_ptr(png));
  messages->error = message ? message : "unknown error";
  png_longjmp(png, 1);
}

void pngQuiet(png_structp, png_const_charp) {}

// Opaque 8-bit RGB without colour-space chunks, the form map tiles are
// stored in: each row is read as stored into a small buffer and widened into
// native pixels in one pass (libpng's own byte-swap and filler passes cost a
// third of a tile's decoding). False, with nothing logged,
// when the PNG is of another form (the general path reads it); a damaged PNG
// of this form is logged and leaves `image` null.
bool decodeOpaqueRgbPng(std::string_view bytes, double scale, Image& image) {
  // The result tells whether this path dealt with the data, not whether it succeeded. The 33 bytes
  // are the signature (8) and the IHDR chunk (8 + 13 + 4), so the fixed offsets below are within
  // the data.
  if (bytes.size() < 33) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  // IHDR right after the signature: bit depth 8, colour type 2 (RGB), not
  // interlaced.
  if (std::memcmp(b + 12, "IHDR", 4) != 0 || b[24] != 8 || b[25] != 2 || b[28] != 0) return false;
  // Width starts at 16: signature 8, chunk length 4, chunk type 4.
  const std::uint32_t w = readBigEndian32(b + 16);
  const std::uint32_t h = readBigEndian32(b + 20);
  // Left to the general path, which finds the same size and logs it.
  if (tooLarge(w, h)) return false;

  PngMessages messages;
  PngReadSource source{b, bytes.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages, pngFail, pngQuiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Both buffers are made before setjmp so that a jump does not skip their destructors. The row
  // has the extra byte that rgbRowToNative reads.
  PixelVector pixels(static_cast<std::size_t>(w) * h);
  std::vector<png_byte> row(static_cast<std::size_t>(w) * 3 + 1);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    base::logError(kImageIOLog) << "PNG decode failed: " << messages.error;
    // True with a null image, so that the caller does not decode the same damaged data a second
    // time.
    return true;
  }
  // Tested only now because png_error needs the jump target set above.
  if (!info) png_error(png, "out of memory");
  png_set_read_fn(png, &source, pngRead);
  png_read_info(png, info);
  // The buffers were sized from bytes read by hand. libpng's own view of the header must agree, or
  // its rows could run past them.
  if (png_get_image_width(png, info) != w || png_get_image_height(png, info) != h ||
      png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB) {
    png_error(png, "header changed");
  }
  // A transparent colour or colour-space information: the general path,
  // which applies them.
  if (png_get_valid(png, info,
                    PNG_INFO_tRNS | PNG_INFO_gAMA | PNG_INFO_cHRM | PNG_INFO_iCCP | PNG_INFO_sRGB |
                        PNG_INFO_sBIT) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_read_update_info(png, info);
  // The row must be exactly 3 bytes per pixel, the size its buffer was made for.
  if (png_get_rowbytes(png, info) != row.size() - 1) png_error(png, "row size");
  for (std::uint32_t y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    rgbRowToNative(row.data(), &pixels[static_cast<std::size_t>(y) * w], w);
  }
  // Reads on to the end of the file, so an error after the last row also fails the decode.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // Every pixel's top byte is 0xff.
  image = Image::adoptOpaqueNativePixels(static_cast<int>(w), static_cast<int>(h),
                                         std::move(pixels), scale);
  return true;
}

// Tries the direct RGB path first. When that declines, libpng's simplified API reads the file and
// converts whatever form it has to 8-bit RGBA.
Image decodePngImpl(std::string_view bytes, double scale) {
  if (Image fast; decodeOpaqueRgbPng(bytes, scale, fast)) return fast;
  png_image img;
  // libpng requires the struct to be zeroed and the version set before the first call.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
    base::logError(kImageIOLog) << "PNG decode failed: " << img.message;
    return {};
  }
  if (tooLarge(img.width, img.height)) {
    base::logError(kImageIOLog) << "PNG of " << img.width << "x" << img.height << " is too large";
    png_image_free(&img);
    return {};
  }
  // Must be read before the next line overwrites the file's format with the requested one.
  const bool opaque = (img.format & PNG_FORMAT_FLAG_ALPHA) == 0;
  img.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
    base::logError(kImageIOLog) << "PNG decode failed: " << img.message;
    png_image_free(&img);
    return {};
  }
  return imageFromStraightRgba(static_cast<int>(img.width), static_cast<int>(img.height), rgba,
                               opaque, scale, ImageOrientation::Up);
}

}  // namespace

// Each length test comes before its bytes are read, so short or empty input is Unknown. JPEG is
// known by its start marker FF D8 and the FF that opens the next marker.
ImageFormat sniffImageFormat(std::string_view b) {
  if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
  if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xff &&
      static_cast<unsigned char>(b[1]) == 0xd8 && static_cast<unsigned char>(b[2]) == 0xff)
    return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

Image decodeImage(std::string_view bytes, double scale) {
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::Png:
      return decodePng(bytes, scale);
    case ImageFormat::Jpeg:
      return decodeJpeg(bytes, scale);
    case ImageFormat::Unknown:
      break;
  }
  base::logError(kImageIOLog) << "image data of " << bytes.size()
                              << " bytes is neither PNG nor JPEG";
  return {};
}

// Checks the size stated in the header before decoding. If no size can be read, both stay 0, the
// limit is passed over and decodeImage reports the failure. With a limit of 1,000,000, 1000x1000
// passes since 1000 > 1000000 / 1000 is false, and 1001x1000 is refused.
Image decodeImageWithinPixelLimit(std::string_view bytes, std::int64_t maxPixels, double scale) {
  std::int64_t width = 0, height = 0;
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::Png: {
      const PngHeader header = readPngHeader(bytes);
      if (!header.ok()) break;
      width = header.width;
      height = header.height;
      break;
    }
    case ImageFormat::Jpeg: {
      unsigned w = 0, h = 0;
      if (!readJpegSize(bytes, w, h)) break;
      width = w;
      height = h;
      break;
    }
    case ImageFormat::Unknown:
      break;
  }
  // Divided, not multiplied: a PNG header may state sizes whose product is
  // past any integer.
  if (width > 0 && height > 0 && width > maxPixels / height) {
    base::logError(kImageIOLog) << "image of " << width << "x" << height
                                << " is above the limit of " << maxPixels << " pixels";
    return {};
  }
  return decodeImage(bytes, scale);
}

// Gives the size as stored, before any EXIF rotation, so a photo taken upright may have its sides
// swapped compared with how it is shown.
std::optional<ImagePixelSize> readImagePixelSize(std::string_view bytes) {
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::Png: {
      const PngHeader header = readPngHeader(bytes);
      if (!header.ok() || header.width == 0 || header.height == 0) return std::nullopt;
      return ImagePixelSize{header.width, header.height};
    }
    case ImageFormat::Jpeg: {
      unsigned w = 0, h = 0;
      if (!readJpegSize(bytes, w, h) || w == 0 || h == 0) return std::nullopt;
      return ImagePixelSize{w, h};
    }
    case ImageFormat::Unknown:
      break;
  }
  return std::nullopt;
}

// Checks the signature again because it can be called directly, not just through decodeImage.
Image decodePng(std::string_view bytes, double scale) {
  if (sniffImageFormat(bytes) != ImageFormat::Png) {
    base::logError(kImageIOLog) << "PNG decode failed: no PNG signature";
    return {};
  }
  return decodePngImpl(bytes, scale);
}

Image decodeJpeg(std::string_view bytes, double scale) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;
  if (!decodeJpegPixels(bytes, w, h, rgba, error)) {
    base::logError(kImageIOLog) << "JPEG decode failed: " << error;
    return {};
  }
  // The pixels stay in stored order, and the EXIF orientation is handed to the Image next to them.
  return imageFromStraightRgba(w, h, rgba, true, scale,
                               orientationFromExif(jpegExifOrientation(bytes)));
}

// Decodes a JPEG no larger than the shown width needs. All that this cannot handle, such as PNG,
// an unreadable header, a width below 1 or a picture over the limit, goes to the ordinary path,
// which also does the logging.
Image decodeImageForWidth(std::string_view bytes, std::int64_t maxPixels, double shownPixelWidth) {
  unsigned w = 0, h = 0;
  if (sniffImageFormat(bytes) != ImageFormat::Jpeg || shownPixelWidth < 1 ||
      !readJpegSize(bytes, w, h) || w == 0 || h == 0 || w > maxPixels / h) {
    return decodeImageWithinPixelLimit(bytes, maxPixels);
  }
  const ImageOrientation orientation = orientationFromExif(jpegExifOrientation(bytes));
  const bool transposed = isTransposed(orientation);
  // In a transposed picture the shown width runs along the stored height. With 4000 pixels across
  // and 900 shown, one eighth gives 500, which is too few, and two give 1000, so eighths is 2.
  const double across = transposed ? h : w;
  // The fewest eighths whose width (libjpeg rounds it up) still reaches the
  // width shown.
  int eighths = 1;
  while (eighths < 8 && std::ceil(across * eighths / 8) < shownPixelWidth) ++eighths;
  // No smaller size is enough, so the picture is decoded whole with the default scale.
  if (eighths == 8) return decodeImage(bytes);
  int dw = 0, dh = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;
  if (!decodeJpegPixels(bytes, dw, dh, rgba, error, eighths)) {
    base::logError(kImageIOLog) << "JPEG decode failed: " << error;
    return {};
  }
  // As many points as the whole picture has pixels across.
  const double scale = static_cast<double>(transposed ? dh : dw) / across;
  // For 4000 pixels decoded to 1000 the scale is 0.25, and 1000 / 0.25 is again 4000 points, so
  // layout does not depend on the size chosen for decoding.
  return imageFromStraightRgba(dw, dh, rgba, true, scale, orientation);
}

Image readImageFile(const std::string& path, double scale) {
  auto bytes = base::files::readFile(path);
  if (!bytes) {
    base::logError(kImageIOLog) << "cannot read image file " << path;
    return {};
  }
  return decodeImage(*bytes, scale);
}

namespace {

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// Memory needs no flush, but the function must exist: given null, libpng would use its default,
// which treats the io pointer as a FILE.
void pngFlush(png_structp) {}

// One pass of libpng's writer, rows unfiltered, zlib's fastest level. Map
// tiles are mostly runs of a few colours, which this packs about as well as
// the usual filters and level, at a fifth of the time or less. Each row is
// converted into one reused buffer as it is written: the tile cache encodes
// every drawn tile, and a copy of the whole tile would be a megabyte more to
// allocate, touch and convert per tile.
std::optional<std::string> encodePngFast(const Image& image) {
  const int w = image.width();
  const int h = image.height();
  const bool alpha = image.hasAlpha();
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * (alpha ? 4 : 3));
  PngMessages messages;
  std::string out;
  // A starting guess of a quarter of the raw size, 49152 bytes for a 256x256 RGB tile. The string
  // grows if the result is larger.
  out.reserve(row.size() * static_cast<std::size_t>(h) / 4);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &messages, pngFail, pngQuiet);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    base::logError(kImageIOLog) << "PNG encode failed: " << messages.error;
    return std::nullopt;
  }
  if (!info) png_error(png, "out of memory");
  // Must be set before png_write_info, the first call that produces output.
  png_set_write_fn(png, &out, pngWrite, pngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  const std::uint32_t* pixels = image.data();
  for (int y = 0; y < h; ++y) {
    // Fills 4 bytes per pixel with alpha and 3 without, which must match both the row buffer and
    // the colour type in IHDR.
    toStraightSamples(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                      static_cast<std::size_t>(w), alpha, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

// Apart from the Fast branch, the whole image is converted at once and given to libpng's
// simplified writer. A null image gives nothing, without a log line.
std::optional<std::string> encodePng(const Image& image, PngCompression compression) {
  if (image.isNull()) return std::nullopt;
  if (compression == PngCompression::Fast) return encodePngFast(image);
  const bool alpha = image.hasAlpha();
  // RGB, or straight RGBA when the image has alpha.
  const std::size_t pixels =
      static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
  std::vector<std::uint8_t> px(pixels * (alpha ? 4 : 3));
  toStraightSamples(image.data(), pixels, alpha, px.data());
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(image.width());
  img.height = static_cast<png_uint_32>(image.height());
  img.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the number of bytes needed in size, and the second call
  // writes them.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr)) {
    base::logError(kImageIOLog) << "PNG encode failed: " << img.message;
    return std::nullopt;
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, px.data(), 0, nullptr)) {
    base::logError(kImageIOLog) << "PNG encode failed: " << img.message;
    return std::nullopt;
  }
  // The second call sets size to the bytes really written, so the string is cut to that.
  out.resize(size);
  return out;
}

namespace {

// Shared by both encodeJpeg functions; app1 is the EXIF payload, and an empty one means no block
// is written.
std::optional<std::string> encodeJpegImpl(const Image& image, double quality,
                                          const std::vector<unsigned char>& app1) {
  if (image.isNull()) return std::nullopt;
  const int w = image.width(), h = image.height();
  const std::uint32_t* src = image.data();
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
  // With a null start libjpeg allocates the output itself. The caller owns it, so both the error
  // path and the normal end free it.
  unsigned char* outBuf = nullptr;
  unsigned long outSize = 0;
  jpeg_compress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = jpegErrorExit;
  jerr.mgr.emit_message = jpegSilence;
  jerr.message[0] = 0;
  if (setjmp(jerr.jump)) {
    base::logError(kImageIOLog) << "JPEG encode failed: " << jerr.message;
    jpeg_destroy_compress(&cinfo);
    std::free(outBuf);
    return std::nullopt;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &outBuf, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Needs in_color_space to be set already, and resets the quality tables, so jpeg_set_quality has
  // to come after it.
  jpeg_set_defaults(&cinfo);
  // 0.75 becomes 75. Values outside 0..1 are clamped, and 0 ends up as 1, libjpeg's lowest
  // quality.
  const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
  jpeg_set_quality(&cinfo, std::clamp(q, 1, 100), TRUE);
  // Markers can be written only between this call and the first scanline. A block too big for one
  // marker is left out and the picture is still written.
  jpeg_start_compress(&cinfo, TRUE);
  // The EXIF block must stay below the 64 KiB limit of one marker.
  if (!app1.empty() && app1.size() < 65533)
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint32_t* s = src + static_cast<std::size_t>(cinfo.next_scanline) * w;
    // The top byte, alpha, is dropped and the colour values are stored as they stand: 0xff112233
    // gives 11, 22, 33.
    for (int x = 0; x < w; ++x) {
      row[x * 3 + 0] = (s[x] >> 16) & 0xff;
      row[x * 3 + 1] = (s[x] >> 8) & 0xff;
      row[x * 3 + 2] = s[x] & 0xff;
    }
    JSAMPROW rp = row.data();
    jpeg_write_scanlines(&cinfo, &rp, 1);
  }
  // Writes out what is still buffered, and outBuf and outSize are final only after it.
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(outBuf), outSize);
  jpeg_destroy_compress(&cinfo);
  std::free(outBuf);
  return out;
}

}  // namespace

std::optional<std::string> encodeJpeg(const Image& image, double quality) {
  return encodeJpegImpl(image, quality, {});
}

// EXIF is optional here: if the builder cannot be made, has no entries or fails to save, app1
// stays empty and the picture is written without it. The quality comes from the same properties,
// 0.75 when absent.
std::optional<std::string> encodeJpeg(const Image& image, const nlohmann::json& properties) {
  ExifBuilder exif;
  std::vector<unsigned char> app1;
  if (exif.valid()) {
    fillExif(exif, properties);
    if (!exif.empty()) app1 = exif.save();
  }
  const double quality = numberIn(properties, "LossyCompressionQuality").value_or(0.75);
  return encodeJpegImpl(image, quality, app1);
}

// Encodes before touching the file, so a failed encode leaves an existing file as it was.
bool writePngFile(const Image& image, const std::string& path) {
  auto png = encodePng(image);
  if (!png) return false;
  return base::files::writeFileAtomically(path, *png);
}

// The counterpart of fillExif, with the same keys. Data that is no readable JPEG gives nothing,
// while a JPEG without EXIF still gives its pixel size.
std::optional<nlohmann::json> readJpegProperties(std::string_view bytes) {
  unsigned w = 0, h = 0;
  if (sniffImageFormat(bytes) != ImageFormat::Jpeg || !readJpegSize(bytes, w, h))
    return std::nullopt;
  nlohmann::json props = nlohmann::json::object();
  props["PixelWidth"] = w;
  props["PixelHeight"] = h;
  ExifData* ed = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<unsigned>(bytes.size()));
  if (!ed) return props;
  const ExifByteOrder order = exif_data_get_byte_order(ed);
  nlohmann::json tiff = nlohmann::json::object();
  if (ExifEntry* e = exif_content_get_entry(ed->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
      e && e->format == EXIF_FORMAT_SHORT && e->size >= 2) {
    const int code = exif_get_short(e->data, order);
    // Stored in both places because fillExif accepts either, and reported as found, even outside
    // 1..8.
    props["Orientation"] = code;
    tiff["Orientation"] = code;
  }
  if (auto v = exifRationalsValue(
          exif_content_get_entry(ed->ifd[EXIF_IFD_0], EXIF_TAG_X_RESOLUTION), order, 1))
    tiff["XResolution"] = *v;
  if (auto v = exifRationalsValue(
          exif_content_get_entry(ed->ifd[EXIF_IFD_0], EXIF_TAG_Y_RESOLUTION), order, 1))
    tiff["YResolution"] = *v;
  if (!tiff.empty()) props["{TIFF}"] = tiff;

  ExifContent* g = ed->ifd[EXIF_IFD_GPS];
  // Searches the GPS directory only, since these numbers mean other tags elsewhere.
  const auto entry = [g](int t) { return exif_content_get_entry(g, static_cast<ExifTag>(t)); };
  nlohmann::json gps = nlohmann::json::object();
  if (auto v = exifAscii(entry(0x0001))) gps["LatitudeRef"] = *v;
  if (auto v = exifRationalsValue(entry(0x0002), order, 3)) gps["Latitude"] = *v;
  if (auto v = exifAscii(entry(0x0003))) gps["LongitudeRef"] = *v;
  if (auto v = exifRationalsValue(entry(0x0004), order, 3)) gps["Longitude"] = *v;
  if (ExifEntry* e = entry(0x0005); e && e->format == EXIF_FORMAT_BYTE && e->size >= 1)
    gps["AltitudeRef"] = static_cast<int>(e->data[0]);
  if (auto v = exifRationalsValue(entry(0x0006), order, 1)) gps["Altitude"] = *v;
  if (ExifEntry* e = entry(0x0007);
      e && e->format == EXIF_FORMAT_RATIONAL && e->components >= 3 && e->size >= 24) {
    double parts[3];
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      const ExifRational r = exif_get_rational(e->data + i * 8, order);
      // Once one denominator is 0, ok stays false, which also keeps the next line from dividing by
      // zero.
      ok = ok && r.denominator != 0;
      parts[i] = ok ? static_cast<double>(r.numerator) / r.denominator : 0;
    }
    if (ok) {
      char buf[32];
      // Fractions of a second are cut off: 10/1, 20/1, 3050/100 gives "10:20:30".
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(parts[0]),
                    static_cast<int>(parts[1]), static_cast<int>(parts[2]));
      gps["TimeStamp"] = buf;
    }
  }
  if (auto v = exifAscii(entry(0x0010))) gps["ImgDirectionRef"] = *v;
  if (auto v = exifRationalsValue(entry(0x0011), order, 1)) gps["ImgDirection"] = *v;
  if (auto v = exifAscii(entry(0x001d))) gps["DateStamp"] = *v;
  if (!gps.empty()) props["{GPS}"] = gps;
  exif_data_unref(ed);
  return props;
}

PngHeader readPngHeader(std::string_view bytes) {
  PngHeader h;
  // 49 bytes are the signature (8), a CgBI chunk (16) and an IHDR chunk (25), the longest case
  // read here. This one test therefore covers all the fixed offsets below.
  if (bytes.size() < 49) {
    h.status = PngHeader::Status::TooShort;
    return h;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0) {
    h.status = PngHeader::Status::BadSignature;
    return h;
  }
  std::size_t pos = 8;
  std::uint32_t length = readBigEndian32(b + pos);
  const unsigned char* type = b + pos + 4;
  if (std::memcmp(type, "CgBI", 4) == 0 && length == 4) {
    // Skip the optimised variant's chunk: header (8), data (4) and CRC (4).
    pos = 24;
    length = readBigEndian32(b + pos);
    type = b + pos + 4;
  }
  // Recorded before the check, so that with BadHeaderChunk the caller can see which chunk was
  // found.
  std::memcpy(h.chunkType, type, 4);
  h.chunkLength = length;
  if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) {
    h.status = PngHeader::Status::BadHeaderChunk;
    return h;
  }
  const unsigned char* d = b + pos + 8;
  // The fields are reported as stored. Ok means that the header was found, not that its values are
  // usable, so callers test for zero sizes themselves.
  h.width = readBigEndian32(d);
  h.height = readBigEndian32(d + 4);
  h.bitDepth = d[8];
  h.colorType = d[9];
  h.compressionMethod = d[10];
  h.filterMethod = d[11];
  h.interlaceMethod = d[12];
  h.status = PngHeader::Status::Ok;
  return h;
}

PngHeader readPngHeaderFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    PngHeader h;
    h.status = PngHeader::Status::CannotOpen;
    return h;
  }
  // As many bytes as readPngHeader asks for. A shorter file passes just what was read and comes
  // back as TooShort.
  char buf[49];
  in.read(buf, sizeof buf);
  return readPngHeader(std::string_view(buf, static_cast<std::size_t>(in.gcount())));
}

namespace {

// The EXIF payload ("Exif\0\0" and the TIFF structure) without its GPS
// directory; nothing when it cannot be read. `changed` tells whether it had one.
std::optional<std::string> exifWithoutLocation(std::string_view payload, bool& changed) {
  changed = false;
  ExifData* ed = exif_data_new();
  if (!ed) return std::nullopt;
  // Written back as read: no entries made up to follow the standard.
  exif_data_unset_option(ed, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  // The load returns no result, so data that could not be read is recognised below by all
  // directories being empty.
  exif_data_load_data(ed, reinterpret_cast<const unsigned char*>(payload.data()),
                      static_cast<unsigned>(payload.size()));
  ExifContent* gps = ed->ifd[EXIF_IFD_GPS];
  bool any = false;
  for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd) any = any || ed->ifd[ifd]->count > 0;
  if (!any) {
    exif_data_unref(ed);
    return std::nullopt;
  }
  if (gps->count == 0) {
    exif_data_unref(ed);
    // Returned byte for byte, so a block without GPS entries is not rewritten.
    return std::string(payload);
  }
  while (gps->count > 0) exif_content_remove_entry(gps, gps->entries[gps->count - 1]);
  // A pointer entry left in the main directory would still refer to the GPS directory just
  // emptied.
  if (ExifEntry* pointer =
          exif_content_get_entry(ed->ifd[EXIF_IFD_0], EXIF_TAG_GPS_INFO_IFD_POINTER))
    exif_content_remove_entry(ed->ifd[EXIF_IFD_0], pointer);
  unsigned char* buf = nullptr;
  unsigned int len = 0;
  exif_data_save_data(ed, &buf, &len);
  exif_data_unref(ed);
  if (!buf) return std::nullopt;
  std::string saved(reinterpret_cast<const char*>(buf), len);
  std::free(buf);
  changed = true;
  return saved;
}

}  // namespace

// Copies the segments one by one and rewrites or drops EXIF blocks on the way. Input that does not
// start like a JPEG is returned unchanged.
std::string jpegWithoutLocation(std::string_view bytes) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() < 4 || byteAt(0) != 0xFF || byteAt(1) != 0xD8) return std::string(bytes);
  std::string out(bytes.substr(0, 2));
  bool changed = false;
  std::size_t pos = 2;
  // The segments before the picture data; the rest is copied as it stands.
  while (pos + 4 <= bytes.size() && byteAt(pos) == 0xFF) {
    const unsigned marker = byteAt(pos + 1);
    // Start of scan (DA) or end of image (D9): compressed data follows no segment lengths, so the
    // walk must end here.
    if (marker == 0xDA || marker == 0xD9) break;
    // The length counts its own two bytes but not the marker. For 00 10 it is 16: 14 bytes of
    // payload, and 18 bytes to the next segment.
    const std::size_t length = (std::size_t{byteAt(pos + 2)} << 8) | byteAt(pos + 3);
    // A length that is too small or runs past the end stops the walk, and the bytes from here on
    // are copied as they are.
    if (length < 2 || pos + 2 + length > bytes.size()) break;
    const std::string_view payload = bytes.substr(pos + 4, length - 2);
    // The length 6 is given explicitly because the prefix contains NULs, at which a plain literal
    // would end.
    if (marker == 0xE1 && payload.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
      bool hadLocation = false;
      const auto kept = exifWithoutLocation(payload, hadLocation);
      // The length field has 16 bits and includes itself, so a saved block that no longer fits is
      // dropped like an unreadable one.
      if (!kept || kept->size() + 2 > 0xFFFF) {
        changed = true;  // unreadable: the block goes whole
      } else {
        changed = changed || hadLocation;
        // Written high byte first: a block of 300 bytes gives 302, stored as 01 2E.
        const std::size_t keptLength = kept->size() + 2;
        out += static_cast<char>(0xFF);
        out += static_cast<char>(0xE1);
        out += static_cast<char>(keptLength >> 8);
        out += static_cast<char>(keptLength & 0xFF);
        out += *kept;
      }
    } else {
      out += bytes.substr(pos, 2 + length);
    }
    pos += 2 + length;
  }
  // Without a change the input is returned instead of the rebuilt copy, so such files stay
  // identical.
  if (!changed) return std::string(bytes);
  // pos stands at the segment where the walk stopped, so nothing is lost or doubled.
  out += bytes.substr(pos);
  return out;
}

}  // namespace gfx
