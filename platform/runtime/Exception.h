// The exception hierarchy every layer of the system throws. Mirrors the
// class library the business objects were written against: one root class
// carrying a message, with a few specialised kinds callers tell apart.
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// An index outside a list's bounds.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// A text that cannot be read as the number or date asked for.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A variant that cannot be converted to the type asked for.
class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be opened, read or written.
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace qv
