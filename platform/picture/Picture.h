// Pictures: decoding and encoding of PNG and JPEG files (and decoding of
// Windows bitmaps), an RGBA bitmap to work on, and smooth scaling.
//
// - A stored picture's format is told from its content (its signature),
//   never from a file extension.
// - Bitmap is the common working form: 8 bits per channel, red, green, blue
//   and alpha (not premultiplied), rows from top to bottom.
// - PngImage keeps a PNG picture as its file has it (colour type, palette),
//   for the operations that depend on the colour type; it converts to and
//   from Bitmap.
// - Malformed, truncated or unsupported data raise EPictureError; the
//   codecs' own error paths never end the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/Exception.h"

namespace qv {

class EPictureError : public Exception {
 public:
  using Exception::Exception;
};

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

// Pictures larger than this many pixels are refused (a damaged header must
// not make the decoder allocate gigabytes).
constexpr std::int64_t kMaxPicturePixels = 100'000'000;

class Bitmap {
 public:
  Bitmap() = default;
  // A bitmap of the given size filled with one colour (transparent black by
  // default). EPictureError for a negative or too large size.
  Bitmap(int width, int height, Rgba fill = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsEmpty() const { return width_ == 0 || height_ == 0; }

  // Unchecked access for loops; x and y must lie inside the bitmap.
  std::uint8_t* Row(int y) { return data_.data() + static_cast<std::size_t>(y) * width_ * 4; }
  const std::uint8_t* Row(int y) const { return data_.data() + static_cast<std::size_t>(y) * width_ * 4; }
  // Checked access; EPictureError outside the bitmap.
  Rgba Pixel(int x, int y) const;
  void SetPixel(int x, int y, Rgba colour);

  void Fill(Rgba colour);
  // Draws source over this bitmap with its top-left corner at (x, y), blended
  // by the source's alpha (source over destination); parts outside are cut.
  void Draw(const Bitmap& source, int x, int y);

  std::vector<std::uint8_t>& Data() { return data_; }
  const std::vector<std::uint8_t>& Data() const { return data_; }

  bool operator==(const Bitmap&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> data_;
};

enum class PictureFormat { Unknown, Png, Jpeg, Bmp };

const char* PictureFormatName(PictureFormat format);
// The format whose signature begins the data; Unknown when none does.
PictureFormat DetectPictureFormat(const void* data, std::size_t size);

// PNG colour types, with the numbers of the PNG format.
enum class PngColorType : std::uint8_t { Gray = 0, Rgb = 2, Palette = 3, GrayAlpha = 4, RgbAlpha = 6 };

// A PNG picture in its own colour type, 8 bits per sample. Samples of a
// pixel follow each other in a row (gray; gray, alpha; red, green, blue;
// red, green, blue, alpha; or one palette index). Files with 1, 2, 4 or
// 16 bits per sample are brought to 8; a single transparent colour of a
// gray or RGB file becomes an alpha channel (GrayAlpha or RgbAlpha).
class PngImage {
 public:
  PngImage() = default;
  // A blank image: every sample zero (black; fully transparent with alpha).
  // A palette image starts with an empty palette.
  PngImage(int width, int height, PngColorType type);

  int Width() const { return width_; }
  int Height() const { return height_; }
  PngColorType ColorType() const { return type_; }
  int BitDepth() const { return 8; }
  // Samples per pixel: 1, 2, 3, 4 or 1 (palette index).
  int Channels() const;

  std::uint8_t* Row(int y) { return data_.data() + static_cast<std::size_t>(y) * width_ * Channels(); }
  const std::uint8_t* Row(int y) const { return data_.data() + static_cast<std::size_t>(y) * width_ * Channels(); }
  std::vector<std::uint8_t>& Data() { return data_; }
  const std::vector<std::uint8_t>& Data() const { return data_; }

  // Palette of a palette image (at most 256 entries, alpha 255 where the
  // file gives none).
  std::vector<Rgba>& Palette() { return palette_; }
  const std::vector<Rgba>& Palette() const { return palette_; }

  // The picture as RGBA. EPictureError when a palette index has no entry.
  Bitmap ToBitmap() const;
  // An RGB image from a bitmap (RgbAlpha when with_alpha is true).
  static PngImage FromBitmap(const Bitmap& bitmap, bool with_alpha = true);

  bool operator==(const PngImage&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  PngColorType type_ = PngColorType::RgbAlpha;
  std::vector<std::uint8_t> data_;
  std::vector<Rgba> palette_;
};

// Codecs over bytes in memory. Decoders raise EPictureError for data that is
// not of their format, damaged or cut short.
PngImage DecodePng(const void* data, std::size_t size);
std::vector<std::uint8_t> EncodePng(const PngImage& image);
std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap);  // as RgbAlpha

Bitmap DecodeJpeg(const void* data, std::size_t size);
// JPEG has no alpha: each pixel is blended over background first.
// quality: 1 (smallest) to 100 (best); values outside are brought inside.
std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality = 90,
                                     Rgba background = {255, 255, 255, 255});

// Windows bitmaps, uncompressed, with 1, 4, 8, 16, 24 or 32 bits per pixel
// (and bit-field masks for 16 and 32).
Bitmap DecodeBmp(const void* data, std::size_t size);

// A decoded stored picture.
struct Picture {
  PictureFormat format = PictureFormat::Unknown;
  Bitmap bitmap;  // every format
  PngImage png;   // PNG pictures only, as the file has them
};

// Decodes whatever format the content has; EPictureError for an unknown one.
Picture DecodePicture(const void* data, std::size_t size);
Picture DecodePicture(const std::vector<std::uint8_t>& bytes);
// EFileError when the file cannot be read; EPictureError as above.
Picture LoadPictureFile(const std::string& path);

// EFileError when the file cannot be written.
void SavePngFile(const PngImage& image, const std::string& path);
void SavePngFile(const Bitmap& bitmap, const std::string& path);
void SaveJpegFile(const Bitmap& bitmap, const std::string& path, int quality = 90);

// Scaling.
struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};

// Smooth resize to exactly width by height: bilinear when a side grows,
// area averaging when it shrinks; colours are blended by their alpha so
// transparent pixels do not bleed. EPictureError for a size below 1.
Bitmap ResizeBitmap(const Bitmap& source, int width, int height);
// The largest size with the source's proportions that fits in max_width by
// max_height (each side at least 1). Without enlarge a source that already
// fits keeps its size.
PictureSize FitSize(int width, int height, int max_width, int max_height, bool enlarge = false);
// A proportional copy that fits in the box, never larger than the source.
Bitmap Thumbnail(const Bitmap& source, int max_width, int max_height);

}  // namespace qv
