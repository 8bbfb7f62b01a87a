#pragma once
// How an offline run says what it found: in the language the project was made in, as the window
// says it where the window has the words (its messages, its zone names), and in the run's own
// sentences beside them. What the simulation says of itself (a step it does not model) stays in
// English: it is no word of the programmer's.

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "libs/offline_image/image_format.h"

namespace fb::sim {

enum class RunPhrase {
  Where,  // section, step
  ZoneEntry,
  ByteOffset,
  Fuse,
  FrameWord,
  CommandWord,
  NoAnswer,
  NoAlgorithm,
  AlgorithmNotTaken,
  ParametersNotTaken,
  PowerPinsTooLong,
  PowerPinsNotTaken,
  NoOperation,  // frame or command, opcode
  NoReply,      // frame or command, opcode
  ShortFrame,
  TransferNotEnded,
  DataNotTaken,
  DataStopped,
  ReplyTooShort,
  GaveFewer,
  GaveFewerBlank,
  NoSuchEntry,
  PastEntry,
  kCount
};

class RunWording {
 public:
  explicit RunWording(bool chinese);
  // The builder words a project's menu in the language of the window that made it: Chinese texts
  // there make a Chinese project.
  static bool MadeInChinese(const offline::OfflineImage& image);

  std::string Msg(MsgId id) const { return texts_.Msg(id); }
  std::string ZoneName(std::string_view catalogueName) const { return texts_.ZoneName(catalogueName); }
  std::string Say(RunPhrase phrase, std::initializer_list<std::string_view> args = {}) const;

 private:
  bool chinese_;
  const LanguageTexts& texts_;
};

}  // namespace fb::sim
