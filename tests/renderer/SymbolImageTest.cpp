/*
 * Checks the two ways a symbol icon's file is read: a quick look at a PNG's header for its size,
 * and the full decoding that OrvImage puts off until the picture is first asked for. The header
 * tests run on bytes put together by hand, which carry a size but no pixels, while the decoding
 * tests use a PNG made by the real encoder. Each fixture test writes into its own temporary
 * directory and often rewrites one path, so the order of writing and reading matters. Failures of
 * the size reader are told by a false result and one log line whose parentheses name the step that
 * failed.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RendererTestSupport.h"
#include "platform/gfx/ImageIO.h"
#include "renderer/OrvImage.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// Most significant byte first, as PNG stores its numbers: 0x140 becomes 00 00 01 40.
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// One chunk: length, type, data and a check sum (not checked by the reader).
std::string chunk(const std::string& type, const std::string& data) {
  // The length counts the data alone, not the type or check sum, so an empty chunk still takes 4 +
  // 4 + 4 = 12 bytes.
  return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(0);
}

std::string ihdrData(std::uint32_t width, std::uint32_t height) {
  // The explicit length of 5 is needed because the literal contains zero bytes, at which a plain
  // conversion would stop. With the two numbers the record has 13 bytes.
  return be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5);
}

// A PNG file's bytes as far as the size reader looks, followed by an empty
// IDAT and IEND so that it is at least as long as a real PNG.
std::string png(std::uint32_t width, std::uint32_t height) {
  return kSignature + chunk("IHDR", ihdrData(width, height)) + chunk("IDAT", "") +
         chunk("IEND", "");
}

// Puts a CgBI chunk in front of IHDR. The cgbiLength argument changes only the length field; four
// data bytes are written whatever it says, so a value other than 4 makes a chunk the reader has to
// refuse.
std::string cgbiPng(std::uint32_t width, std::uint32_t height, std::uint32_t cgbiLength = 4) {
  std::string cgbi = be32(cgbiLength) + "CgBI" + std::string("\x50\x00\x20\x06", 4) + be32(0);
  return kSignature + cgbi + chunk("IHDR", ihdrData(width, height)) + chunk("IEND", "");
}

class SymbolImages : public ::testing::Test {
 protected:
  orvtest::TempDir dir_;
};

TEST_F(SymbolImages, PngDimensions) {
  // The failing inputs are chosen to reach one check each. The JPEG and the tEXt file are padded
  // or long enough to pass the length check, so they fail on the signature and on the first chunk.
  // The tEXt length is 7 + 1 + 11 = 19, which is why that number is in the message.
  struct Case {
    const char* tag;
    std::string bytes;
    bool ok;
    int width, height;
    std::string failure;  // the text in parentheses of the logged line
  };
  const Case cases[] = {
      {"normal", png(20, 20), true, 20, 20, ""},
      {"320 wide", png(320, 7), true, 320, 7, ""},
      {"CgBI first", cgbiPng(48, 36), true, 48, 36, ""},
      {"CgBI of another length", cgbiPng(48, 36, 5), false, 0, 0, "IHDR check: CgBI, 5"},
      {"48 bytes", png(20, 20).substr(0, 48), false, 0, 0, "PNG read"},
      {"JPEG", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(60, '\0'), false,
       0, 0, "PNG magic check"},
      {"first chunk not IHDR",
       kSignature + chunk("tEXt", std::string("Comment\0hello world", 19)) +
           chunk("IHDR", ihdrData(1, 1)),
       false, 0, 0, "IHDR check: tEXt, 19"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.file("icon.png");
    renderertest::writeBytes(path, c.bytes);
    renderertest::LogLines logs;
    // Starting at -1 shows that a successful call really wrote both values.
    int width = -1, height = -1;
    EXPECT_EQ(get_png_dimensions(path.c_str(), width, height), c.ok) << c.tag;
    if (c.ok) {
      EXPECT_EQ(width, c.width) << c.tag;
      EXPECT_EQ(height, c.height) << c.tag;
      EXPECT_TRUE(logs.lines().empty()) << c.tag;
    } else {
      EXPECT_TRUE(
          logs.contains("error reading dimensions from file '" + path + "' (" + c.failure + ")"))
          << c.tag << ": " << (logs.lines().empty() ? "no line" : logs.lines()[0]);
    }
  }
}

TEST_F(SymbolImages, MissingFileAndNullPath) {
  renderertest::LogLines logs;
  int width = 0, height = 0;
  EXPECT_FALSE(get_png_dimensions(nullptr, width, height));
  EXPECT_TRUE(logs.lines().empty()) << "a null path is no error worth a line";
  const std::string path = dir_.file("missing.png");
  EXPECT_FALSE(get_png_dimensions(path.c_str(), width, height));
  EXPECT_TRUE(logs.contains("error reading dimensions from file '" + path + "' (file not found)"));
}

// The whole file has 8 + 25 + 12 + 12 = 57 bytes, and 49 is the shortest length accepted. Prefixes
// of 33 to 48 bytes already hold the complete IHDR chunk and are refused all the same, so the
// limit is on the length and not on what has been parsed.
TEST_F(SymbolImages, EveryShortPrefixFailsCleanly) {
  const std::string good = png(64, 32);
  const std::string path = dir_.file("prefix.png");
  for (std::size_t n = 0; n <= good.size(); ++n) {
    renderertest::writeBytes(path, good.substr(0, n));
    renderertest::LogLines logs;
    int width = 0, height = 0;
    const bool ok = get_png_dimensions(path.c_str(), width, height);
    EXPECT_EQ(ok, n >= 49) << n << " bytes";
    if (ok) {
      EXPECT_EQ(width, 64) << n << " bytes";
    }
  }
}

TEST(ReadIHDR, DecodesTheRecordAndSkipsItsCheckSum) {
  const std::string bytes =
      "xx" + be32(0x140) + be32(0x10203) + std::string("\x08\x02\x00\x01\x01", 5) + be32(0);
  // Starting behind the two filler bytes proves that the reader honours the position. It then
  // moves it past 13 record bytes and 4 check sum bytes: 2 + 13 + 4 = 19.
  unsigned position = 2;
  IHDR_data record;
  readIHDR(reinterpret_cast<const unsigned char*>(bytes.data()), position, record);
  EXPECT_EQ(record.width, 320u);
  EXPECT_EQ(record.height, 0x10203u);
  EXPECT_EQ(record.bit_depth, 8);
  EXPECT_EQ(record.colour_type, 2);
  EXPECT_EQ(record.compression_method, 0);
  EXPECT_EQ(record.filter_method, 1);
  EXPECT_EQ(record.interlace_method, 1);
  EXPECT_EQ(position, 19u);
}

// A real PNG of the given size, all pixels one colour.
std::string encodedPng(int width, int height) {
  // Four bytes a pixel, with rows of width * 4 bytes and no padding between them. If encoding
  // fails the function returns an empty string.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 0x80);
  gfx::Image image =
      gfx::Image::fromPixels(width, height, width * 4, gfx::PixelLayout::RGBA, pixels.data());
  return gfx::encodePng(image).value_or("");
}

TEST_F(SymbolImages, ImageIsDecodedOnFirstUse) {
  const std::string path = dir_.file("icon.png");
  // The size given here, 40 by 30, is deliberately not that of the file written later, 20 by 15,
  // so the two cannot be confused.
  OrvImage image(40, 30, path);
  EXPECT_EQ(image.width(), 40u);
  EXPECT_EQ(image.height(), 30u);
  EXPECT_EQ(image.path(), path) << "construction needs no file";

  renderertest::writeBytes(path, encodedPng(20, 15));
  const gfx::Image& decoded = image.getImageRef();
  ASSERT_FALSE(decoded.isNull());
  EXPECT_EQ(decoded.width(), 20) << "the picture keeps its pixel size; drawing scales it";
  EXPECT_EQ(decoded.height(), 15);

  renderertest::writeBytes(path, "changed");
  EXPECT_TRUE(image.getImageRef().samePixels(decoded)) << "decoded once, then kept";
}

// A file that exists but cannot be decoded gives a null image and no exception. That result is not
// kept, so replacing the file is enough for the same object to succeed later.
TEST_F(SymbolImages, UndecodableImageIsNullAndTriedAgain) {
  const std::string path = dir_.file("broken.png");
  renderertest::writeBytes(path, png(20, 20));  // a header, but no image data
  OrvImage image(20, 20, path);
  {
    renderertest::LogLines logs;
    EXPECT_TRUE(image.getImageRef().isNull());
    EXPECT_TRUE(image.getImageRef().isNull()) << "still null, still no exception";
  }
  renderertest::writeBytes(path, encodedPng(2, 2));
  EXPECT_FALSE(image.getImageRef().isNull()) << "the next call decodes again";
}

// Unlike undecodable content, a file that is not there raises an exception, so callers of
// getImageRef have to handle both outcomes.
TEST_F(SymbolImages, MissingImageFileRaisesAStandardError) {
  OrvImage image(20, 20, dir_.file("gone.png"));
  EXPECT_THROW(image.getImageRef(), std::exception);
}

}  // namespace
}  // namespace orvane
