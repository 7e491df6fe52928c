/*
 * Checks the picture code through its public functions, mostly by building a picture in memory,
 * encoding or transforming it, and comparing the result. PNG is expected to return exact samples,
 * while JPEG is held to an average error. Bitmap files are assembled byte by byte, because the
 * module decodes that format without encoding it. Resize and blend cases use tiny pictures whose
 * results can be worked out by hand. File tests run in a temporary directory made before each test
 * and removed after it.
 */
#include "platform/picture/Picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

// A colourful test bitmap with varying alpha.
Bitmap Pattern(int w, int h, bool alpha = true) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The larger of 1 and w - 1 avoids dividing by zero for a picture one pixel wide, where the
      // red value is then 0. Alpha wraps at 256, so wide pictures hold transparent, partial and
      // opaque pixels.
      b.SetPixel(x, y,
                 Rgba{static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1)),
                      static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1)),
                      static_cast<std::uint8_t>((x + y) % 256),
                      static_cast<std::uint8_t>(alpha ? (x * 7 + y * 3) % 256 : 255)});
    }
  }
  return b;
}

// A smooth opaque bitmap (JPEG's kind of content).
Bitmap Smooth(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The waves stay between 28 and 228, so the conversion to a byte does not wrap.
      b.SetPixel(x, y,
                 Rgba{static_cast<std::uint8_t>(128 + 100 * std::sin(x / 9.0)),
                      static_cast<std::uint8_t>(128 + 100 * std::cos(y / 13.0)), static_cast<std::uint8_t>(90), 255});
    }
  }
  return b;
}

// Average absolute difference per colour sample. Both bitmaps must have the same size, since the
// loops take their limits from a and index b with them.
double MeanError(const Bitmap& a, const Bitmap& b) {
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width() * 4; ++x) {
      // Every fourth byte is alpha, which JPEG does not store; the divisor counts three samples
      // per pixel to match.
      if (x % 4 == 3) continue;
      sum += std::abs(static_cast<int>(a.Row(y)[x]) - static_cast<int>(b.Row(y)[x]));
    }
  }
  return sum / (3.0 * a.Width() * a.Height());
}

// Little-endian writers for hand-made bitmap files.
void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  // Writes the low byte first, so 0x1234 becomes 34 12. The vector must already reach past the
  // position.
  v[at] = x & 0xFF;
  v[at + 1] = (x >> 8) & 0xFF;
}
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
}

// A BMP file with a 40-byte info header (plus masks or palette) and the
// given pixel rows, already laid out with their padding.
std::vector<std::uint8_t> MakeBmp(int w, int h, int bpp, std::uint32_t compression,
                                  const std::vector<std::uint8_t>& extra, const std::vector<std::uint8_t>& pixels) {
  // Pixels begin after the 14-byte file header, the 40-byte info header and the extra bytes: an
  // 8-byte palette puts them at 62.
  const std::size_t offset = 14 + 40 + extra.size();
  // The bytes start at zero, so header fields not set below, such as the palette count at 46, read
  // as 0.
  std::vector<std::uint8_t> v(offset);
  v[0] = 'B';
  v[1] = 'M';
  Put32(v, 2, static_cast<std::uint32_t>(offset + pixels.size()));
  Put32(v, 10, static_cast<std::uint32_t>(offset));
  Put32(v, 14, 40);
  Put32(v, 18, static_cast<std::uint32_t>(w));
  // A negative height marks top-down rows; the cast keeps its two's complement bits, so -1 is
  // stored as FF FF FF FF.
  Put32(v, 22, static_cast<std::uint32_t>(h));
  Put16(v, 26, 1);
  Put16(v, 28, static_cast<std::uint32_t>(bpp));
  Put32(v, 30, compression);
  std::copy(extra.begin(), extra.end(), v.begin() + 54);
  v.insert(v.end(), pixels.begin(), pixels.end());
  return v;
}

