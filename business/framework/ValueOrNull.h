// "Value or NULL": the binders that put a value into a statement parameter,
// or SQL NULL when the value stands for "none", each named after the rule it
// applies. A call site picks the rule its table's column follows; none of
// them guesses. Beside them, the small statement-text helpers the business
// objects share: start a statement afresh with new SQL lines, and the
// ":P0, :P1..." parameter lists of an "IN" / "NOT IN" condition.
//
//   BindNullIfNotAboveZero(p, v)   v > 0 binds v; 0 and below bind NULL
//   BindNullIfZero(p, v)           v != 0 binds v (negatives too); 0 binds NULL
//   BindNullIfEmpty(p, text)       "" binds NULL; anything else (blanks too) binds the text
//   BindNullIfBlank(p, text)       "" or only blanks binds NULL; otherwise the text as given
//   BindNullIfNoDate(p, d)         d == 0 binds NULL; otherwise the date part (SetDate)
//   BindNullIfNoDateTime(p, d)     d == 0 binds NULL; otherwise date and time (SetDateTime)
//
//   ResetSQL(stmt)                 closes the query or statement and clears its SQL text
//   SetSQL(stmt, {lines...})       ResetSQL, then adds the lines
//   ParameterList("A", 3)          ":A0, :A1, :A2"
//   BindParameterList(stmt, "A", values)   binds A0, A1... with the texts
//
// The lists' range error ("List index out of bounds (n)") is ListIndexError
// in ObjectList.h, with TObjectList::At for the signed indexes the
// collections' getters take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/db/IBX.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

// Codes that start at 1: 0 and negatives mean "none".
void BindNullIfNotAboveZero(qv::db::TParam& param, int32_t value);
void BindNullIfNotAboveZero(qv::db::TParam& param, int64_t value);

// Values where only 0 means "none" (a negative value is stored as it is).
void BindNullIfZero(qv::db::TParam& param, int32_t value);
void BindNullIfZero(qv::db::TParam& param, int64_t value);
void BindNullIfZero(qv::db::TParam& param, double value);

// Texts and codes where only the empty text means "none".
void BindNullIfEmpty(qv::db::TParam& param, const std::string& text);
// Texts where the empty text and a text of blanks alone mean "none".
void BindNullIfBlank(qv::db::TParam& param, const std::string& text);

// Dates where 0 (30/12/1899) means "no date".
void BindNullIfNoDate(qv::db::TParam& param, qv::TDateTime value);
void BindNullIfNoDateTime(qv::db::TParam& param, qv::TDateTime value);

// Starts a query or statement afresh: closed, without SQL text.
void ResetSQL(qv::db::TIBQuery* query);
void ResetSQL(qv::db::TIBSQL* sql);
// ResetSQL, then the lines in order.
void SetSQL(qv::db::TIBQuery* query, std::initializer_list<std::string> lines);
void SetSQL(qv::db::TIBSQL* sql, std::initializer_list<std::string> lines);
// Like SetSQL, but a statement that already holds exactly these lines is
// only closed: it stays prepared and keeps its parameters, so a caller that
// runs one statement per line binds every parameter each time and pays one
// prepare for all the lines.
void SetSQLReutilizable(qv::db::TIBSQL* sql, std::initializer_list<std::string> lines);
void SetSQLReutilizable(qv::db::TIBQuery* query, std::initializer_list<std::string> lines);

// ":<prefix>0, :<prefix>1, ..." with count names (empty for 0), for
// "column IN (...)" and "column NOT IN (...)" conditions.
std::string ParameterList(const std::string& prefix, size_t count);
// Binds <prefix>0, <prefix>1... of the statement's current SQL text with
// the texts, in order.
void BindParameterList(qv::db::TIBCustomSQL& statement, const std::string& prefix,
                       const std::vector<std::string>& values);

}  // namespace qv::business
