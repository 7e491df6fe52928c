/*
 * Loads and checks stored pictures, builds greyed image lists for disabled buttons and alters PNG
 * pixels in place. DisabledImages draws each image on a mid-grey ground, greys the result with
 * DisabledColor and lets AddMasked turn that ground transparent again. Resizing and rotating build
 * a second image and replace the caller's only at the end, so an error on the way leaves the
 * original intact. ToByte brings their sums, and the grey mixes, back into 0 to 255.
 */
#include "core/PictureHelpers.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::core {

namespace {

// The standard Windows system colours (0x00RRGGBB), by index.
constexpr std::uint32_t kSystemColours[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

constexpr const char* kOnlyRgbMessage = "Only COLOR_RGBALPHA and COLOR_RGB formats are supported";

// Blending needs real colour samples: the pixels of a palette image are indexes, and a value
// between two indexes would name an unrelated colour.
void RequireRgb(const qv::PngImage& image) {
  if (image.ColorType() != qv::PngColorType::Rgb && image.ColorType() != qv::PngColorType::RgbAlpha)
    throw qv::EPictureError(kOnlyRgbMessage);
}

std::uint8_t ToByte(long double value) {
  long double r = std::nearbyint(value);  // halves to even
  if (!(r >= 0)) return 0;                // also NaN
  if (r > 255) return 255;
  return static_cast<std::uint8_t>(r);
}

std::uint8_t ToByte(float value) { return ToByte(static_cast<long double>(value)); }

}  // namespace

// A negative value marks a system colour, whose index is the low byte. The table is written red
// first and TColor blue first, so red and blue change places: index 13, 0x0078D7, becomes
// 0xD77800. Indexes above 30 lie past the table.
TColor ColorToRGB(TColor color) {
  if (color < 0) {
    std::uint32_t index = static_cast<std::uint32_t>(color) & 0xFF;
    if (index >= std::size(kSystemColours)) return clBlack;
    std::uint32_t rgb = kSystemColours[index];
    return static_cast<TColor>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  }
  return color & 0xFFFFFF;
}

qv::Rgba ColorToRgba(TColor color) {
  TColor c = ColorToRGB(color);
  return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
          static_cast<std::uint8_t>((c >> 16) & 0xFF), 255};
}

// --- Stored pictures --------------------------------------------------------

std::unique_ptr<TPicture> PictureFromStream(std::istream& stream) {
  // A stream already read to its end may carry a fail bit that would stop seekg, so the state is
  // cleared first.
  stream.clear();
  stream.seekg(0, std::ios::beg);
  if (!stream) throw qv::EFileError("The picture stream cannot be read");
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream),
                                  std::istreambuf_iterator<char>()};
  if (stream.bad()) throw qv::EFileError("The picture stream cannot be read");

  auto result = std::make_unique<TPicture>();
  // The length test guards the three reads after it. This branch leaves `transparent` false and
  // makes the bitmap from the decoded PNG.
  if (bytes.size() >= 4 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
    result->picture.format = qv::PictureFormat::Png;
    result->picture.png = qv::DecodePng(bytes.data(), bytes.size());
    result->picture.bitmap = result->picture.png.ToBitmap();
  } else {
    result->picture = qv::DecodePicture(bytes);
    result->transparent = true;
  }
  return result;
}

// --- Disabled images ----------------------------------------------------------

