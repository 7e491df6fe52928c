/*
 * Finds the folders a program works with on Linux and takes path texts apart or joins them. The
 * application data folders come from environment variables with fallbacks, then pass through
 * Prepared, which trims them and creates them on request. The path functions work on text alone
 * and accept both slashes as delimiters, while the last three ask the file system. Failures come
 * back as an empty string or false, so callers have to test the result.
 */
#include "platform/folders/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace qv {

namespace {

constexpr const char* kDefaultCommonAppData = "/var/lib/quiventa";

// An unset variable and an empty one both give "", so callers go on to their next source in either
// case.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Drops trailing delimiters, keeping a lone root "/".
std::string TrimTrailing(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An empty result means either that no folder was found or that it could not be created. With
// create false the path is returned without a look at the disk.
std::string Prepared(std::string folder, bool create) {
  if (folder.empty()) return folder;
  folder = TrimTrailing(std::move(folder));
  if (create && !ForceDirectories(folder)) return "";
  return folder;
}

std::size_t LastDelimiter(std::string_view s) {
  for (std::size_t i = s.size(); i > 0; --i) {
    if (IsPathDelimiterChar(s[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

// Position of the extension's point, npos when the name part has none.
std::size_t ExtensionPoint(std::string_view s) {
  // i runs one ahead of the index, because an unsigned counter would wrap instead of going below
  // zero.
  for (std::size_t i = s.size(); i > 0; --i) {
    const char c = s[i - 1];
    if (c == '.') return i - 1;
    // A point before the last delimiter belongs to a folder: "a.b/c" has no extension.
    if (IsPathDelimiterChar(c)) break;
  }
  return std::string_view::npos;
}

}  // namespace

std::string CommonAppDataFolder(bool create) {
  std::string folder = Env("QV_COMMON_APPDATA");
  if (folder.empty()) folder = kDefaultCommonAppData;
  return Prepared(std::move(folder), create);
}

std::string UserAppDataFolder(bool create) {
  std::string folder = Env("QV_USER_APPDATA");
  if (folder.empty()) folder = Env("XDG_CONFIG_HOME");
  if (folder.empty()) {
    std::string home = Env("HOME");
    if (home.empty()) {
      std::vector<char> buffer(16384);
      struct passwd pw {};
      struct passwd* found = nullptr;
      // The call also returns 0 when the user has no entry, and then leaves found null, so both
      // are tested.
      if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        // pw_dir points into buffer, so the text is copied before the buffer goes away.
        home = found->pw_dir;
      }
    }
    if (!home.empty()) folder = TrimTrailing(home) + "/.config";
  }
  return Prepared(std::move(folder), create);
}

std::string ProgramFolder() {
  std::error_code ec;
  // The kernel's link names the running executable, so the result depends neither on the working
  // directory nor on argv.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return "";
  return IncludeTrailingPathDelimiter(exe.parent_path().string());
}

std::string TempFolder() {
  std::string folder = Env("TMPDIR");
  if (folder.empty()) folder = "/tmp";
  return IncludeTrailingPathDelimiter(TrimTrailing(folder));
}

bool IsPathDelimiterChar(char c) { return c == '/' || c == '\\'; }

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string result(path);
  // An empty path becomes the delimiter alone.
  if (result.empty() || !IsPathDelimiterChar(result.back())) result += PathDelim;
  return result;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string result(path);
  // Takes off one delimiter at most, and turns a lone root into "".
  if (!result.empty() && IsPathDelimiterChar(result.back())) result.pop_back();
  return result;
}

std::string ExtractFilePath(std::string_view file_name) {
  const std::size_t pos = LastDelimiter(file_name);
  return pos == std::string_view::npos ? std::string() : std::string(file_name.substr(0, pos + 1));
}

std::string ExtractFileDir(std::string_view file_name) {
  std::string dir = ExtractFilePath(file_name);
  // Unlike the function above, this keeps a lone root: "/a" gives "/", and "x/a" gives "x".
  if (dir.size() > 1) dir.pop_back();
  return dir;
}

std::string ExtractFileName(std::string_view file_name) {
  const std::size_t pos = LastDelimiter(file_name);
  return std::string(pos == std::string_view::npos ? file_name : file_name.substr(pos + 1));
}

std::string ExtractFileExt(std::string_view file_name) {
  const std::size_t pos = ExtensionPoint(file_name);
  return pos == std::string_view::npos ? std::string() : std::string(file_name.substr(pos));
}

std::string ChangeFileExt(std::string_view file_name, std::string_view extension) {
  const std::size_t pos = ExtensionPoint(file_name);
  // Nothing adds a point, so the extension must bring its own: "a/b.txt" with ".bak" gives
  // "a/b.bak".
  std::string result(pos == std::string_view::npos ? file_name : file_name.substr(0, pos));
  result += extension;
  return result;
}

std::string PathJoin(std::string_view first, std::string_view second) {
  if (first.empty()) return std::string(second);
  if (second.empty()) return std::string(first);
  std::string result(first);
  // Exactly one delimiter ends up between the parts when first has at most one: "a/" and "/b" give
  // "a/b". A leading slash in second does not make it replace first.
  if (!IsPathDelimiterChar(result.back())) result += PathDelim;
  while (!second.empty() && IsPathDelimiterChar(second.front())) second.remove_prefix(1);
  result += second;
  return result;
}

bool ForceDirectories(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::path p{std::string(path)};
  std::filesystem::create_directories(p, ec);
  // create_directories returns false for a folder that already exists, so success is judged by
  // what is there afterwards.
  return std::filesystem::is_directory(p, ec);
}

bool DirectoryExists(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path{std::string(path)}, ec);
}

bool FileExists(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(std::filesystem::path{std::string(path)}, ec);
  // Whatever exists and is not a directory counts, devices and sockets included; status follows
  // links, so a link to a folder does not.
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

}  // namespace qv
