// PNG through libpng's simplified interface, which keeps its own error
// recovery inside the library: a damaged file comes back as a failed call
// with a message, never as a jump through our frames or an abort.
#include <png.h>

#include <cstring>

#include "platform/picture/Picture.h"

namespace qv {

namespace {

// Appends libpng's own text to the caller's when there is one; call it while the image still holds
// the message of the failed call.
std::string Message(const png_image& image, const char* what) {
  std::string m = what;
  if (image.message[0] != '\0') m += std::string(": ") + image.message;
  return m;
}

// RAII over a png_image: png_image_free is safe to call more than once.
struct ImageGuard {
  png_image image;
  ImageGuard() {
    // Zeroing makes the opaque pointer null, so the destructor has nothing to release if no read
    // or write was begun.
    std::memset(&image, 0, sizeof image);
    // libpng checks this field and refuses an image whose version does not match its headers.
    image.version = PNG_IMAGE_VERSION;
  }
  ~ImageGuard() { png_image_free(&image); }
};

}  // namespace

// Reads the header, picks an 8-bit output format that matches the file's colour type, and only
// then allocates and reads the pixels. The guard releases libpng's state on each throw.
PngImage DecodePng(const void* data, std::size_t size) {
  if (DetectPictureFormat(data, size) != PictureFormat::Png) throw EPictureError("Not a PNG picture");
  ImageGuard g;
  png_image& image = g.image;
  if (!png_image_begin_read_from_memory(&image, data, size)) throw EPictureError(Message(image, "Invalid PNG picture"));
  // Tested on the header alone, before memory is taken for pixels. It also bounds each side, so
  // the casts to int below fit.
  if (static_cast<std::int64_t>(image.width) * image.height > kMaxPicturePixels) {
    throw EPictureError("Picture too large");
  }
  const png_uint_32 f = image.format;
  PngColorType type;
  // Tested first because a palette format also carries the colour flag and would otherwise be
  // taken for RGB.
  if (f & PNG_FORMAT_FLAG_COLORMAP) {
    type = PngColorType::Palette;
    image.format = PNG_FORMAT_RGBA_COLORMAP;
  } else if (f & PNG_FORMAT_FLAG_COLOR) {
    type = (f & PNG_FORMAT_FLAG_ALPHA) ? PngColorType::RgbAlpha : PngColorType::Rgb;
    image.format = (f & PNG_FORMAT_FLAG_ALPHA) ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  } else {
    type = (f & PNG_FORMAT_FLAG_ALPHA) ? PngColorType::GrayAlpha : PngColorType::Gray;
    image.format = (f & PNG_FORMAT_FLAG_ALPHA) ? PNG_FORMAT_GA : PNG_FORMAT_GRAY;
  }
  PngImage out(static_cast<int>(image.width), static_cast<int>(image.height), type);
  std::vector<std::uint8_t> colormap;
  // The size macro reads image.format, so it must follow the choice of format above.
  if (type == PngColorType::Palette) colormap.resize(PNG_IMAGE_COLORMAP_SIZE(image));
  // The library writes through a bare pointer, so its idea of the size must equal the buffer's.
  // Stride 0 in the call below means rows packed without padding, as PngImage stores them.
  if (out.Data().size() != PNG_IMAGE_SIZE(image)) throw EPictureError("Unexpected PNG layout");
  if (!png_image_finish_read(&image, nullptr, out.Data().data(), 0,
                             colormap.empty() ? nullptr : colormap.data())) {
    throw EPictureError(Message(image, "Invalid PNG picture"));
  }
  if (type == PngColorType::Palette) {
    out.Palette().resize(image.colormap_entries);
    for (png_uint_32 i = 0; i < image.colormap_entries; ++i) {
      const std::uint8_t* c = colormap.data() + i * 4;
      out.Palette()[i] = Rgba{c[0], c[1], c[2], c[3]};
    }
  }
  return out;
}

// Checks the image, describes it to libpng, then writes twice: once to learn the size and once
// into a buffer of that size.
std::vector<std::uint8_t> EncodePng(const PngImage& source) {
  if (source.Width() < 1 || source.Height() < 1) throw EPictureError("Cannot write an empty PNG picture");
  ImageGuard g;
  png_image& image = g.image;
  image.width = static_cast<png_uint_32>(source.Width());
  image.height = static_cast<png_uint_32>(source.Height());
  std::vector<std::uint8_t> colormap;
  switch (source.ColorType()) {
    case PngColorType::Gray: image.format = PNG_FORMAT_GRAY; break;
    case PngColorType::GrayAlpha: image.format = PNG_FORMAT_GA; break;
    case PngColorType::Rgb: image.format = PNG_FORMAT_RGB; break;
    case PngColorType::RgbAlpha: image.format = PNG_FORMAT_RGBA; break;
    case PngColorType::Palette: {
      const auto& palette = source.Palette();
      if (palette.empty() || palette.size() > 256) throw EPictureError("A palette PNG needs 1 to 256 entries");
      // The same rule as in ToBitmap, applied before writing, so that no file goes out with an
      // index its palette lacks.
      for (std::uint8_t index : source.Data()) {
        if (index >= palette.size()) throw EPictureError("Palette index without a palette entry");
      }
      image.format = PNG_FORMAT_RGBA_COLORMAP;
      image.colormap_entries = static_cast<png_uint_32>(palette.size());
      for (const Rgba& c : palette) colormap.insert(colormap.end(), {c.r, c.g, c.b, c.a});
      break;
    }
  }
  const void* map = colormap.empty() ? nullptr : colormap.data();
  png_alloc_size_t bytes = 0;
  // A null buffer makes this a measuring run that stores the needed size in bytes.
  if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, source.Data().data(), 0, map)) {
    throw EPictureError(Message(image, "Cannot write PNG picture"));
  }
  std::vector<std::uint8_t> out(bytes);
  if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, source.Data().data(), 0, map)) {
    throw EPictureError(Message(image, "Cannot write PNG picture"));
  }
  // bytes went in as the capacity and came back as the length written.
  out.resize(bytes);
  return out;
}

std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap) { return EncodePng(PngImage::FromBitmap(bitmap, true)); }

}  // namespace qv
