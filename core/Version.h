// A four-part version value (major, minor, release, build) with the numeric
// form that makes versions comparable and the dotted text form.
#pragma once

#include <cstdint>
#include <string>

namespace qv::core {

class TVersion {
 public:
  TVersion(int32_t major = 0, int32_t minor = 0, int32_t release = 0, int32_t build = 0)
      : Major(major), Minor(minor), Release(release), Build(build) {}
  TVersion(const TVersion&) = default;
  TVersion& operator=(const TVersion&) = default;

  // Major, minor and release with at least two digits each, then the build
  // with at least `anchoBuild` digits, read as one 32-bit integer; -1 when
  // that text is no 32-bit integer. Comparisons are right only while every
  // part fits its width.
  int32_t ValorNumerico(int anchoBuild) const;
  // Both sides taken with a build width of 3.
  bool operator>(const TVersion& other) const;
  bool operator>=(const TVersion& other) const;
  // "1.6.1.0": plain decimal parts joined by points.
  std::string Texto() const;

  int32_t Major, Minor, Release, Build;
};

}  // namespace qv::core
