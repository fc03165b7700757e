#pragma once
// Twine tools save archive files whose story elements carry attributes
// without a value (`<tw-storydata ... options hidden>`), which XML does not
// allow. Before the export is parsed, every such attribute inside a start
// tag gets an empty value (`hidden=""`). Nothing else changes: text, comments,
// CDATA sections, processing instructions, declarations, end tags and
// attributes that have a value are copied byte for byte, and letter case is
// kept.

#include <string>
#include <string_view>

std::string twineArchiveAsXml(std::string_view source);
/// The same, appended to `out`.
void appendTwineArchiveAsXml(std::string_view source, std::string& out);