// Gives each test a directory of its own, named after the process so that parallel runs do not
// share files.
class PictureFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qv_picture_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string At(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST(PngTest, RoundTripKeepsEveryColourTypeExactly) {
  const std::vector<PngColorType> types = {PngColorType::Gray, PngColorType::GrayAlpha, PngColorType::Rgb,
                                           PngColorType::RgbAlpha, PngColorType::Palette};
  for (PngColorType type : types) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 5}, std::pair{640, 480}}) {
      PngImage image(w, h, type);
      if (type == PngColorType::Palette) {
        for (int i = 0; i < 16; ++i) {
          // The first two entries are fully transparent, so the round trip also covers alpha
          // stored with a palette.
          image.Palette().push_back(Rgba{static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16),
                                         static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(i < 2 ? 0 : 255)});
        }
      }
      for (std::size_t i = 0; i < image.Data().size(); ++i) {
        // Palette samples stay below the 16 entries made above. For the other types, 31 is odd, so
        // the sequence runs through all 256 byte values before it repeats.
        image.Data()[i] = static_cast<std::uint8_t>(type == PngColorType::Palette ? (i * 7) % 16 : (i * 31) % 256);
      }
      const std::vector<std::uint8_t> bytes = EncodePng(image);
      ASSERT_EQ(DetectPictureFormat(bytes.data(), bytes.size()), PictureFormat::Png);
      const PngImage back = DecodePng(bytes.data(), bytes.size());
      EXPECT_EQ(back.ColorType(), type) << static_cast<int>(type);
      EXPECT_EQ(back.Width(), w);
      EXPECT_EQ(back.Height(), h);
      EXPECT_EQ(back.Data(), image.Data()) << static_cast<int>(type) << " " << w << "x" << h;
      if (type == PngColorType::Palette) {
        EXPECT_EQ(back.Palette(), image.Palette());
      }
      // Compares the RGBA view as well, which for a palette image resolves the indexes through the
      // palette.
      EXPECT_EQ(back.ToBitmap(), image.ToBitmap());
    }
  }

  // A bitmap goes out as RGBA and comes back unchanged.
  const Bitmap b = Pattern(300, 200);
  const std::vector<std::uint8_t> bytes = EncodePng(b);
  const Picture p = DecodePicture(bytes);
  EXPECT_EQ(p.format, PictureFormat::Png);
  EXPECT_EQ(p.png.ColorType(), PngColorType::RgbAlpha);
  EXPECT_EQ(p.bitmap, b);

  EXPECT_THROW(EncodePng(PngImage(2, 2, PngColorType::Palette)), EPictureError);  // no palette
  EXPECT_THROW(EncodePng(PngImage()), EPictureError);
}

TEST(JpegTest, RoundTripIsCloseAndQualityMatters) {
  for (auto [w, h] : {std::pair{1, 1}, std::pair{17, 9}, std::pair{1200, 900}}) {
    const Bitmap source = Smooth(w, h);
    const std::vector<std::uint8_t> good = EncodeJpeg(source, 95);
    ASSERT_EQ(DetectPictureFormat(good.data(), good.size()), PictureFormat::Jpeg);
    const Bitmap back = DecodeJpeg(good.data(), good.size());
    EXPECT_LT(MeanError(source, back), 4.0) << w << "x" << h;
    EXPECT_EQ(back.Pixel(0, 0).a, 255);
  }
  const Bitmap source = Smooth(400, 300);
  // Quality has to reach the encoder: the low setting must take less than half the bytes of the
  // high one.
  EXPECT_LT(EncodeJpeg(source, 10).size(), EncodeJpeg(source, 95).size() / 2);
  EXPECT_EQ(EncodeJpeg(source, 0).size(), EncodeJpeg(source, 1).size());  // brought inside 1..100

  // Transparent pixels go over the background.
  Bitmap clear(8, 8, Rgba{0, 0, 0, 0});
  // With alpha 0 the blend reduces to the background: (255 * 255 + 127) / 255 is 255. The limits
  // below leave room for JPEG's loss.
  const std::vector<std::uint8_t> white = EncodeJpeg(clear);
  const Rgba c = DecodeJpeg(white.data(), white.size()).Pixel(4, 4);
  EXPECT_GE(c.r, 250);
  EXPECT_GE(c.g, 250);
  EXPECT_GE(c.b, 250);
  const std::vector<std::uint8_t> red = EncodeJpeg(clear, 90, Rgba{255, 0, 0, 255});
  EXPECT_GE(DecodeJpeg(red.data(), red.size()).Pixel(4, 4).r, 240);
}

