/*
 * Turns encoded bytes into pictures and back, and holds the pixel operations between. Loading runs
 * from file bytes through signature detection to the matching codec, and what comes out is an RGBA
 * bitmap, with the PNG form kept beside it when the source is a PNG. Saving goes the other way:
 * the codec produces the full byte vector first, and then the file is written. Scaling works on
 * floats with colour premultiplied by alpha, one axis at a time, driven by weight tables that are
 * computed once per axis. Sizes are checked before pixel memory is allocated.
 */
#include "platform/picture/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qv {

namespace {

// Zero sides pass, so an empty bitmap can be built; callers that need pixels test for that
// themselves.
void CheckSize(int width, int height) {
  if (width < 0 || height < 0) throw EPictureError("Invalid picture size");
  // The cast widens the product before it is formed: 1048576 by 1048576 is 2^40, which an int
  // could not hold and which must compare as too large.
  if (static_cast<std::int64_t>(width) * height > kMaxPicturePixels) throw EPictureError("Picture too large");
}

// Rounds to the nearest byte, halves upwards, so 127.5 gives 128. The bounds are tested first, so
// the rounded value fits the narrowing cast.
std::uint8_t Clamp8(double v) {
  if (v <= 0.0) return 0;
  if (v >= 255.0) return 255;
  return static_cast<std::uint8_t>(std::lround(v));
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EFileError("Cannot open file " + path);
  // The extra parentheses round the first iterator keep this a variable; without them it would
  // parse as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EFileError("Cannot read file " + path);
  return bytes;
}

void WriteFile(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EFileError("Cannot create file " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream's buffer, so an error that shows up only at that point, such as a
  // full disk, is still seen by the test below.
  out.close();
  if (!out) throw EFileError("Cannot write file " + path);
}

// One axis of a resize: for every destination index, the source indexes
// that feed it with their weights (summing to 1).
struct Contribution {
  // Index of the first source sample; weights[k] belongs to sample first + k, so the sources of
  // one destination pixel are contiguous.
  int first = 0;
  std::vector<float> weights;
};

// Both sizes must be at least 1, which ResizeBitmap checks before it calls this. Columns and rows
// use the same code with their own sizes.
std::vector<Contribution> AxisWeights(int src, int dst) {
  std::vector<Contribution> out(dst);
  const double scale = static_cast<double>(src) / dst;
  for (int d = 0; d < dst; ++d) {
    Contribution& c = out[d];
    if (scale > 1.0) {
      // Shrinking: each destination pixel averages the source area it covers.
      const double x0 = d * scale;
      const double x1 = x0 + scale;
      // Going from 5 to 2 gives scale 2.5. Destination 0 covers 0 to 2.5, so samples 0, 1 and 2
      // get 0.4, 0.4 and 0.2; destination 1 covers 2.5 to 5 and gives samples 2, 3 and 4 the
      // weights 0.2, 0.4 and 0.4.
      c.first = static_cast<int>(std::floor(x0));
      // The limit at src - 1 keeps a rounding error in x1 from reaching past the last sample.
      const int last = std::min(src - 1, static_cast<int>(std::ceil(x1)) - 1);
      for (int s = c.first; s <= last; ++s) {
        const double cover = std::min<double>(x1, s + 1) - std::max<double>(x0, s);
        c.weights.push_back(static_cast<float>(std::max(0.0, cover) / scale));
      }
    } else {
      // Growing (or same size): bilinear between the two nearest centres.
      double pos = (d + 0.5) * scale - 0.5;
      // Pixels near the border have centres outside the outermost source centres; clamping makes
      // them repeat the edge sample. From 2 to 8, index 0 lands at -0.375 and becomes 0, while
      // index 2 lands at 0.125 and gets weights 0.875 and 0.125.
      pos = std::clamp(pos, 0.0, static_cast<double>(src - 1));
      c.first = static_cast<int>(std::floor(pos));
      const double frac = pos - c.first;
      if (c.first + 1 < src && frac > 0.0) {
        c.weights = {static_cast<float>(1.0 - frac), static_cast<float>(frac)};
      } else {
        c.weights = {1.0f};
      }
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- Bitmap

Bitmap::Bitmap(int width, int height, Rgba fill) {
  // Runs before any member is set or memory is requested, so a refused size costs nothing.
  CheckSize(width, height);
  width_ = width;
  height_ = height;
  data_.resize(static_cast<std::size_t>(width) * height * 4);
  Fill(fill);
}

Rgba Bitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw EPictureError("Pixel outside the bitmap");
  const std::uint8_t* p = Row(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

void Bitmap::SetPixel(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw EPictureError("Pixel outside the bitmap");
  std::uint8_t* p = Row(y) + x * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void Bitmap::Fill(Rgba c) {
  for (std::size_t i = 0; i < data_.size(); i += 4) {
    data_[i] = c.r;
    data_[i + 1] = c.g;
    data_[i + 2] = c.b;
    data_[i + 3] = c.a;
  }
}

// Clips the rectangle first and then blends pixel by pixel, so the loops need no bounds checks.
// With no overlap an end falls at or before its start and nothing is drawn.
void Bitmap::Draw(const Bitmap& source, int x, int y) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(width_, x + source.width_), y1 = std::min(height_, y + source.height_);
  for (int dy = y0; dy < y1; ++dy) {
    // Skips the source columns cut off on the left: with x = -1, x0 is 0 and reading starts at
    // source column 1.
    const std::uint8_t* s = source.Row(dy - y) + (x0 - x) * 4;
    std::uint8_t* d = Row(dy) + x0 * 4;
    for (int dx = x0; dx < x1; ++dx, s += 4, d += 4) {
      const double sa = s[3] / 255.0, da = d[3] / 255.0;
      const double oa = sa + da * (1.0 - sa);
      // Both pixels are fully transparent; this avoids dividing by zero below and stores
      // transparent black.
      if (oa <= 0.0) {
        d[0] = d[1] = d[2] = d[3] = 0;
        continue;
      }
      // Each colour is weighted by its share of the resulting alpha, and dividing by oa brings it
      // back to straight alpha. Alpha 128 blue over opaque grey 160 leaves red at 160 * 0.498,
      // which is 80.
      for (int ch = 0; ch < 3; ++ch) d[ch] = Clamp8((s[ch] * sa + d[ch] * da * (1.0 - sa)) / oa);
      d[3] = Clamp8(oa * 255.0);
    }
  }
}

// ---------------------------------------------------------------- PngImage

PngImage::PngImage(int width, int height, PngColorType type) : width_(width), height_(height), type_(type) {
  CheckSize(width, height);
  // Channels() reads type_, which the initializer list has already set.
  data_.assign(static_cast<std::size_t>(width) * height * Channels(), 0);
}

int PngImage::Channels() const {
  switch (type_) {
    case PngColorType::Gray: return 1;
    case PngColorType::GrayAlpha: return 2;
    case PngColorType::Rgb: return 3;
    case PngColorType::RgbAlpha: return 4;
    case PngColorType::Palette: return 1;
  }
  return 4;
}

Bitmap PngImage::ToBitmap() const {
  Bitmap out(width_, height_);
  const int ch = Channels();
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* s = Row(y);
    std::uint8_t* d = out.Row(y);
    for (int x = 0; x < width_; ++x, s += ch, d += 4) {
      switch (type_) {
        case PngColorType::Gray: d[0] = d[1] = d[2] = s[0]; d[3] = 255; break;
        case PngColorType::GrayAlpha: d[0] = d[1] = d[2] = s[0]; d[3] = s[1]; break;
        case PngColorType::Rgb: d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255; break;
        case PngColorType::RgbAlpha: std::memcpy(d, s, 4); break;
        case PngColorType::Palette: {
          // Palette and indexes can both be changed through their accessors, so they are compared
          // here, at the point of use.
          if (s[0] >= palette_.size()) throw EPictureError("Palette index without a palette entry");
          const Rgba& c = palette_[s[0]];
          d[0] = c.r; d[1] = c.g; d[2] = c.b; d[3] = c.a;
          break;
        }
      }
    }
  }
  return out;
}

// Without alpha, three of the four bytes are copied and the colour is kept as it is; nothing is
// blended over a background.
PngImage PngImage::FromBitmap(const Bitmap& bitmap, bool with_alpha) {
  PngImage out(bitmap.Width(), bitmap.Height(), with_alpha ? PngColorType::RgbAlpha : PngColorType::Rgb);
  const int ch = out.Channels();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* s = bitmap.Row(y);
    std::uint8_t* d = out.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x, s += 4, d += ch) std::memcpy(d, s, ch);
  }
  return out;
}

// ---------------------------------------------------------------- formats

const char* PictureFormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Bmp: return "BMP";
    case PictureFormat::Unknown: break;
  }
  return "unknown";
}

// Each length test comes before the bytes are read, so a null pointer with size 0 is simply
// Unknown.
PictureFormat DetectPictureFormat(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(p, kPng, 8) == 0) return PictureFormat::Png;
  if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return PictureFormat::Jpeg;
  if (size >= 14 && p[0] == 'B' && p[1] == 'M') return PictureFormat::Bmp;
  return PictureFormat::Unknown;
}

