// Picture and graphics helpers: loading a stored picture whatever its
// format, the greyed images of disabled buttons, and three pixel operations
// on PNG images (smooth resize, smooth rotation, grey-scale).
//
// Colours are TColor values as the forms store them: 0x00BBGGRR, or a system
// colour (0xFF000000 | index), which is resolved to the standard Windows
// palette. Every function works on the caller's thread and keeps no state.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture/Picture.h"

namespace qv::core {

using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMedGray = static_cast<TColor>(0xA4A0A0);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005);

// The red, green and blue of a colour (0x00BBGGRR); system colours resolved,
// an unknown system colour is black.
TColor ColorToRGB(TColor color);
qv::Rgba ColorToRgba(TColor color);

// --- Stored pictures --------------------------------------------------------

// A picture as loaded from a stream: its format, its pixels (and the PNG as
// the file has it), and whether it is drawn with transparency.
struct TPicture {
  qv::Picture picture;
  bool transparent = false;
};

// Loads the picture the stream holds, from its beginning: a PNG file (told by
// the letters "PNG" at bytes 1 to 3) as a PNG graphic; any other format the
// picture codecs know with transparency on. A stream no format recognises
// raises EPictureError (EFileError when it cannot be read). The stream stays
// the caller's.
std::unique_ptr<TPicture> PictureFromStream(std::istream& stream);

// Whether the file is a picture of the kind its extension names, whole
// enough to decode: ".jpg"/".jpeg" a JPEG, ".png" a PNG, ".bmp" a Windows
// bitmap (the extension compared without regard to case). Any other
// extension, a file that cannot be read, another format or damaged content
// gives false; nothing is raised. Pictures go to the shop only when this
// holds.
bool EsImagenDeSuExtension(const std::string& path);

// --- Disabled images ----------------------------------------------------------

// The amount added to the mean grey: 128 in the administration program, 96
// (a darker tone) in the service program.
inline constexpr int kDisabledLift = 128;
inline constexpr int kServiceDisabledLift = 96;

// The grey that stands for a colour in a disabled image: the mean of red,
// green and blue, halved, plus `lift`.
TColor DisabledColor(TColor color, int lift = kDisabledLift);

enum class TColorDepth { DeviceDependent, Bit4, Bit8, Bit16, Bit24, Bit32 };

// A list of images of one size, drawn over a background by their alpha.
class TImageList {
 public:
  explicit TImageList(void* owner = nullptr, int width = 16, int height = 16);

  void* Owner() const { return owner_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Changing the size empties the list.
  void SetSize(int width, int height);
  TColorDepth ColorDepth() const { return colorDepth_; }
  void SetColorDepth(TColorDepth depth) { colorDepth_ = depth; }

  int Count() const { return static_cast<int>(images_.size()); }
  void Clear() { images_.clear(); }
  // The image at `index`; EListError outside the list.
  const qv::Bitmap& Image(int index) const;
  // Adds an image of the list's size (EPictureError for another size);
  // returns its index.
  int Add(const qv::Bitmap& image);
  // Adds an image whose pixels of colour `maskColor` become transparent.
  int AddMasked(const qv::Bitmap& image, TColor maskColor);
  // Draws the image at `index` over `canvas` with its top-left at (x, y).
  void Draw(qv::Bitmap& canvas, int x, int y, int index) const;

 private:
  void* owner_;
  int width_;
  int height_;
  TColorDepth colorDepth_ = TColorDepth::DeviceDependent;
  std::vector<qv::Bitmap> images_;
};

// A greyed copy of every image of `images`, same indexes, same size and
// colour depth, with the same owner; each image's transparent parts stay
// transparent.
std::unique_ptr<TImageList> DisabledImages(const TImageList& images, int lift = kDisabledLift);

// --- PNG pixel operations ---------------------------------------------------

// Bilinear resize to newWidth by newHeight, in place. Only RGB and RGB with
// alpha images; any other colour type raises EPictureError ("Only
// COLOR_RGBALPHA and COLOR_RGB formats are supported") and leaves the image
// unchanged, as does an empty image or a size below 1. A source one pixel
// wide (or high) has its single column (or row) stretched.
void SmoothResizePng(qv::PngImage& image, int newWidth, int newHeight);

// Rotation about the centre by `angle` degrees with bilinear interpolation,
// in place; the image grows to the rotated rectangle's bounding box, the
// corners outside the source blank (black, transparent with alpha). The same
// colour types as SmoothResizePng.
void SmoothRotate(qv::PngImage& image, long double angle);

// Moves every colour towards its grey by `amount` (0: almost unchanged, 255:
// the plain grey), in place: the pixels of an RGB or RGB-with-alpha image
// (alpha untouched) or the palette of a palette image. Grey images are left
// as they are.
void MakePngGrayscale(qv::PngImage& image, std::uint8_t amount);

}  // namespace qv::core
