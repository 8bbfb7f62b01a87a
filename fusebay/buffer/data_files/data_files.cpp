/*
 * Binds the buffer, checksum prompt, read size and progress callback held by CDataFiles to the
 * free loader functions. Each reader except the OTP one packs its addresses and load style into a
 * window and passes it on, and the loader's result is returned unchanged. The settings are handed
 * over at each call, so they have to be set before the load they are meant for. Two helpers stand
 * beside the readers, one for the checksum question and one for decoding hex digit pairs.
 */
#include "fusebay/buffer/data_files/data_files.h"

#include "fusebay/buffer/data_files/loaders.h"
#include "base/messages.h"
#include "fusebay/common/user_prompt.h"

namespace fb {

using datafile::LoadWindow;
using datafile::TextFormat;

bool AskChecksumContinue(IUserPrompt& prompt) {
  // Any answer other than Yes gives false, which fails the load.
  return prompt.Ask(Txt(T_ChecksumCaption), Txt(T_ChecksumQuestion), PromptButtons::YesNo, PromptIcon::Information) ==
         PromptAnswer::Yes;
}

int ConvertCharToHex(char high, char low) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  const int h = digit(high), l = digit(low);
  // One bad digit spoils the pair, and -1 cannot be mistaken for a value: '7' and 'f' give 7 * 16
  // + 15 = 127, '7' and 'g' give -1.
  return h < 0 || l < 0 ? -1 : h * 16 + l;
}

bool CDataFiles::LoadFromHexFile(int nZ, const std::filesystem::path& file, std::uint32_t fileBgnAdr,
                                 std::uint32_t len, std::uint32_t buffBgnAdr, en_LoadStyle loadStyle,
                                 bool lpc900Config) {
  // The only text reader that forwards lpc900Config; the others pass false.
  return datafile::LoadTextFile(buffer_, nZ, TextFormat::IntelHex, file,
                                LoadWindow{fileBgnAdr, len, buffBgnAdr, loadStyle}, lpc900Config,
                                prompt_, chunk_, progress_);
}

bool CDataFiles::LoadFromSRecordFile(int nZ, const std::filesystem::path& file,
                                     std::uint32_t fileBgnAdr, std::uint32_t len,
                                     std::uint32_t buffBgnAdr, en_LoadStyle loadStyle) {
  return datafile::LoadTextFile(buffer_, nZ, TextFormat::SRecord, file,
                                LoadWindow{fileBgnAdr, len, buffBgnAdr, loadStyle}, false, prompt_,
                                chunk_, progress_);
}

bool CDataFiles::LoadFromTekFile(int nZ, const std::filesystem::path& file, std::uint32_t fileBgnAdr,
                                 std::uint32_t len, std::uint32_t buffBgnAdr, en_LoadStyle loadStyle) {
  return datafile::LoadTextFile(buffer_, nZ, TextFormat::Tektronix, file,
                                LoadWindow{fileBgnAdr, len, buffBgnAdr, loadStyle}, false, prompt_,
                                chunk_, progress_);
}

bool CDataFiles::LoadFromTekExFile(int nZ, const std::filesystem::path& file,
                                   std::uint32_t fileBgnAdr, std::uint32_t len,
                                   std::uint32_t buffBgnAdr, en_LoadStyle loadStyle) {
  return datafile::LoadTextFile(buffer_, nZ, TextFormat::TekExtended, file,
                                LoadWindow{fileBgnAdr, len, buffBgnAdr, loadStyle}, false, prompt_,
                                chunk_, progress_);
}

bool CDataFiles::LoadFromBinFile(int nZ, const std::filesystem::path& file, std::uint32_t fileOffset,
                                 std::uint32_t len, std::uint32_t buffBgnAdr, en_LoadStyle loadStyle) {
  return datafile::LoadBinaryFile(buffer_, nZ, file, LoadWindow{fileOffset, len, buffBgnAdr, loadStyle},
                                  chunk_, progress_);
}

bool CDataFiles::LoadFromOTPFile(int nZ, const std::filesystem::path& file) {
  // Takes no window and no progress callback: the records carry their own lengths, and one walk
  // checks them all before a second walk stores the data.
  return datafile::LoadOtpFile(buffer_, nZ, file, chunk_);
}

}  // namespace fb