Picture DecodePicture(const void* data, std::size_t size) {
  Picture out;
  out.format = DetectPictureFormat(data, size);
  switch (out.format) {
    case PictureFormat::Png:
      out.png = DecodePng(data, size);
      out.bitmap = out.png.ToBitmap();
      break;
    case PictureFormat::Jpeg: out.bitmap = DecodeJpeg(data, size); break;
    case PictureFormat::Bmp: out.bitmap = DecodeBmp(data, size); break;
    case PictureFormat::Unknown: throw EPictureError("Unknown picture format");
  }
  return out;
}

Picture DecodePicture(const std::vector<std::uint8_t>& bytes) { return DecodePicture(bytes.data(), bytes.size()); }

Picture LoadPictureFile(const std::string& path) { return DecodePicture(ReadFile(path)); }

// Encoding finishes before WriteFile opens and truncates the target, so a picture that cannot be
// encoded leaves an existing file untouched.
void SavePngFile(const PngImage& image, const std::string& path) { WriteFile(EncodePng(image), path); }
void SavePngFile(const Bitmap& bitmap, const std::string& path) { WriteFile(EncodePng(bitmap), path); }
void SaveJpegFile(const Bitmap& bitmap, const std::string& path, int quality) {
  WriteFile(EncodeJpeg(bitmap, quality), path);
}