TColor DisabledColor(TColor color, int lift) {
  // Pure red with lift 128: sum 255, mean 85, halved 42, result 170 in all three channels. The
  // halved mean is at most 127, so a lift above 128 could carry white into the next channel.
  TColor c = ColorToRGB(color);
  int s = (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
  int a = s / 3;
  int g = a / 2 + lift;
  return g | (g << 8) | (g << 16);
}

TImageList::TImageList(void* owner, int width, int height)
    : owner_(owner), width_(width), height_(height) {
  if (width < 1 || height < 1) throw qv::EPictureError("An image list needs a size of at least 1");
}

// A refused size leaves the list as it was. An accepted one drops the images, because each must
// have the list's size.
void TImageList::SetSize(int width, int height) {
  if (width < 1 || height < 1) throw qv::EPictureError("An image list needs a size of at least 1");
  width_ = width;
  height_ = height;
  images_.clear();
}

// The reference points into the vector, so a later Add, Clear or SetSize can invalidate it.
const qv::Bitmap& TImageList::Image(int index) const {
  if (index < 0 || index >= Count())
    throw qv::EListError("Image index out of bounds (" + std::to_string(index) + ")");
  return images_[static_cast<std::size_t>(index)];
}

int TImageList::Add(const qv::Bitmap& image) {
  if (image.Width() != width_ || image.Height() != height_)
    throw qv::EPictureError("The image does not have the size of the image list");
  images_.push_back(image);
  return Count() - 1;
}

int TImageList::AddMasked(const qv::Bitmap& image, TColor maskColor) {
  qv::Rgba mask = ColorToRgba(maskColor);
  // The copy keeps the caller's image unchanged. Alpha plays no part in the comparison, and
  // matching pixels keep their colour values; Add checks the size at the end.
  qv::Bitmap copy = image;
  for (int y = 0; y < copy.Height(); ++y) {
    std::uint8_t* p = copy.Row(y);
    for (int x = 0; x < copy.Width(); ++x, p += 4)
      if (p[0] == mask.r && p[1] == mask.g && p[2] == mask.b) p[3] = 0;
  }
  return Add(copy);
}

void TImageList::Draw(qv::Bitmap& canvas, int x, int y, int index) const {
  canvas.Draw(Image(index), x, y);
}

std::unique_ptr<TImageList> DisabledImages(const TImageList& images, int lift) {
  auto result = std::make_unique<TImageList>(images.Owner(), images.Width(), images.Height());
  result->SetColorDepth(images.ColorDepth());
  result->Clear();
  // The ground goes through the same formula and lift as the pixels, so it matches the mask
  // exactly: clMedGray has channels 160, 160 and 164, mean 161, which gives 208 with lift 128.
  const TColor mask = DisabledColor(clMedGray, lift);
  for (int i = 0; i < images.Count(); ++i) {
    qv::Bitmap work(images.Width(), images.Height(), ColorToRgba(clMedGray));
    images.Draw(work, 0, 0, i);
    for (int y = 0; y < work.Height(); ++y) {
      std::uint8_t* p = work.Row(y);
      for (int x = 0; x < work.Width(); ++x, p += 4) {
        TColor rgb = p[0] | (p[1] << 8) | (p[2] << 16);
        qv::Rgba grey = ColorToRgba(DisabledColor(rgb, lift));
        p[0] = grey.r;
        p[1] = grey.g;
        p[2] = grey.b;
        p[3] = 255;
      }
    }
    result->AddMasked(work, mask);
  }
  return result;
}

// --- PNG pixel operations ---------------------------------------------------

void SmoothResizePng(qv::PngImage& image, int newWidth, int newHeight) {
  RequireRgb(image);
  const int oldWidth = image.Width();
  const int oldHeight = image.Height();
  if (oldWidth < 1 || oldHeight < 1) throw qv::EPictureError("An empty image cannot be resized");
  if (newWidth < 1 || newHeight < 1) throw qv::EPictureError("A picture needs a size of at least 1");

  qv::PngImage result(newWidth, newHeight, image.ColorType());
  const int channels = image.Channels();
  // A single column or row has no neighbour: every position maps onto it.
  const float sx = oldWidth > 1 ? static_cast<float>(newWidth) / static_cast<float>(oldWidth - 1) : 0.0f;
  // Result rows per step between source rows. Three rows stretched to four give 4 / 2 = 2, so the
  // result rows read positions 0, 0.5, 1 and 1.5.
  const float sy = oldHeight > 1 ? static_cast<float>(newHeight) / static_cast<float>(oldHeight - 1) : 0.0f;

  for (int y = 0; y < newHeight; ++y) {
    const float fy = sy > 0 ? static_cast<float>(y) / sy : 0.0f;
    int iy = static_cast<int>(fy);
    if (iy > oldHeight - 1) iy = oldHeight - 1;
    const float wy[2] = {1.0f - (fy - static_cast<float>(iy)), fy - static_cast<float>(iy)};
    // At the last source row the second row is the same one again, which keeps the read inside the
    // image.
    const std::uint8_t* rows[2] = {image.Row(iy), image.Row(iy + 1 < oldHeight ? iy + 1 : iy)};
    std::uint8_t* out = result.Row(y);
    for (int x = 0; x < newWidth; ++x) {
      const float fx = sx > 0 ? static_cast<float>(x) / sx : 0.0f;
      int ix = static_cast<int>(fx);
      if (ix > oldWidth - 1) ix = oldWidth - 1;
      const float wx[2] = {1.0f - (fx - static_cast<float>(ix)), fx - static_cast<float>(ix)};
      const int cols[2] = {ix, ix + 1 < oldWidth ? ix + 1 : ix};
      for (int c = 0; c < channels; ++c) {
        float sum = 0.0f;
        for (int j = 0; j < 2; ++j)
          for (int i = 0; i < 2; ++i)
            sum += wx[i] * wy[j] * static_cast<float>(rows[j][cols[i] * channels + c]);
        out[x * channels + c] = ToByte(sum);
      }
    }
  }
  image = std::move(result);
}

void SmoothRotate(qv::PngImage& image, long double angle) {
  RequireRgb(image);
  const int w = image.Width();
  const int h = image.Height();
  const long double pi = 3.141592653589793238462643383279502884L;
  const long double c = std::fabs(std::cos(angle * 2 * pi / 360));
  const long double s = std::fabs(std::sin(angle * 2 * pi / 360));
  // Absolute cosine and sine give the bounding box for an angle in any quadrant: 10 by 10 at 45
  // degrees needs 14.14 each way, rounded up to 15.
  const long double newW = std::ceil(c * w + s * h);
  const long double newH = std::ceil(s * w + c * h);
  // The negated tests also refuse NaN, which an infinite angle produces, before the conversion to
  // int.
  if (!(newW <= 1e9L) || !(newH <= 1e9L)) throw qv::EPictureError("The rotated picture is too large");
  const int nw = static_cast<int>(newW);
  const int nh = static_cast<int>(newH);
  qv::PngImage result(nw, nh, image.ColorType());  // checks the size

  // The loop visits each result pixel and looks up its source, hence the opposite angle; placing
  // source pixels forward could leave holes.
  const long double theta = -angle * pi / 180;
  const long double cosT = std::cos(theta);
  const long double sinT = std::sin(theta);
  const int cx = nw / 2, cy = nh / 2;
  const int ox = (nw - w) / 2, oy = (nh - h) / 2;
  const int channels = image.Channels();

  for (int y = 0; y < nh; ++y) {
    std::uint8_t* out = result.Row(y);
    // Doubled coordinates put pixel centres on odd numbers; subtracting 1 and halving below undoes
    // this. At angle 0 the box keeps its size and srcX equals x.
    const long double v = 2.0L * (y - cy) + 1;
    for (int x = 0; x < nw; ++x) {
      const long double u = 2.0L * (x - cx) + 1;
      const long double srcX = (u * cosT - v * sinT - 1) / 2 + cx - ox;
      const long double srcY = (u * sinT + v * cosT - 1) / 2 + cy - oy;
      const long double rx = std::nearbyint(srcX);
      const long double ry = std::nearbyint(srcY);
      // Pixels whose nearest source pixel lies outside keep the new image's blank value. The test
      // also keeps the casts and row reads below in range.
      if (!(rx >= 0 && rx <= w - 1 && ry >= 0 && ry <= h - 1)) continue;
      const int px = static_cast<int>(rx);
      const int py = static_cast<int>(ry);
      const long double fx = srcX - px;
      const long double fy = srcY - py;
      const int px1 = px + 1 < w ? px + 1 : w - 1;
      const int py1 = py + 1 < h ? py + 1 : h - 1;
      const std::uint8_t* r0 = image.Row(py);
      const std::uint8_t* r1 = image.Row(py1);
      for (int ch = 0; ch < channels; ++ch) {
        const long double p00 = r0[px * channels + ch], p10 = r0[px1 * channels + ch];
        const long double p01 = r1[px * channels + ch], p11 = r1[px1 * channels + ch];
        const long double top = p00 + (p10 - p00) * fx;
        const long double bottom = p01 + (p11 - p01) * fx;
        out[x * channels + ch] = ToByte(top + (bottom - top) * fy);
      }
    }
  }
  image = std::move(result);
}

namespace {

// Grey weighs (amount + 1) / 256 and the colour (255 - amount) / 256. For 200, 100, 0 the grey is
// 60 + 59 = 119; at amount 127 its part is 59.5, rounded to 60, and the result is 160, 110, 60.
// The grey is fixed before the first channel is overwritten, since all three are references.
void GreyColour(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, std::uint8_t amount) {
  const std::uint8_t grey = ToByte(r * 0.3L + g * 0.59L + b * 0.11L);
  const long double greyPart = std::nearbyint(grey / 256.0L * (amount + 1));
  // The two rounded parts can reach 256 (white at amount 127): kept at 255.
  auto mix = [&](std::uint8_t x) { return ToByte(std::nearbyint(x / 256.0L * (255 - amount)) + greyPart); };
  r = mix(r);
  g = mix(g);
  b = mix(b);
}

}  // namespace

void MakePngGrayscale(qv::PngImage& image, std::uint8_t amount) {
  switch (image.ColorType()) {
    case qv::PngColorType::Gray:
    case qv::PngColorType::GrayAlpha:
      return;
    case qv::PngColorType::Palette: {
      // Taken by reference: changing an entry recolours every pixel that refers to it, so the
      // pixel rows need no work.
      std::vector<qv::Rgba>& palette = image.Palette();
      for (std::size_t i = 0; i < palette.size() && i < 256; ++i)
        GreyColour(palette[i].r, palette[i].g, palette[i].b, amount);
      return;
    }
    case qv::PngColorType::Rgb:
    case qv::PngColorType::RgbAlpha: {
      const int channels = image.Channels();
      for (int y = 0; y < image.Height(); ++y) {
        std::uint8_t* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += channels) GreyColour(p[0], p[1], p[2], amount);
      }
      return;
    }
  }
}

bool EsImagenDeSuExtension(const std::string& path) {
  const std::string ext = qv::LowerCase(std::filesystem::path(path).extension().string());
  qv::PictureFormat esperado = qv::PictureFormat::Unknown;
  if (ext == ".jpg" || ext == ".jpeg") {
    esperado = qv::PictureFormat::Jpeg;
  } else if (ext == ".png") {
    esperado = qv::PictureFormat::Png;
  } else if (ext == ".bmp") {
    esperado = qv::PictureFormat::Bmp;
  } else {
    return false;
  }
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Checking the format first spares a full decode when the content is of another kind, such as
    // a JPEG named foto.png. Decoding then finds damage behind a good beginning, and the exception
    // it raises ends as false below.
    if (in.bad() || qv::DetectPictureFormat(bytes.data(), bytes.size()) != esperado) return false;
    return qv::DecodePicture(bytes).format == esperado;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace qv::core
