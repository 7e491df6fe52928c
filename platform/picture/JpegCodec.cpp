// JPEG through libjpeg. The library reports fatal errors through a callback
// that must not return; ours jumps back (longjmp) into the one function that
// set the jump point. Those functions keep only plain C state of their own
// (the codec structures) and reach everything else through pointers into the
// caller's frame, so no C++ object is skipped or left half-changed by the
// jump; the caller turns the recorded message into an exception.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/picture/Picture.h"

namespace qv {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings are let pass (cameras write many harmless ones), except the one
// for data that ends early: a cut-short file is an error, not a grey picture.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) OnError(cinfo);
}

void Quiet(j_common_ptr) {}

void InitErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  err.pub.output_message = Quiet;
  err.message[0] = '\0';
}

struct DecodeJob {
  const unsigned char* data;
  unsigned long size;
  Bitmap* out;
  std::string error;  // set when decoding failed
};

// Only decode-job state is touched after setjmp, through the job pointer.
void RunDecode(DecodeJob* job) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);  // so that a failed create destroys nothing
  ErrorManager err;
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    job->error = err.message;
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, job->data, job->size);
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  if (static_cast<long long>(cinfo.output_width) * cinfo.output_height > kMaxPicturePixels) {
    job->error = "Picture too large";
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  try {
    *job->out = Bitmap(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  } catch (const std::exception& e) {
    job->error = e.what();
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = job->out->Row(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (cmyk) {
      // Four samples per pixel in place: C, M, Y, K become R, G, B, 255.
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
        unsigned char* p = row + x * 4;
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          y = 255 - y;
          k = 255 - k;
        }
        p[0] = static_cast<unsigned char>(c * k / 255);
        p[1] = static_cast<unsigned char>(m * k / 255);
        p[2] = static_cast<unsigned char>(y * k / 255);
        p[3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

struct EncodeJob {
  const Bitmap* in = nullptr;
  int quality = 90;
  Rgba background;
  unsigned char* row = nullptr;  // width * 3 bytes, the caller's
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::string error;
};

void RunEncode(EncodeJob* job) {
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    job->error = err.message;
    jpeg_destroy_compress(&cinfo);
    return;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &job->buffer, &job->size);
  cinfo.image_width = static_cast<JDIMENSION>(job->in->Width());
  cinfo.image_height = static_cast<JDIMENSION>(job->in->Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, job->quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const Rgba bg = job->background;
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* s = job->in->Row(static_cast<int>(cinfo.next_scanline));
    for (JDIMENSION x = 0; x < cinfo.image_width; ++x, s += 4) {
      const int a = s[3];
      job->row[x * 3] = static_cast<unsigned char>((s[0] * a + bg.r * (255 - a) + 127) / 255);
      job->row[x * 3 + 1] = static_cast<unsigned char>((s[1] * a + bg.g * (255 - a) + 127) / 255);
      job->row[x * 3 + 2] = static_cast<unsigned char>((s[2] * a + bg.b * (255 - a) + 127) / 255);
    }
    JSAMPROW row = job->row;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
}

}  // namespace

Bitmap DecodeJpeg(const void* data, std::size_t size) {
  if (DetectPictureFormat(data, size) != PictureFormat::Jpeg) throw EPictureError("Not a JPEG picture");
  Bitmap out;
  DecodeJob job{static_cast<const unsigned char*>(data), static_cast<unsigned long>(size), &out, {}};
  RunDecode(&job);
  if (!job.error.empty()) throw EPictureError("Invalid JPEG picture: " + job.error);
  return out;
}

std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality, Rgba background) {
  if (bitmap.IsEmpty()) throw EPictureError("Cannot write an empty JPEG picture");
  if (bitmap.Width() > JPEG_MAX_DIMENSION || bitmap.Height() > JPEG_MAX_DIMENSION) {
    throw EPictureError("Picture too large for JPEG");
  }
  std::vector<unsigned char> row(static_cast<std::size_t>(bitmap.Width()) * 3);
  EncodeJob job;
  job.in = &bitmap;
  job.quality = std::clamp(quality, 1, 100);
  job.background = background;
  job.row = row.data();
  RunEncode(&job);
  std::vector<std::uint8_t> out;
  if (job.error.empty() && job.buffer) out.assign(job.buffer, job.buffer + job.size);
  std::free(job.buffer);
  if (!job.error.empty()) throw EPictureError("Cannot write JPEG picture: " + job.error);
  return out;
}

}  // namespace qv
