// The summary of an Office Open XML document (docx, xlsx...): title,
// subject, author, comments and keywords from its "docProps/core.xml" part,
// as the report helpers list them.
#pragma once

#include <string>

#include "platform/runtime/StringList.h"

namespace qv::business {

// Clears the list, then fills it with "Title=", "Subject=", "Author=",
// "Comments=" and "KeyWords=", each followed by the raw text between the
// part's <dc:title>, <dc:subject>, <dc:creator>, <dc:description> and
// <cp:keywords> tags and their closing tags (tags found whatever their
// letter case; entities kept; empty when the opening tag is absent; to the
// end of the part when the closing one is). Raises qv::Exception when the
// file is no zip archive or lacks the part.
void Office_GetSummary(const std::string& fichero, qv::TStringList& lista);

}  // namespace qv::business
