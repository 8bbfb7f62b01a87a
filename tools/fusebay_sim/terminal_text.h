#pragma once
// The tool speaks UTF-8 inside; a terminal of another character set (a GB18030 or GBK locale)
// gets its arguments read and its output written in that set.

#include <ostream>
#include <string>
#include <vector>

namespace fb::simtool {

// The character set of the locale the tool was started in, when text must be converted for it;
// "" for UTF-8 and for the C locale (whose ASCII-only set would lose every other letter).
std::string TerminalCharset();

// RunSimTool for a terminal of charset ("" : UTF-8): the arguments are read in it, and what goes
// to out and err is written in it.
int RunSimToolIn(const std::string& charset, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace fb::simtool
