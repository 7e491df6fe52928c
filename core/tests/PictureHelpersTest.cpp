/*
 * Checks the picture helpers on small images built in memory, whose expected pixels can be worked
 * out by hand. The first tests write encoded pictures to a temporary folder or a string stream and
 * look at how their content is recognised or refused. The others call the greying, resizing,
 * rotating and grayscale operations and compare single channel values. The PNG operations change
 * the image they are given, so several tests keep a copy from before the call to compare with.
 */
#include "core/PictureHelpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using qv::Bitmap;
using qv::PngColorType;
using qv::PngImage;
using qv::Rgba;
using namespace qv::core;

namespace {

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart; tests of one process reuse
    // the same path, which is why TearDown removes it.
    dir_ = fs::temp_directory_path() / ("qv_picture_helpers_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The stream closes when the function returns, so the caller gets the path of a complete file.
  // Writing a name again replaces the earlier content.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  fs::path dir_;
};

// Mixes opaque, half transparent and fully transparent pixels, so a PNG round trip that lost or
// changed alpha would not compare equal.
Bitmap Sample() {
  Bitmap b(3, 2, {10, 20, 30, 255});
  b.SetPixel(1, 0, {200, 0, 0, 128});
  b.SetPixel(2, 1, {0, 0, 255, 0});
  return b;
}

// An uncompressed 24-bit Windows bitmap of 2 by 1 pixels: red then blue.
std::vector<std::uint8_t> TinyBmp() {
  // 54 bytes of headers (14 for the file, 40 for the image) and one row: 2 pixels of 3 bytes make
  // 6, padded to a multiple of four, 8.
  std::vector<std::uint8_t> b(54 + 8, 0);
  // Bitmap headers store their numbers with the low byte first, whatever the byte order of the
  // machine.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 1);
  b[26] = 1;
  b[28] = 24;
  put32(34, 8);
  const std::uint8_t pixels[] = {0, 0, 255, 255, 0, 0, 0, 0};  // BGR, row padded to 8
  std::memcpy(b.data() + 54, pixels, sizeof pixels);
  return b;
}

}  // namespace

TEST_F(PictureFiles, PictureFromStreamTellsTheFormatFromTheContent) {
  const Bitmap sample = Sample();
  std::string png = Write("signature.bin", qv::EncodePng(sample));
  std::string jpeg = Write("photo.png", qv::EncodeJpeg(sample));  // the extension is not looked at
  std::string bmp = Write("qr.jpg", TinyBmp());

  {
    std::ifstream in(png, std::ios::binary);
    in.seekg(0, std::ios::end);  // wherever the stream stands, the picture is read from its start
    auto pic = PictureFromStream(in);
    EXPECT_EQ(pic->picture.format, qv::PictureFormat::Png);
    // The flag is clear for the PNG, which carries its own alpha, and set for the JPEG and the
    // bitmap below, which have none.
    EXPECT_FALSE(pic->transparent);
    EXPECT_EQ(pic->picture.png.ColorType(), PngColorType::RgbAlpha);
    EXPECT_EQ(pic->picture.bitmap, sample);
  }
  {
    std::ifstream in(jpeg, std::ios::binary);
    auto pic = PictureFromStream(in);
    EXPECT_EQ(pic->picture.format, qv::PictureFormat::Jpeg);
    EXPECT_TRUE(pic->transparent);
    // JPEG is lossy, so the size is compared and the pixels are not.
    EXPECT_EQ(pic->picture.bitmap.Width(), 3);
    EXPECT_EQ(pic->picture.bitmap.Height(), 2);
  }
  {
    std::ifstream in(bmp, std::ios::binary);
    auto pic = PictureFromStream(in);
    EXPECT_EQ(pic->picture.format, qv::PictureFormat::Bmp);
    EXPECT_TRUE(pic->transparent);
    EXPECT_EQ(pic->picture.bitmap.Pixel(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pic->picture.bitmap.Pixel(1, 0), (Rgba{0, 0, 255, 255}));
  }
}

// Only a file that decodes as a picture of its extension's kind is sent.
TEST_F(PictureFiles, OnlyPicturesOfTheirExtensionAreSent) {
  const std::vector<std::uint8_t> png = qv::EncodePng(Sample());
  const std::vector<std::uint8_t> jpeg = qv::EncodeJpeg(Sample());
  // The first third still begins like a JPEG, so looking at the opening bytes is not enough to
  // refuse it: the picture has to be decoded.
  std::vector<std::uint8_t> cortado(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 3));
  const std::vector<std::uint8_t> texto = {'h', 'o', 'l', 'a'};
  struct Caso {
    const char* nombre;
    std::vector<std::uint8_t> contenido;
    bool enviar;
  };
  // The same bytes pass or fail by name alone: the PNG is accepted as foto.png and refused as
  // foto.jpg, foto.gif and without an extension.
  const std::vector<Caso> casos = {
      {"foto.png", png, true},      {"FOTO.JPG", jpeg, true},   {"foto.jpeg", jpeg, true},
      {"mapa.bmp", TinyBmp(), true}, {"foto.jpg", png, false},  {"foto.png", jpeg, false},
      {"falsa.jpg", texto, false},  {"rota.jpg", cortado, false}, {"foto.gif", png, false},
      {"sinextension", png, false},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(EsImagenDeSuExtension(Write(c.nombre, c.contenido)), c.enviar) << c.nombre;
  }
  // The name still ends in .png but no such file exists; the answer is false, not an exception.
  EXPECT_FALSE(EsImagenDeSuExtension(Write("x.png", png) + ".missing.png"));
}

