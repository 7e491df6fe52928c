// Windows bitmap files (read only): the core and info headers and their
// later versions, uncompressed pixels with or without bit-field masks.
// Every read is checked against the size of the data.
#include <cstring>

#include "platform/picture/Picture.h"

namespace qv {

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  // Throws unless count bytes are present at offset. Subtracting from n_ after the first test
  // avoids an overflowing sum.
  void Need(std::size_t offset, std::size_t count) const {
    if (offset > n_ || count > n_ - offset) throw EPictureError("Invalid BMP picture: data cut short");
  }
  std::uint16_t U16(std::size_t o) const {
    Need(o, 2);
    return static_cast<std::uint16_t>(p_[o] | (p_[o + 1] << 8));
  }
  std::uint32_t U32(std::size_t o) const {
    Need(o, 4);
    return static_cast<std::uint32_t>(p_[o]) | (static_cast<std::uint32_t>(p_[o + 1]) << 8) |
           (static_cast<std::uint32_t>(p_[o + 2]) << 16) | (static_cast<std::uint32_t>(p_[o + 3]) << 24);
  }
  std::int32_t I32(std::size_t o) const { return static_cast<std::int32_t>(U32(o)); }
  // Does no check itself; callers must have covered the range with Need.
  const std::uint8_t* At(std::size_t o) const { return p_ + o; }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
};

// A channel described by a bit mask: where it lies and how wide it is.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // Counts the zeros below the mask, then the run of ones: 0x03E0 gives shift 5 and bits 5. A zero
  // mask returns early, as the first loop would never end on it.
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!(m & 1u)) {
      m >>= 1;
      ++shift;
    }
    while (m & 1u) {
      m >>= 1;
      ++bits;
    }
  }
  // Scales the channel to 0..255 with rounding: in a 5-bit channel 16 becomes (16 * 255 + 15) / 31
  // = 132, and 31 becomes 255. The product is 64-bit because a wide mask would overflow 32 bits.
  // Without a mask the result is absent.
  std::uint8_t Get(std::uint32_t v, std::uint8_t absent) const {
    if (!mask) return absent;
    const std::uint32_t x = (v & mask) >> shift;
    const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(x) * 255 + max / 2) / max);
  }
};

constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

}  // namespace

