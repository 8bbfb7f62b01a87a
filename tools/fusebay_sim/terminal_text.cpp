#include "tools/fusebay_sim/terminal_text.h"

#include <langinfo.h>

#include <clocale>
#include <streambuf>

#include "base/text.h"
#include "tools/fusebay_sim/sim_tool.h"

namespace fb::simtool {
namespace {

// Holds what is written until a flush (std::endl, the end of the run), then writes it to the
// terminal in its character set; a letter the set lacks becomes "?".
class TerminalBuffer final : public std::streambuf {
 public:
  TerminalBuffer(std::ostream& terminal, std::string charset) : terminal_(terminal), charset_(std::move(charset)) {}
  ~TerminalBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) held_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    held_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  // A letter the set lacks is written "?"; the rest as the set writes it.
  std::string InCharset(std::string_view text) const {
    std::string converted;
    if (Recode(text, "UTF-8", charset_, converted)) return converted;
    std::string out, one;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t n = 1;
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
      out += Recode(text.substr(i, n), "UTF-8", charset_, one) ? one : std::string("?");
      i += n;
    }
    return out;
  }

  int sync() override {
    if (held_.empty()) return 0;
    // A character cut by the flush waits for its other bytes.
    std::size_t whole = held_.size();
    for (std::size_t back = 1; back <= 3 && back <= held_.size(); ++back) {
      const auto c = static_cast<unsigned char>(held_[held_.size() - back]);
      if ((c & 0xC0) == 0x80) continue;
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (length > back) whole = held_.size() - back;
      break;
    }
    terminal_ << InCharset(std::string_view(held_.data(), whole));
    terminal_.flush();
    held_.erase(0, whole);
    return 0;
  }

 private:
  std::ostream& terminal_;
  std::string charset_;
  std::string held_;
};

}  // namespace

std::string TerminalCharset() {
  if (!std::setlocale(LC_CTYPE, "")) return {};
  const std::string charset = ::nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");
  if (charset == "UTF-8" || charset == "utf8" || charset == "ANSI_X3.4-1968" || charset.empty()) return {};
  return charset;
}

int RunSimToolIn(const std::string& charset, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (charset.empty()) return RunSimTool(args, out, err);
  std::vector<std::string> utf8(args.size());
  for (std::size_t i = 0; i < args.size(); ++i)
    if (!Recode(args[i], charset, "UTF-8", utf8[i])) utf8[i] = args[i];  // bytes the set does not read stay as given
  TerminalBuffer outBuffer(out, charset), errBuffer(err, charset);
  std::ostream terminalOut(&outBuffer), terminalErr(&errBuffer);
  const int status = RunSimTool(utf8, terminalOut, terminalErr);
  terminalOut.flush();
  terminalErr.flush();
  return status;
}

}  // namespace fb::simtool
