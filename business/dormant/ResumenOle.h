// The summary of an OLE compound file (the older Office and report files):
// title, subject, author, comments and keywords from its
// "\005SummaryInformation" property set, read by a small reader of the
// compound-file format.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/runtime/StringList.h"

namespace qv::business {

// The summary-information property set of a compound file: its 8-bit text
// properties by identifier (2 title, 3 subject, 4 author, 5 keywords, 6
// comments), as UTF-8 from the set's code page.
class TResumenOle {
 public:
  explicit TResumenOle(std::map<uint32_t, std::string> textos) : textos_(std::move(textos)) {}
  // The text of the property; empty when the set lacks it.
  std::string Texto(uint32_t id) const;

 private:
  std::map<uint32_t, std::string> textos_;
};

// Raises qv::Exception when the file cannot be read or is no compound file;
// otherwise the file's summary-information property set, owned by the
// caller, or null when the file has none.
std::unique_ptr<TResumenOle> CRPEGetSummaryInfo(const std::string& fichero);

// Raises qv::Exception when the file cannot be read or is no compound
// file; then clears the list and, when the file has a summary-information
// property set, adds "Title=", "Subject=", "Author=", "Comments=" and
// "KeyWords=" each followed by its text (properties 2, 3, 4, 6, 5; UTF-8,
// from the set's code page; empty for a property the set lacks).
void CRPEGetSummary(const std::string& fichero, qv::TStringList& lista);

}  // namespace qv::business