// Validates the header, size, format and palette before allocating the bitmap, then converts each
// pixel to four bytes in the order red, green, blue, alpha. Failures found here are thrown as
// EPictureError.
Bitmap DecodeBmp(const void* data, std::size_t size) {
  if (DetectPictureFormat(data, size) != PictureFormat::Bmp) throw EPictureError("Not a BMP picture");
  const Reader r(static_cast<const std::uint8_t*>(data), size);
  const std::uint32_t pixel_offset = r.U32(10);
  const std::uint32_t header = r.U32(14);
  std::int64_t width = 0, height = 0;
  int bpp = 0;
  std::uint32_t compression = kRgb, colours_used = 0;
  std::size_t palette_offset = 14 + header;
  int palette_entry = 4;
  std::uint32_t masks[4] = {0, 0, 0, 0};

  // The old core header has 16-bit dimensions and three-byte palette entries.
  if (header == 12) {
    width = r.U16(18);
    height = static_cast<std::int16_t>(r.U16(20));
    bpp = r.U16(24);
    palette_entry = 3;
  } else if (header >= 40 && header <= 1024) {
    width = r.I32(18);
    height = r.I32(22);
    bpp = r.U16(28);
    compression = r.U32(30);
    colours_used = r.U32(46);
    if (compression == kBitFields || compression == kAlphaBitFields) {
      // From 52 bytes on, the header itself contains the colour masks, and from 56 also the alpha
      // mask. With a shorter header the masks follow it; for 40 bytes both cases begin at 14 + 40
      // = 54.
      if (header >= 52) {
        for (int i = 0; i < 3; ++i) masks[i] = r.U32(54 + 4 * i);
        if (header >= 56) masks[3] = r.U32(66);
      } else {
        const int n = compression == kAlphaBitFields ? 4 : 3;
        for (int i = 0; i < n; ++i) masks[i] = r.U32(54 + 4 * i);
        palette_offset += 4 * n;
      }
    }
  } else {
    throw EPictureError("Invalid BMP picture: unknown header");
  }

  // A negative height means that the rows are stored from the top down. The 64-bit type lets even
  // the lowest 32-bit value be negated.
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0) throw EPictureError("Invalid BMP picture: bad size");
  // Both factors are at most 2^31, so the 64-bit product cannot overflow.
  if (width * height > kMaxPicturePixels) throw EPictureError("Picture too large");
  const bool masked = compression == kBitFields || compression == kAlphaBitFields;
  if (compression != kRgb && !(masked && (bpp == 16 || bpp == 32))) {
    throw EPictureError("Unsupported BMP picture: compression " + std::to_string(compression));
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    throw EPictureError("Unsupported BMP picture: " + std::to_string(bpp) + " bits per pixel");
  }
  // Plain 16-bit pixels use five bits per channel. The alpha mask stays zero, which makes them
  // opaque.
  if (!masked && bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }

  std::vector<Rgba> palette;
  if (bpp <= 8) {
    // Zero colours means a full palette, for example 256 entries at 8 bits. A smaller count is
    // accepted, so pixel indexes are checked below.
    std::uint32_t count = colours_used ? colours_used : (1u << bpp);
    if (count > 256) throw EPictureError("Invalid BMP picture: bad palette");
    r.Need(palette_offset, static_cast<std::size_t>(count) * palette_entry);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = r.At(palette_offset + i * palette_entry);
      // Palette entries are stored blue, green, red; a fourth byte, where there is one, is
      // ignored.
      palette.push_back(Rgba{e[2], e[1], e[0], 255});
    }
  }

  // Rows are padded to multiples of four bytes: 5 pixels of 24 bits need 15 bytes, and (120 + 31)
  // / 32 * 4 gives 16.
  const std::size_t stride = ((static_cast<std::size_t>(bpp) * width + 31) / 32) * 4;
  // This single check covers every row, so the pixel loop reads through plain pointers.
  r.Need(pixel_offset, stride * height);
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);

  Bitmap out(static_cast<int>(width), static_cast<int>(height));
  for (std::int64_t row = 0; row < height; ++row) {
    const std::uint8_t* s = r.At(pixel_offset + stride * static_cast<std::size_t>(row));
    // Files normally store the bottom row first, so row 0 goes to the last line of the bitmap.
    const int y = static_cast<int>(top_down ? row : height - 1 - row);
    std::uint8_t* d = out.Row(y);
    for (std::int64_t x = 0; x < width; ++x, d += 4) {
      Rgba c{0, 0, 0, 255};
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const std::size_t bit = static_cast<std::size_t>(x) * bpp;
          // The leftmost pixel sits in the highest bits. At 4 bits, pixel 2 starts at bit 8 and
          // takes the upper half of byte 1, and pixel 3 takes the lower half.
          const int index = (s[bit / 8] >> (8 - bpp - static_cast<int>(bit % 8))) & ((1 << bpp) - 1);
          if (static_cast<std::size_t>(index) >= palette.size()) {
            throw EPictureError("Invalid BMP picture: colour index outside the palette");
          }
          c = palette[index];
          break;
        }
        case 24: c = Rgba{s[x * 3 + 2], s[x * 3 + 1], s[x * 3], 255}; break;
        case 16: {
          const std::uint32_t v = s[x * 2] | (s[x * 2 + 1] << 8);
          c = Rgba{red.Get(v, 0), green.Get(v, 0), blue.Get(v, 0), alpha.Get(v, 255)};
          break;
        }
        case 32: {
          const std::uint8_t* p = s + x * 4;
          if (masked) {
            const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            c = Rgba{red.Get(v, 0), green.Get(v, 0), blue.Get(v, 0), alpha.Get(v, 255)};
          } else {
            c = Rgba{p[2], p[1], p[0], 255};  // the fourth byte is unused
          }
          break;
        }
      }
      d[0] = c.r;
      d[1] = c.g;
      d[2] = c.b;
      d[3] = c.a;
    }
  }
  return out;
}

}  // namespace qv
