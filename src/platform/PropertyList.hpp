#pragma once
// XML property lists: the file form of the settings store and of the
// message archive files.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <plist version="1.0"><dict><key>MusicVolume</key><real>0.15</real></dict></plist>
//
// Elements: string, integer, real, true, false, date, array, dict (with
// key elements before their values). Reals are written as the shortest text
// that reads back as the same number; dates as UTC ISO 8601 text, with the
// fraction of a second when there is one. Anything else (binary data,
// unknown elements, malformed numbers or dates, a dict key without a value)
// makes the whole text unreadable.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PlistValue.hpp"

namespace platform {

/// Reads a property list from XML text. On failure gives nothing and, when
/// `error` is given, a one-line reason.
std::optional<PlistValue> parsePropertyList(std::string_view xml, std::string* error = nullptr);
/// Reads a property-list file.
std::optional<PlistValue> readPropertyListFile(const std::filesystem::path& path, std::string* error = nullptr);

/// The XML text of a value.
std::string propertyListXml(const PlistValue& value);

/// The XML of one element of a top-level array, as propertyListXml writes
/// it inside that array; and the whole text of a top-level array from its
/// elements' XML joined in order. For a caller that keeps a long array and
/// rewrites its file often, so only new elements need writing:
///   propertyListArrayXml(elementXml(a) + elementXml(b))
///     == propertyListXml(PlistArray{a, b})
std::string propertyListArrayElementXml(const PlistValue& element);
std::string propertyListArrayXml(std::string_view elementsXml);
/// What stands before and after the elements in the text of a top-level
/// array that has elements: appending elements to such a file means writing
/// them and the closing over the old closing.
std::string_view propertyListArrayOpening();
std::string_view propertyListArrayClosing();

/// Writes the value to `path` so that the file either keeps its old content
/// or holds the whole new one: the text goes to "<path>.tmp", is flushed to
/// disk, and is then renamed over `path`. Creates missing parent folders.
/// Returns false (with a reason in `error`) when any step fails; the old file
/// is then untouched.
bool writePropertyListFile(const std::filesystem::path& path, const PlistValue& value, std::string* error = nullptr);

/// Writes bytes to a file by the same safe steps as writePropertyListFile.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace platform