TEST(PictureTest, MalformedOrCutShortDataRaises) {
  const std::vector<std::uint8_t> png = EncodePng(Pattern(120, 80));
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(Smooth(120, 80), 90);
  for (const auto* bytes : {&png, &jpeg}) {
    // Three bytes are too few for the PNG signature but enough for the JPEG one, so the same cut
    // fails in detection for one and in the codec for the other. Dropping the last 16 bytes
    // removes the end of the stream; for JPEG that is the early-end warning the codec treats as an
    // error.
    for (std::size_t cut : {std::size_t{3}, std::size_t{8}, std::size_t{30}, bytes->size() / 2, bytes->size() - 16}) {
      const std::vector<std::uint8_t> part(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_THROW(DecodePicture(part), EPictureError) << "cut at " << cut << " of " << bytes->size();
    }
    // The right signature followed by damage.
    std::vector<std::uint8_t> damaged = *bytes;
    // Starting at 16 leaves both signatures whole, so the data reaches the codec and must be
    // refused there.
    for (std::size_t i = 16; i < damaged.size(); i += 3) damaged[i] ^= 0x5A;
    EXPECT_THROW(DecodePicture(damaged), EPictureError);
  }
  // A corrupted PNG chunk (checksum no longer matches).
  std::vector<std::uint8_t> bad_crc = png;
  // Byte 20 is in the header chunk: 8 bytes of signature, 4 of length, 4 of type and 4 of width
  // come before it, so this is the first byte of the height.
  bad_crc[20] ^= 0xFF;
  EXPECT_THROW(DecodePng(bad_crc.data(), bad_crc.size()), EPictureError);

  const std::string text = "GIF89a not supported";
  EXPECT_EQ(DetectPictureFormat(text.data(), text.size()), PictureFormat::Unknown);
  EXPECT_THROW(DecodePicture(text.data(), text.size()), EPictureError);
  EXPECT_THROW(DecodePicture(nullptr, 0), EPictureError);
  EXPECT_THROW(DecodeJpeg(png.data(), png.size()), EPictureError);
  EXPECT_THROW(DecodePng(jpeg.data(), jpeg.size()), EPictureError);
}

TEST(BmpTest, DecodesUncompressedLayouts) {
  // 24 bits, bottom-up, 2x2: rows padded to 8 bytes; the first stored row is the bottom one.
  const std::vector<std::uint8_t> rows24 = {
      0, 0, 255, 0, 255, 0, 0, 0,      // bottom: red, green
      255, 0, 0, 255, 255, 255, 0, 0,  // top: blue, white
  };
  // Both temporaries live until the end of the statement, so the pointer stays valid during the
  // call, and the two builds are identical, so the size matches.
  Bitmap b = DecodeBmp(MakeBmp(2, 2, 24, 0, {}, rows24).data(), MakeBmp(2, 2, 24, 0, {}, rows24).size());
  // Stored samples run blue, green, red: the first three bytes, 0 0 255, are red and belong to the
  // lower row.
  EXPECT_EQ(b.Pixel(0, 1), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(b.Pixel(1, 1), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(b.Pixel(0, 0), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(b.Pixel(1, 0), (Rgba{255, 255, 255, 255}));

  // 1 bit with a two-colour palette, top-down (negative height), 10 pixels wide.
  const std::vector<std::uint8_t> palette = {0, 0, 0, 0, 255, 255, 255, 0};
  const std::vector<std::uint8_t> rows1 = {0b10100000, 0b01000000, 0, 0};
  // Ten 1-bit pixels need two bytes, padded to four. Reading from the high bit, pixels 0, 2 and 9
  // are set and take the second palette entry. The palette's fourth bytes are 0, yet the colours
  // are expected to be opaque.
  const auto mono = MakeBmp(10, -1, 1, 0, palette, rows1);
  b = DecodeBmp(mono.data(), mono.size());
  ASSERT_EQ(b.Height(), 1);
  EXPECT_EQ(b.Pixel(0, 0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(b.Pixel(1, 0), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(b.Pixel(2, 0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(b.Pixel(9, 0), (Rgba{255, 255, 255, 255}));

  // 32 bits with bit-field masks after the header, alpha from its own mask.
  std::vector<std::uint8_t> masks(16);
  Put32(masks, 0, 0x00FF0000);
  Put32(masks, 4, 0x0000FF00);
  Put32(masks, 8, 0x000000FF);
  Put32(masks, 12, 0xFF000000);
  const std::vector<std::uint8_t> rows32 = {0x30, 0x20, 0x10, 0x80};
  const auto argb = MakeBmp(1, 1, 32, 6, masks, rows32);
  // The bytes 30 20 10 80 form the little-endian value 0x80102030, from which the masks take alpha
  // 80, red 10, green 20 and blue 30.
  EXPECT_EQ(DecodeBmp(argb.data(), argb.size()).Pixel(0, 0), (Rgba{0x10, 0x20, 0x30, 0x80}));

  // 16 bits, 5-5-5 without masks.
  const std::vector<std::uint8_t> rows16 = {0x00, 0x7C, 0, 0};  // pure red
  // The pixel is 0x7C00: all five red bits set, which must widen to 255 and not to 248.
  const auto r16 = MakeBmp(1, 1, 16, 0, {}, rows16);
  EXPECT_EQ(DecodeBmp(r16.data(), r16.size()).Pixel(0, 0), (Rgba{255, 0, 0, 255}));

  // Found by content through the general decoder.
  const auto file = MakeBmp(2, 2, 24, 0, {}, rows24);
  EXPECT_EQ(DecodePicture(file).format, PictureFormat::Bmp);

  // Damage: pixels cut short, an index outside the palette, RLE, a silly size.
  auto cut = file;
  // Two rows of 8 bytes make 16; this leaves 12, so the second stored row is incomplete.
  cut.resize(cut.size() - 4);
  EXPECT_THROW(DecodeBmp(cut.data(), cut.size()), EPictureError);
  const std::vector<std::uint8_t> high_index = {0xF0, 0, 0, 0};
  const auto bad_index = MakeBmp(1, 1, 4, 0, std::vector<std::uint8_t>(8, 0), high_index);
  auto with_two = bad_index;
  // A count of 0 would mean the full 16 entries for 4 bits, so the two must be stated for index
  // 15, the high half of 0xF0, to fall outside.
  Put32(with_two, 46, 2);  // two palette entries in use
  EXPECT_THROW(DecodeBmp(with_two.data(), with_two.size()), EPictureError);
  // 1024 bytes are a complete palette of 256 entries, so the compression value is what has to be
  // refused.
  const auto rle = MakeBmp(1, 1, 8, 1, std::vector<std::uint8_t>(1024, 0), {0, 0, 0, 0});
  EXPECT_THROW(DecodeBmp(rle.data(), rle.size()), EPictureError);
  const auto huge = MakeBmp(1 << 20, 1 << 20, 24, 0, {}, {});
  EXPECT_THROW(DecodeBmp(huge.data(), huge.size()), EPictureError);
}

TEST(ResizeTest, ScalesSmoothlyWithoutBleedingTransparency) {
  // A solid colour stays exactly that colour at any size.
  const Bitmap solid(7, 5, Rgba{10, 200, 30, 255});
  // Covers shrinking, growing and a single pixel; the weights must sum to 1 closely enough that
  // rounding gives back the exact colour.
  for (auto [w, h] : {std::pair{3, 2}, std::pair{20, 31}, std::pair{1, 1}}) {
    const Bitmap r = ResizeBitmap(solid, w, h);
    ASSERT_EQ(r.Width(), w);
    ASSERT_EQ(r.Height(), h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(r.Pixel(x, y), (Rgba{10, 200, 30, 255}));
    }
  }

  // Halving averages each 2x2 block.
  Bitmap blocks(4, 2, Rgba{0, 0, 0, 255});
  blocks.SetPixel(0, 0, Rgba{200, 0, 0, 255});
  blocks.SetPixel(1, 1, Rgba{200, 0, 0, 255});
  blocks.SetPixel(2, 0, Rgba{0, 100, 0, 255});
  // Each result pixel averages four: red (200 + 0 + 0 + 200) / 4 is 100 and green 100 / 4 is 25.
  const Bitmap half = ResizeBitmap(blocks, 2, 1);
  EXPECT_EQ(half.Pixel(0, 0), (Rgba{100, 0, 0, 255}));
  EXPECT_EQ(half.Pixel(1, 0), (Rgba{0, 25, 0, 255}));

  // Growing blends between neighbours, monotonically.
  Bitmap two(2, 1, Rgba{0, 0, 0, 255});
  two.SetPixel(1, 0, Rgba{255, 255, 255, 255});
  // The outer pixels map beyond the source centres and are clamped to them, which is why the ends
  // are exactly 0 and 255.
  const Bitmap wide = ResizeBitmap(two, 8, 1);
  EXPECT_EQ(wide.Pixel(0, 0).r, 0);
  EXPECT_EQ(wide.Pixel(7, 0).r, 255);
  for (int x = 1; x < 8; ++x) EXPECT_GE(wide.Pixel(x, 0).r, wide.Pixel(x - 1, 0).r);

  // An opaque red pixel beside a transparent green one: the blend stays red.
  Bitmap edge(2, 1, Rgba{0, 255, 0, 0});
  edge.SetPixel(0, 0, Rgba{255, 0, 0, 255});
  // The green pixel has alpha 0, so its premultiplied colour is zero. Red and alpha both average
  // to 127.5, giving full red at about half alpha.
  const Rgba mixed = ResizeBitmap(edge, 1, 1).Pixel(0, 0);
  EXPECT_EQ(mixed.r, 255);
  EXPECT_EQ(mixed.g, 0);
  EXPECT_NEAR(mixed.a, 128, 1);

  EXPECT_THROW(ResizeBitmap(solid, 0, 4), EPictureError);
  EXPECT_THROW(ResizeBitmap(Bitmap(), 4, 4), EPictureError);
}

TEST(ResizeTest, FitsProportionallyForThumbnails) {
  struct Case {
    int w, h, max_w, max_h;
    bool enlarge;
    PictureSize expected;
  };
  const std::vector<Case> cases = {
      {1600, 1200, 200, 200, false, {200, 150}},
      {1200, 1600, 200, 200, false, {150, 200}},
      {100, 50, 200, 200, false, {100, 50}},   // already fits: kept
      {100, 50, 200, 200, true, {200, 100}},   // enlarged on request
      {5000, 10, 100, 100, false, {100, 1}},   // never below one pixel
      {333, 333, 100, 50, false, {50, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitSize(c.w, c.h, c.max_w, c.max_h, c.enlarge), c.expected) << c.w << "x" << c.h;
  }
  EXPECT_THROW(FitSize(0, 10, 10, 10), EPictureError);

  const Bitmap big = Pattern(640, 480, false);
  // The width is the tighter side: 160 / 640 is 0.25 and 480 * 0.25 is 120.
  const Bitmap thumb = Thumbnail(big, 160, 160);
  EXPECT_EQ(thumb.Width(), 160);
  EXPECT_EQ(thumb.Height(), 120);
  const Bitmap small = Pattern(40, 30);
  EXPECT_EQ(Thumbnail(small, 160, 160), small);
}

TEST(BitmapTest, DrawBlendsAndClips) {
  Bitmap canvas(4, 4, Rgba{160, 160, 164, 255});
  Bitmap brush(2, 2, Rgba{0, 0, 0, 0});
  brush.SetPixel(0, 0, Rgba{255, 0, 0, 255});  // opaque
  brush.SetPixel(1, 0, Rgba{0, 0, 255, 128});  // half
  // Clipping leaves column 3 of the canvas alone. Its upper pixel gets the opaque red, and the
  // lower one is covered by a transparent pixel and keeps its grey.
  canvas.Draw(brush, 3, -0);                   // only column 0 of the brush lands
  canvas.Draw(brush, 0, 0);
  EXPECT_EQ(canvas.Pixel(0, 0), (Rgba{255, 0, 0, 255}));
  const Rgba half = canvas.Pixel(1, 0);
  // Alpha 128 is 0.502: red is 160 * 0.498, about 80, and blue is 255 * 0.502 + 164 * 0.498, about
  // 210.
  EXPECT_NEAR(half.r, 80, 1);
  EXPECT_NEAR(half.b, 210, 1);
  EXPECT_EQ(half.a, 255);
  EXPECT_EQ(canvas.Pixel(0, 1), (Rgba{160, 160, 164, 255}));  // transparent part keeps the grey
  EXPECT_EQ(canvas.Pixel(3, 0), (Rgba{255, 0, 0, 255}));
  canvas.Draw(brush, -5, -5);  // entirely outside: nothing happens
  EXPECT_THROW(canvas.Pixel(4, 0), EPictureError);
  EXPECT_THROW(Bitmap(-1, 2), EPictureError);
}

TEST_F(PictureFilesTest, FilesAreReadByContentNotByName) {
  const Bitmap b = Pattern(64, 48);
  // The extensions contradict the content on purpose; loading must follow the signature.
  SavePngFile(b, At("really_png.jpg"));
  SaveJpegFile(Smooth(64, 48), At("really_jpeg.png"), 80);
  const Picture p = LoadPictureFile(At("really_png.jpg"));
  EXPECT_EQ(p.format, PictureFormat::Png);
  EXPECT_EQ(p.bitmap, b);
  EXPECT_EQ(LoadPictureFile(At("really_jpeg.png")).format, PictureFormat::Jpeg);

  PngImage gray(3, 3, PngColorType::Gray);
  SavePngFile(gray, At("gray.png"));
  EXPECT_EQ(LoadPictureFile(At("gray.png")).png.ColorType(), PngColorType::Gray);

  EXPECT_THROW(LoadPictureFile(At("missing.png")), EFileError);
  // The parent directory does not exist and opening an output stream does not create it, so the
  // failure is a file error.
  EXPECT_THROW(SavePngFile(b, At("no/such/dir.png")), EFileError);
  // Creates a file of zero bytes. It opens without trouble, so the error must be about the picture
  // and not about the file.
  std::ofstream(At("empty.png")).close();
  EXPECT_THROW(LoadPictureFile(At("empty.png")), EPictureError);
}

}  // namespace
}  // namespace qv