// ---------------------------------------------------------------- scaling

Bitmap ResizeBitmap(const Bitmap& source, int width, int height) {
  if (width < 1 || height < 1) throw EPictureError("Invalid size for a resize");
  if (source.IsEmpty()) throw EPictureError("Cannot resize an empty bitmap");
  CheckSize(width, height);
  const int sw = source.Width(), sh = source.Height();
  const std::vector<Contribution> cols = AxisWeights(sw, width);
  const std::vector<Contribution> rows = AxisWeights(sh, height);

  // Premultiplied samples, so that transparent pixels add no colour.
  std::vector<float> pre(static_cast<std::size_t>(sw) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    const std::uint8_t* s = source.Row(y);
    float* d = pre.data() + static_cast<std::size_t>(y) * sw * 4;
    for (int x = 0; x < sw; ++x, s += 4, d += 4) {
      const float a = s[3] / 255.0f;
      // Colours are scaled by alpha as a fraction, but alpha itself stays in 0 to 255; the
      // vertical pass relies on this when it divides.
      d[0] = s[0] * a;
      d[1] = s[1] * a;
      d[2] = s[2] * a;
      d[3] = s[3];
    }
  }
  // Horizontal pass.
  std::vector<float> mid(static_cast<std::size_t>(width) * sh * 4, 0.0f);
  // Changes the width only: mid holds sh rows of the new width, which the vertical pass then
  // combines.
  for (int y = 0; y < sh; ++y) {
    const float* srow = pre.data() + static_cast<std::size_t>(y) * sw * 4;
    float* drow = mid.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      const Contribution& c = cols[x];
      for (std::size_t k = 0; k < c.weights.size(); ++k) {
        const float* s = srow + (c.first + static_cast<int>(k)) * 4;
        for (int ch = 0; ch < 4; ++ch) drow[x * 4 + ch] += s[ch] * c.weights[k];
      }
    }
  }
  // Vertical pass and back to straight alpha.
  Bitmap out(width, height);
  std::vector<float> acc(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const Contribution& c = rows[y];
    for (std::size_t k = 0; k < c.weights.size(); ++k) {
      const float* srow = mid.data() + static_cast<std::size_t>(c.first + static_cast<int>(k)) * width * 4;
      for (int i = 0; i < width * 4; ++i) acc[i] += srow[i] * c.weights[k];
    }
    std::uint8_t* d = out.Row(y);
    for (int x = 0; x < width; ++x) {
      const float a = acc[x * 4 + 3];
      // Undoes the premultiplication. Opaque red averaged with a transparent pixel accumulates red
      // 127.5 and alpha 127.5, and the factor 2 restores red 255. Zero alpha gives zero colour
      // instead of a division by zero.
      const float unpremultiply = a > 0.0f ? 255.0f / a : 0.0f;
      for (int ch = 0; ch < 3; ++ch) d[x * 4 + ch] = Clamp8(acc[x * 4 + ch] * unpremultiply);
      d[x * 4 + 3] = Clamp8(a);
    }
  }
  return out;
}

PictureSize FitSize(int width, int height, int max_width, int max_height, bool enlarge) {
  if (width < 1 || height < 1 || max_width < 1 || max_height < 1) throw EPictureError("Invalid size to fit");
  // The tighter side decides: 1600 by 1200 in a 200 by 200 box gives the smaller of 0.125 and
  // 0.167, hence 200 by 150.
  double scale = std::min(static_cast<double>(max_width) / width, static_cast<double>(max_height) / height);
  if (!enlarge) scale = std::min(scale, 1.0);
  PictureSize out;
  out.width = std::clamp(static_cast<int>(std::lround(width * scale)), 1, max_width);
  // A very flat picture can round to zero: 5000 by 10 in 100 by 100 gives a height of 0.2, which
  // is raised to 1.
  out.height = std::clamp(static_cast<int>(std::lround(height * scale)), 1, max_height);
  if (!enlarge) {
    out.width = std::min(out.width, width);
    out.height = std::min(out.height, height);
  }
  return out;
}

// An empty source raises EPictureError through FitSize. A source that already fits is returned as
// an exact copy, without a pass through the resampler.
Bitmap Thumbnail(const Bitmap& source, int max_width, int max_height) {
  const PictureSize size = FitSize(source.Width(), source.Height(), max_width, max_height);
  if (size.width == source.Width() && size.height == source.Height()) return source;
  return ResizeBitmap(source, size.width, size.height);
}

}  // namespace qv
