// Text helpers of the shop stand-in: base64, SHA-1 digests, UTF-8 lengths,
// URL slugs, number forms and XML escaping.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::shop {

std::string Base64Encode(std::string_view bytes);
// Decodes standard base64 (padding optional, whitespace ignored); nullopt
// for any other character.
std::optional<std::string> Base64Decode(std::string_view text);

// Lower-case hexadecimal SHA-1 digest of the bytes.
std::string Sha1Hex(std::string_view bytes);

// Number of characters of a UTF-8 text (bytes that begin a character).
size_t Utf8Length(std::string_view text);

std::string ToLower(std::string_view text);

// The shop's URL form of a name: lower-case ASCII letters and digits with
// single dashes between words, accented Latin letters as their plain ones
// ("ERP Test Brand" -> "erp-test-brand", "Camiseta niño" -> "camiseta-nino").
std::string Slug(std::string_view name);

// A whole text read as a number in the invariant form ('.' decimals),
// surrounding blanks allowed.
std::optional<double> ParseNumber(std::string_view text);
std::optional<long long> ParseInteger(std::string_view text);

// A number written with a fixed count of decimals ("12.500000").
std::string FormatFixed(double value, int decimals);

// Text for an XML attribute value, and a CDATA section holding any text.
std::string XmlAttr(std::string_view text);
std::string CData(std::string_view text);

// Decodes %XX escapes (only valid ones) and '+' as a blank, as the shop
// reads its query strings.
std::string DecodeQueryPart(std::string_view text);

// Edit distance between two texts.
size_t EditDistance(std::string_view a, std::string_view b);

// Compares two texts in time independent of where they differ.
bool SecretEquals(std::string_view a, std::string_view b);

}  // namespace qv::shop
