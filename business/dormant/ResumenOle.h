// The summary of an OLE compound file (the older Office and report files):
// title, subject, author, comments and keywords from its
// "\005SummaryInformation" property set, read by a small reader of the
// compound-file format.
#pragma once

#include <string>

#include "platform/runtime/StringList.h"

namespace qv::business {

// Raises qv::Exception when the file cannot be read or is no compound
// file; then clears the list and, when the file has a summary-information
// property set, adds "Title=", "Subject=", "Author=", "Comments=" and
// "KeyWords=" each followed by its text (properties 2, 3, 4, 6, 5; UTF-8,
// from the set's code page; empty for a property the set lacks).
void CRPEGetSummary(const std::string& fichero, qv::TStringList& lista);

}  // namespace qv::business