TEST(PictureFromStream, UnknownOrDamagedContentRaises) {
  std::istringstream garbage("not a picture at all");
  EXPECT_THROW(PictureFromStream(garbage), qv::EPictureError);
  std::vector<std::uint8_t> png = qv::EncodePng(Sample());
  // The signature and the header chunk of a PNG take 8 + 25 = 33 bytes, so 40 bytes identify the
  // format and break off inside the next chunk.
  std::istringstream cut(std::string(png.begin(), png.begin() + 40));
  EXPECT_THROW(PictureFromStream(cut), qv::EPictureError);
  std::istringstream empty("");
  EXPECT_THROW(PictureFromStream(empty), qv::EPictureError);
}

TEST(DisabledColor, GreyOfTheMeanLifted) {
  struct Case {
    TColor colour;
    int lift;
    int grey;
  };
  // The grey is the mean of the channels, halved, plus the lift, in whole numbers: white gives 255
  // / 2 + 128 = 127 + 128 = 255, the highest value a channel holds. Black gives the lift itself,
  // 128 or 96.
  const Case cases[] = {
      {clWhite, kDisabledLift, 255},        {clBlack, kDisabledLift, 128},
      {clMedGray, kDisabledLift, 208},      {0x0000FF, kDisabledLift, 170},   // red: 255/3/2 + 128
      {clBtnFace, kDisabledLift, 248},      // system colour, resolved to 240 grey
      {clWhite, kServiceDisabledLift, 223}, {clBlack, kServiceDisabledLift, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    // The same grey goes into all three bytes of the colour, so 170 (0xAA) becomes 0xAAAAAA.
    EXPECT_EQ(DisabledColor(c.colour, c.lift), c.grey | (c.grey << 8) | (c.grey << 16));
  }
}

TEST(DisabledImages, GreysEveryImageAndKeepsTransparency) {
  // Only the address of this variable matters: the result must carry the same owner pointer as the
  // source list.
  int owner = 0;
  TImageList empty(&owner, 24, 20);
  empty.SetColorDepth(TColorDepth::Bit32);
  auto none = DisabledImages(empty);
  EXPECT_EQ(none->Count(), 0);
  EXPECT_EQ(none->Width(), 24);
  EXPECT_EQ(none->Height(), 20);
  EXPECT_EQ(none->ColorDepth(), TColorDepth::Bit32);
  EXPECT_EQ(none->Owner(), &owner);

  TImageList list(nullptr, 2, 2);
  Bitmap first(2, 2);                          // transparent
  first.SetPixel(0, 0, {255, 0, 0, 255});      // opaque red
  first.SetPixel(1, 1, {255, 255, 255, 255});  // opaque white
  list.Add(first);
  // Opaque black is a colour and not background: it comes out as 0 / 2 + 128 = 128 with its alpha
  // kept.
  list.Add(Bitmap(2, 2, {0, 0, 0, 255}));  // all black
  auto greyed = DisabledImages(list);
  ASSERT_EQ(greyed->Count(), 2);
  const Bitmap& g0 = greyed->Image(0);
  EXPECT_EQ(g0.Pixel(0, 0), (Rgba{170, 170, 170, 255}));
  EXPECT_EQ(g0.Pixel(1, 1), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(g0.Pixel(1, 0).a, 0);  // the background is transparent again
  EXPECT_EQ(g0.Pixel(0, 1).a, 0);
  EXPECT_EQ(greyed->Image(1).Pixel(1, 0), (Rgba{128, 128, 128, 255}));
  EXPECT_THROW(greyed->Image(2), qv::EListError);
}

TEST(SmoothResizePng, BilinearOverFourNeighbours) {
  PngImage src(2, 2, PngColorType::RgbAlpha);
  // Red and alpha hold these values, green their complement and blue a constant, so a channel read
  // from the wrong place gives a wrong number.
  const std::uint8_t values[2][2] = {{0, 100}, {200, 40}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      std::uint8_t* p = src.Row(y) + x * 4;
      p[0] = values[y][x];
      p[1] = 255 - values[y][x];
      p[2] = 7;
      p[3] = values[y][x];
    }
  SmoothResizePng(src, 4, 4);
  ASSERT_EQ(src.Width(), 4);
  ASSERT_EQ(src.Height(), 4);
  ASSERT_EQ(src.ColorType(), PngColorType::RgbAlpha);
  auto red = [&](int x, int y) { return src.Row(y)[x * 4]; };
  EXPECT_EQ(red(0, 0), 0);
  // The source position is x * (old width - 1) / new width, here 2 * 1 / 4 = 0.5, which lies
  // between 0 and 100.
  EXPECT_EQ(red(2, 0), 50);   // halfway along the top row
  // At (0.25, 0.25) the weights are 0.5625, 0.1875, 0.1875 and 0.0625, so 0 + 18.75 + 37.5 + 2.5 =
  // 58.75, rounded to the nearest.
  EXPECT_EQ(red(1, 1), 59);   // 58.75
  EXPECT_EQ(red(2, 2), 85);   // the mean of the four
  EXPECT_EQ(src.Row(2)[2 * 4 + 1], 170);
  EXPECT_EQ(src.Row(2)[2 * 4 + 2], 7);
  EXPECT_EQ(src.Row(2)[2 * 4 + 3], 85);  // alpha is resampled too

  // A single source column has no right-hand neighbour to blend with, so each row must repeat its
  // value across the new width.
  PngImage column(1, 3, PngColorType::Rgb);
  for (int y = 0; y < 3; ++y) column.Row(y)[0] = static_cast<std::uint8_t>(10 * (y + 1));
  SmoothResizePng(column, 3, 3);
  EXPECT_EQ(column.Row(0)[0], 10);
  EXPECT_EQ(column.Row(1)[0], 17);  // two thirds of the way from 10 to 20
  for (int y = 0; y < 3; ++y)
    for (int x = 1; x < 3; ++x) EXPECT_EQ(column.Row(y)[x * 3], column.Row(y)[0]) << x << "," << y;
}

TEST(PngOperations, RefuseOtherColourTypesUnchanged) {
  PngImage grey(3, 3, PngColorType::Gray);
  grey.Row(1)[1] = 99;
  PngImage palette(2, 2, PngColorType::Palette);
  palette.Palette().push_back({1, 2, 3, 255});
  for (PngImage* img : {&grey, &palette}) {
    // The refusal has to come before any change: the image is compared whole with this copy after
    // both calls.
    const PngImage before = *img;
    try {
      SmoothResizePng(*img, 5, 5);
      ADD_FAILURE() << "resize accepted the colour type";
    } catch (const qv::EPictureError& e) {
      EXPECT_STREQ(e.what(), "Only COLOR_RGBALPHA and COLOR_RGB formats are supported");
    }
    EXPECT_THROW(SmoothRotate(*img, 30), qv::EPictureError);
    EXPECT_EQ(*img, before);
  }
  PngImage rgb(2, 2, PngColorType::Rgb);
  // An accepted colour type does not excuse an empty target size; this too is refused with the
  // image left as it was.
  EXPECT_THROW(SmoothResizePng(rgb, 0, 3), qv::EPictureError);
  EXPECT_EQ(rgb.Width(), 2);
}

TEST(SmoothRotate, ZeroKeepsEveryPixelAndQuarterTurnMovesThem) {
  PngImage src(5, 3, PngColorType::RgbAlpha);
  // An odd step modulo 256 repeats no value within 256 bytes, so a moved pixel or a swapped
  // channel cannot go unnoticed.
  for (std::size_t i = 0; i < src.Data().size(); ++i) src.Data()[i] = static_cast<std::uint8_t>(i * 37 + 11);
  PngImage same = src;
  SmoothRotate(same, 0);
  EXPECT_EQ(same, src);

  PngImage wide(4, 2, PngColorType::RgbAlpha);
  for (std::size_t i = 0; i < wide.Data().size(); ++i) wide.Data()[i] = static_cast<std::uint8_t>(i * 13 + 5);
  PngImage quarter = wide;
  SmoothRotate(quarter, 90);
  ASSERT_EQ(quarter.Width(), 2);
  ASSERT_EQ(quarter.Height(), 4);
  // Target (x, y) holds source (y, 1 - x): the top left pixel of the source lands at the top
  // right, a clockwise quarter turn without any blending.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(quarter.Row(y)[x * 4 + c], wide.Row(1 - x)[y * 4 + c]) << x << "," << y;

  PngImage turned(4, 4, PngColorType::Rgb);
  std::fill(turned.Data().begin(), turned.Data().end(), 200);
  SmoothRotate(turned, 45);
  EXPECT_EQ(turned.Width(), 6);  // ceiling of 4 * sqrt 2
  EXPECT_EQ(turned.Height(), 6);
  EXPECT_EQ(turned.Row(0)[0], 0);  // a corner outside the source stays blank
  EXPECT_EQ(turned.Row(3)[3 * 3], 200);
}

TEST(MakePngGrayscale, MovesColoursTowardsTheirGrey) {
  struct Case {
    Rgba in;
    std::uint8_t amount;
    Rgba out;
  };
  // Amount 0 is not quite a copy, since 255 becomes 254, and amount 255 takes pure red to 76 in
  // each channel. Alpha stays as it was, and a sum of 256 must end at 255 and not wrap round to 0.
  const Case cases[] = {
      {{255, 0, 0, 17}, 0, {254, 0, 0, 17}},
      {{255, 0, 0, 17}, 255, {76, 76, 76, 17}},
      {{255, 255, 255, 255}, 127, {255, 255, 255, 255}},  // the two halves round up to 256
      {{0, 0, 0, 255}, 200, {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.amount));
    PngImage img(1, 1, PngColorType::RgbAlpha);
    // The pointer is read again after the call, which holds only because the pixels are changed in
    // place.
    std::uint8_t* p = img.Row(0);
    p[0] = c.in.r, p[1] = c.in.g, p[2] = c.in.b, p[3] = c.in.a;
    MakePngGrayscale(img, c.amount);
    EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), c.out);
  }

  // In a palette image the colours of the palette are converted, each entry keeping its alpha.
  PngImage palette(1, 1, PngColorType::Palette);
  palette.Palette() = {{255, 0, 0, 255}, {0, 0, 0, 9}};
  MakePngGrayscale(palette, 255);
  EXPECT_EQ(palette.Palette()[0], (Rgba{76, 76, 76, 255}));
  EXPECT_EQ(palette.Palette()[1], (Rgba{0, 0, 0, 9}));

  // An image that is grey already must come back byte for byte, even at the full amount.
  PngImage grey(2, 1, PngColorType::GrayAlpha);
  grey.Data() = {10, 20, 30, 40};
  MakePngGrayscale(grey, 255);
  EXPECT_EQ(grey.Data(), (std::vector<std::uint8_t>{10, 20, 30, 40}));
}
