#pragma once
// The named character references of HTML ("amp" for "&amp;"), generated
// into BKFHTMLEntityTable.cpp by tools/generate_html_entities.py.

#include <cstddef>
#include <optional>
#include <string_view>

/// The UTF-8 text of the named reference (the name without "&" and ";"),
/// or nothing when HTML has no reference of that name. Case-sensitive.
std::optional<std::string_view> htmlNamedCharacterReference(std::string_view name);
std::size_t htmlNamedCharacterReferenceCount();
