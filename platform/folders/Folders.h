// Folders of the system and the file-name helpers of the class library.
//
// Special folders (each without a trailing delimiter unless said otherwise):
// - common application-data folder: the environment variable
//   QV_COMMON_APPDATA when it is set and not empty, else /var/lib/quiventa.
//   Tests and several installations side by side each set their own.
// - per-user application-data folder: QV_USER_APPDATA, else
//   $XDG_CONFIG_HOME, else the home folder ($HOME, or the account's home)
//   followed by "/.config"; empty when none of these can be found.
// - program folder: the folder of the running executable, with a trailing
//   delimiter.
// - temp folder: $TMPDIR when set and not empty, else /tmp, with a trailing
//   delimiter.
// Asked with create = true, the application-data folders are made (with
// their missing parents) when missing, and the result is empty when that
// fails.
//
// File-name helpers take paths apart as the class library does. They
// recognise both '/' and '\' as delimiters, so that Windows-style paths the
// ERP keeps (for instance a database file on its server) come apart as
// well; they never rewrite a delimiter that is already in a path. Joining
// and the trailing delimiter they add use the platform delimiter '/'.
#pragma once

#include <string>
#include <string_view>

namespace qv {

constexpr char PathDelim = '/';

std::string CommonAppDataFolder(bool create = false);
std::string UserAppDataFolder(bool create = false);
std::string ProgramFolder();
std::string TempFolder();

// True for '/' and '\'.
bool IsPathDelimiterChar(char c);

// The path with a delimiter at its end ('/' added when it has none; an
// empty path gives "/").
std::string IncludeTrailingPathDelimiter(std::string_view path);
// The path without the one delimiter at its end, if any.
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// The folder part, up to and including the last delimiter; empty when the
// name has no folder.
std::string ExtractFilePath(std::string_view file_name);
// The folder part without its trailing delimiter (a root folder "/" stays
// as it is).
std::string ExtractFileDir(std::string_view file_name);
// The part after the last delimiter.
std::string ExtractFileName(std::string_view file_name);
// The extension: from the last '.' of the name part, the point included;
// empty when the name part has no point.
std::string ExtractFileExt(std::string_view file_name);
// The name with its extension replaced by extension (which carries its own
// point, or is empty to remove the extension); appended when there is none.
std::string ChangeFileExt(std::string_view file_name, std::string_view extension);

// Joins path parts with single '/' delimiters between them (a part's own
// leading or trailing delimiter is not doubled). Empty parts are skipped.
std::string PathJoin(std::string_view first, std::string_view second);
template <typename... Rest>
std::string PathJoin(std::string_view first, std::string_view second, std::string_view third, Rest... rest) {
  return PathJoin(PathJoin(first, second), third, rest...);
}

// Makes the folder with every missing parent (mkdir -p). True when the folder
// exists afterwards; false for an empty path or when a part cannot be made
// (a file in the way, no permission).
bool ForceDirectories(std::string_view path);
bool DirectoryExists(std::string_view path);
// True for an existing file that is not a folder.
bool FileExists(std::string_view path);

}  // namespace qv
