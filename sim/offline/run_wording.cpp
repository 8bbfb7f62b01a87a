/*
 * Supplies the sentences a run reports, in Chinese or English. MadeInChinese picks the language
 * from the project's menu, the constructor fixes it for the object's lifetime, and Say looks up a
 * phrase's pair and fills in its arguments.
 */
#include "sim/offline/run_wording.h"

#include <algorithm>
#include <iterator>

namespace fb::sim {

namespace {

struct Pair {
  const char* zh;
  const char* en;
};

// Rows are indexed by RunPhrase value, so they must stand in the enum's order. Placeholders are
// numbered because the languages order them differently: the last row names %3 first in Chinese
// and third in English.
constexpr Pair kPhrases[] = {
    {"第 %1 项操作第 %2 步: ", "section %1, step %2: "},
    {"第 %1 个数据区", "zone entry %1"},
    {"字节 %1", "byte %1"},
    {"熔丝 %1", "fuse %1"},
    {"帧", "frame"},
    {"命令", "command"},
    {"编程器没有应答", "the programmer does not answer"},
    {"工程中没有芯片算法", "the project carries no algorithm"},
    {"编程器没有接受工程的芯片算法", "the programmer did not take the project's algorithm"},
    {"编程器没有接受工程的参数块", "the programmer did not take the project's parameter block"},
    {"工程的电源/引脚设置过长, 一条命令放不下", "the project's power/pin block does not fit a command"},
    {"编程器没有接受工程的电源/引脚设置", "the programmer did not take the project's power/pin block"},
    {"工程的这一步发送%1 %2, 而芯片的算法没有这一操作: 工程与芯片不符",
     "the project's step sends %1 %2, an operation the chip's algorithm does not have: the project does not "
     "fit its chip"},
    {"%1 %2 没有回答", "no reply to %1 %2"},
    {"回答过短, 不是完整的帧", "a reply too short to be a frame"},
    {"命令 %1 的传输没有结束", "the transfer of command %1 did not end"},
    {"编程器没有接受命令 %1 的数据", "the programmer did not take the data of command %1"},
    {"芯片中途停止送出命令 %1 的数据", "the chip stopped giving the data of command %1"},
    {"回答过短, 无法检查", "the reply is too short for its check"},
    {"芯片只给出 %1 字节, 应比较 %2 字节", "the chip gave %1 bytes where %2 were to be compared"},
    {"芯片只给出 %1 字节, 应查空 %2 字节", "the chip gave %1 bytes where %2 were to be blank"},
    {"该步骤用到第 %1 个数据区, 工程中没有这个数据区", "the step names zone entry %1, which the project does not have"},
    {"该步骤用到%3的字节 %1 到 %2, 而该区只有 %4 字节", "the step takes bytes %1 to %2 of %3, which holds %4"},
};
// Catches a missing or surplus row, but not two rows swapped.
static_assert(std::size(kPhrases) == static_cast<std::size_t>(RunPhrase::kCount), "one pair per phrase");

}  // namespace

RunWording::RunWording(bool chinese) : chinese_(chinese), texts_(InstalledLanguageTexts(!chinese)) {}

// One byte of 0x80 or above in any entry's name is enough; plain ASCII names, or no menu, give
// English.
bool RunWording::MadeInChinese(const offline::OfflineImage& image) {
  if (!image.menu) return false;
  return std::any_of(image.menu->begin(), image.menu->end(), [](const offline::MenuEntry& entry) {
    return std::any_of(entry.name.begin(), entry.name.end(), [](std::uint8_t b) { return b >= 0x80; });
  });
}

// Where with "2" and "3" gives "section 2, step 3: " in English, ready for the cause to be
// appended. The phrase must be a real one, since kCount would index past the table.
std::string RunWording::Say(RunPhrase phrase, std::initializer_list<std::string_view> args) const {
  const Pair& pair = kPhrases[static_cast<std::size_t>(phrase)];
  return FillIn(chinese_ ? pair.zh : pair.en, args);
}

}  // namespace fb::sim
