#pragma once
// The chip notes of the note library: the built-in notes chosen by a catalogue key, and the note
// files ("*.mes" in the program's Data folder) searched by maker and chip name. Note files are
// code-page (GBK) text; makers, names and note texts stay GBK bytes here.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fb::partsheet {

// What a built-in note shows: one of the two picture forms, or a message box.
enum class NoteKind { SocketPicture, AdapterPicture, Box };

struct BuiltInNote {
  NoteKind kind = NoteKind::Box;
  std::string text;   // UTF-8
  std::string title;  // UTF-8
};

// Exact keys first, then the prefix keys in their order; case-sensitive. nullopt: no note.
std::optional<BuiltInNote> FindBuiltInNote(std::string_view key);

inline constexpr std::size_t kMaxNamesPerRecord = 512;
inline constexpr std::size_t kMaxNameLength = 511;
// Larger note files are not read.
inline constexpr std::uintmax_t kMaxNoteFileBytes = 8u << 20;

// The note of the first record of one note file's text whose maker equals maker and one of whose
// names equals chipName (both exact). A zero byte ends the text.
std::optional<std::string> FindNoteInText(std::string_view text, std::string_view maker, std::string_view chipName);

// The first matching note of every note file in folder, in file-name order. Files that cannot be
// read, are too large or are not regular files are skipped.
std::vector<std::string> FindNotes(const std::filesystem::path& folder, std::string_view maker,
                                   std::string_view chipName);

}  // namespace fb::partsheet
