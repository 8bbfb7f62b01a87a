/*
 * Serves texts, menus and dialog templates by id, either from tables compiled in here or from a
 * loaded language file. SetResourceMan chooses the source, and the lookups consult the one shared
 * State on each call. The state has no lock, so a switch must not run at the same time as a lookup
 * on another thread. Strings and menus come from the chosen source alone, while dialogs fall back
 * to the built-in ones. A separate flag, untouched by that choice, picks between pairs of Chinese
 * and English texts.
 */
#include "platform/polyglotte/polyglotte.h"

#include <cstring>
#include <map>

#include "libs/handover/vaultdesk_handover.h"
#include "platform/polyglotte/language_file.h"

namespace fb::polyglotte {

namespace {

const std::map<int, std::string>& BuiltInStrings() {
  // Built once, on the first call, and kept until the program ends, so the reference handed out
  // stays valid.
  static const std::map<int, std::string> table = [] {
    std::map<int, std::string> t{
    // Tool-bar captions and tips.
    {156, "后退"}, {32680, "前进"}, {32788, "向上"}, {32782, "搜索"}, {32786, "文件夹"}, {158, "查看"},
    // Status-bar lock panes.
    {59137, "大写"}, {59138, "数字"}, {59139, "滚动"},
    // It names the running window by its title, which is the same in every language.
    {61449, std::string("已有一个'") + handover::kVaultdeskWindowTitle + "'正在运行,但无法激活!"},
    {61450, "确实要删除\\\""},
    {61451, "\\\"吗?"},
    {61446, "Progresss"},
    {61447, "密码错误!"},
    {61452, "未发现可用的磁盘!"},
    {61453, "格式化失败!"},
    {61454, "剩余空间不足!"},
    {61456, "加载动态链接库失败!"},
    {61460, "未发现FLASH"},
    {61461, "未发现CF 卡"},
    {61463, "校验码错误!"},
    {61467, "复制文件失败!"},
    {61469, "正在复制CF卡文件..."},
    {61470, "正在复制FLASH文件..."},
    {61471, "复制文件成功!"},
    {61473, "剪切成功!"},
    {61474, "正在解析CF 卡文件..."},
    {61475, "正在下载文件..."},
    {61476, "下载文件失败!"},
    {61477, "正在解析FLASH文件..."},
    {61478, "正在下载FLASH文件..."},
    {61480, "加载视图失败!"},
    {61481, "下载文件成功!"},
    {61484, "正在删除文件..."},
    {61487, "工程文件异常!"},
    {61488, "正在格式化CF 卡..."},
    {61489, "正在格式化FLASH..."},
    {61490, "格式化成功!"},
    {61492, "正在更新CF卡文件视图..."},
    {61493, "正在更新FLASH文件视图..."},
    {61494, "工程文件格式不符!"},
    {61495, "更新完毕!"},
    {61496, "正在检查CF卡..."},
    {61498, "正在解析CF 卡文件系统..."},
    {61499, "发现CF卡"},
    {61500, "正在检查FLASH..."},
    {61502, "正在解析FLASH卡文件系统..."},
    {61503, "发现FLASH"},
    {61505, "文件数已达到最大数,无法添加新文件!"},
    {61506, "解密文件失败!"},
    {61509, "导出文件成功!"},
    {61510, "正在准备下载文件..."},
    {61511, "工程文件格式错误!"},
    {61514, "解析文件失败!"},
    {61516, "产量控制、加密文件不允许重命名!"},
    {61519, "读取EEPROM异常!"},
    {61520, "读取CF 卡失败!"},
    {61524, "导入文件成功!"},
    {61525, "导入文件失败!"},
    {61526, "检索文件失败!"},
    {61528, "删除文件成功!"},
    {61529, "删除文件失败!"},
    {61530, "受密码保护,请输入密码!"},
    {61532, "脱机工程文件管理"},
    {61533, "当前连接编程器:"},
    {61534, "当前编程器无存储介质"},
    {61535, "FLASH容量:"},
    {61536, "已用容量:"},
    {61537, "可用容量:"},
    {61538, "CF 卡容量:"},
    {61539, "选择文件"},
    {61540, "总文件大小:"},
    {61541, "工程名:"},
    {61542, "芯片型号:"},
    {61543, "生产厂商:"},
    {61544, "修改日期:"},
    {61545, "文件大小:"},
    {61546, "文件备注:"},
    {61547, "文件系统"},
    {61555, "工具栏"},
    {61556, "打开"},
    {61557, "编程器正被 Fusebay 使用!"},
    {61558, "编程器正被其他程序使用!"},
    {kBoxTitle, "Vaultdesk - 脱机工程"},
    // Texts shown with both languages, kept here like the numbered ones.
    {61560, "为量产文件, 是否继续?"},
    {61561, "删除文件失败！"},
    {61562, "找不到磁盘！"},
    {61563, "整理文件失败！"},
    {61564, "整理文件成功。"},
    {61565, "打开文件失败!"},
    {61566, "写文件失败!"},
    {61567, "产量控制文件不允许导出!"},
    {61568, "导出文件失败!"},
    {61569, "相同文件名已存在."},
    {61570, "格式化CF 卡? 卡上的所有工程都将丢失。"},
    {61571, "格式化FLASH? 其中的所有工程都将丢失。"},
    {61572, "CF 卡上没有工程文件系统。现在格式化吗? 卡上的所有内容都将丢失。"},
    {61573, "FLASH中没有工程文件系统。现在格式化吗? 其中的所有内容都将丢失。"},
    {61574, "联机编程器的一个单元下载失败: 每个单元的存储介质都已重新格式化。"},
    {61575, "文件太大, 超出CF 卡的引脚文件区:"},
    {61576, "CF 卡上没有工程文件系统, 请先格式化。"},
    {61577, "FLASH中没有工程文件系统, 请先格式化。"},
    {61578, "模拟编程器的状态文件夹 %1 不能使用: 它必须是您自己的文件夹, 其他用户不能写入。"},
    {61579, "模拟编程器状态文件夹中的锁文件 %1 不能使用: 它必须是您自己的普通文件, 不能是链接。"},
    {61580, "模拟编程器的状态文件 %1 不能使用, 状态文件夹保持原样: 要让这台编程器重新开始, 请删除 %2。"},
    {61581, "编程器已断开(被拔出或断电), 命令没有完成。请重新连接编程器, 然后按 F5 刷新。"},
    {61582, "内存不足, 无法读入模拟编程器的状态文件 %1 所含的内容, 状态文件夹保持原样: 请关闭其他程序后再试; 要让这台编程器重新开始, 请删除 %2。"},
    {61590, "一台编程器已断开(被拔出或断电), 已不在列表中。请重新连接编程器, 然后按 F5 刷新。"},
    {61591, "保存工程时编程器断开: 工程可能已经保存。请重新连接编程器, 按 F5 刷新后查看其中的工程。"},
    {61593, "文件已损坏(校验和不符), 没有存入任何内容。"},
    {61594, "工程已损坏(校验和不符), 不能读出。"},
    {61595, "已损坏: 校验和不符"},
    {61598, "已损坏(校验和不符), 无法核对它的密码。仍要删除它吗?"},
    {61630, "模拟编程器的状态文件夹 %1 无法创建: 它所在的文件夹不能写入, 或路径中有同名文件。请用 --sim-state 选择另一个文件夹。"},
    {61631, "工程没有存入以下编程器: 它们的CF 卡上没有工程文件系统(请先格式化):"},
    {61632, "工程没有存入以下编程器: 它们的FLASH中没有工程文件系统(请先格式化):"},
    {61633, "交来的脱机工程没有存入编程器: 请在编程器空闲后重新制作。"},
    {61612, "工程名含有编程器不能显示的字符(GBK 以外的字符), 编程器不能存放这个工程。请换一个名称。"},
    // Context-menu entries.
    {32772, "删除"}, {32773, "格式化"}, {32774, "碎片整理"}, {32777, "刷新"},
    };
    return t;
  }();
  return table;
}

// A separator is an entry with id 0, empty text and no items; a pop-up also has id 0 and is told
// apart by its text and items.
std::vector<MenuItem> BuiltInMainMenu() {
  return {
      {0, "文件(&F)", {{32775, "导入(&I)", {}}, {32776, "导出(&O)", {}}, {0, "", {}}, {57665, "退出(&X)", {}}}},
      {0, "编辑(&E)", {{32772, "删除(&C)\tDel", {}}}},
      {0, "操作(&C)", {{32773, "格式化(&A)...", {}}, {32774, "碎片整理(&C)...", {}}}},
      {0, "Language", {{32821, "中文", {}}, {32822, "English", {}}}},
      {0, "帮助(&H)", {{57664, "关于 Vaultdesk(&A)...", {}}}},
  };
}

const std::map<int, DlgTemplate>& BuiltInDialogs() {
  static const std::map<int, DlgTemplate> table{
      {kPasswordDialog,
       {kPasswordDialog, "Tip",
        {{1002, "此文件受加密保护，请输入密码"}, {1000, "Password:"}, {1, "OK"}, {2, "Cancel"}}}},
      {kAboutDialog,
       {kAboutDialog, " Vaultdesk",
        {{1010, "Vaultdesk 1.2"}, {1011, "脱机工程文件管理"}, {1, "OK"}}}},
  };
  return table;
}

struct State {
  // The built-in texts are in use until SetResourceMan loads a file; the file member matters only
  // while this is false.
  bool builtIn = true;
  LanguageFile file;  // when not built in
  bool pairEnglish = false;
};

State& Current() {
  static State state;
  return state;
}

// Bytes of text that fit in limit without splitting a UTF-8 sequence.
std::size_t CutUtf8(std::string_view text, std::size_t limit) {
  // When the text is longer than limit, text[n] is the first byte to be cut off. While it is a
  // continuation byte (10xxxxxx) the cut moves back: 密码 is two 3-byte characters, so with limit 4
  // the cut moves from 4 to 3 and keeps the first one whole.
  if (text.size() <= limit) return text.size();
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

int SetResourceMan(int /*source*/, const std::string& file) {
  State& state = Current();
  if (file.empty()) {
    state.builtIn = true;
    state.file = {};
    return 1;
  }
  // Loaded into a local first: if the file is refused, the language in use stays, and the caller
  // gets 0 without the reason.
  LanguageFile loaded;
  if (!LoadLanguageFile(file, loaded)) return 0;
  state.builtIn = false;
  state.file = std::move(loaded);
  return 1;
}

namespace {
// A reference into a loaded file holds only until the next SetResourceMan. An id the file lacks is
// not looked up in the built-in table.
const std::map<int, std::string>& Strings() {
  const State& state = Current();
  return state.builtIn ? BuiltInStrings() : state.file.strings;
}
}  // namespace

std::string ResString(int /*source*/, int id) {
  const auto& table = Strings();
  auto it = table.find(id);
  return it == table.end() ? std::string() : it->second;
}

// Returns 0 and leaves buffer alone for an unknown id, which ResString cannot tell from an empty
// text. A text that is too long is cut and still returns 1.
int LoadResString(int source, char* buffer, int size, int id) {
  if (!buffer || size <= 0) return 0;
  const auto& table = Strings();
  if (table.find(id) == table.end()) return 0;
  std::string text = ResString(source, id);
  // One byte is kept for the closing zero: size 5 leaves 4, which holds one 3-byte character; size
  // 1 gives an empty text.
  std::size_t n = CutUtf8(text, static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return 1;
}

// On success menu becomes a copy, so changing it does not touch the stored one; on 0 it is left as
// it was.
int LoadResMenu(int /*source*/, std::vector<MenuItem>& menu, int id) {
  const State& state = Current();
  if (state.builtIn) {
    if (id != kMainMenu) return 0;
    menu = BuiltInMainMenu();
    return 1;
  }
  auto it = state.file.menus.find(id);
  if (it == state.file.menus.end()) return 0;
  menu = it->second;
  return 1;
}

std::string DlgTemplate::Text(int control) const {
  for (const DlgControl& c : controls)
    if (c.id == control) return c.text;
  return {};
}

int LoadDlgTemplate(int /*source*/, DlgTemplate& dialog, int id) {
  const State& state = Current();
  if (!state.builtIn) {
    if (auto it = state.file.dialogs.find(id); it != state.file.dialogs.end()) {
      dialog = it->second;
      return 1;
    }
  }
  // Reached with the built-in texts in use, and also when the file has no such dialog.
  auto it = BuiltInDialogs().find(id);
  if (it == BuiltInDialogs().end()) return 0;
  dialog = it->second;
  return 1;
}

std::vector<int> BuiltInStringIds() {
  std::vector<int> ids;
  // The map is ordered, so the ids come out ascending, and they are the built-in ones even while a
  // file is in use.
  for (const auto& [id, text] : BuiltInStrings()) ids.push_back(id);
  return ids;
}

void SetPairEnglish(bool english) { Current().pairEnglish = english; }
bool PairEnglish() { return Current().pairEnglish; }
// Returns one of the two pointers without copying, so the text lives only as long as the caller's
// own.
const char* PickText(const char* zh, const char* en) { return Current().pairEnglish ? en : zh; }

}  // namespace fb::polyglotte
