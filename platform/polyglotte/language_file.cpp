/*
 * Reads a language file into maps of strings, menus and dialogs with expat. The parser calls
 * Reader's static handlers, which pass element events to OnStart and OnEnd; a stack of open
 * element names decides what may stand where. The first broken rule is kept in error_, and from
 * then on OnStart and OnEnd do nothing while expat runs on, so Run looks at error_ even after a
 * successful parse. The result is built in a separate object and handed over only when all of it
 * was accepted.
 */
#include "platform/polyglotte/language_file.h"

#include <expat.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace fb::polyglotte {

namespace {

// Counts the menu's own list too: a menu with three pop-ups one inside the other is allowed, a
// fourth inside them is refused.
constexpr int kMaxMenuDepth = 4;

class Reader {
 public:
  explicit Reader(LanguageFile& out) : out_(out) {}

  bool Run(std::string_view bytes, std::string* error) {
    // The encoding named here overrides whatever the file declares.
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
    if (!parser) return Fail(error, "out of memory");
    XML_SetUserData(parser.get(), this);
    XML_SetElementHandler(parser.get(), &Reader::Start, &Reader::End);
    XML_SetCharacterDataHandler(parser.get(), &Reader::Chars);
    // No document type: nothing outside the file is read and no entity is declared.
    XML_SetStartDoctypeDeclHandler(parser.get(), &Reader::Doctype);
    if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) != XML_STATUS_OK) {
      if (error_.empty())
        error_ = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                 std::to_string(XML_GetCurrentLineNumber(parser.get()));
      return Fail(error, error_);
    }
    if (!error_.empty()) return Fail(error, error_);
    if (!sawRoot_) return Fail(error, "no <language> element");
    return true;
  }

 private:
  static bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
  }
  static Reader& Self(void* data) { return *static_cast<Reader*>(data); }

  static void Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Self(data).Stop("a document type is not allowed");
  }
  void Stop(const std::string& why) {
    if (error_.empty()) error_ = why;
  }

  // Attributes as name -> value; only the names in allowed.
  bool Attributes(const XML_Char** attrs, std::initializer_list<const char*> allowed,
                  std::map<std::string, std::string>& out) {
    // expat passes names and values in turn, closed by a null name. An absent attribute is no
    // error here; a lookup such as a["title"] then gives an empty text.
    for (int i = 0; attrs[i]; i += 2) {
      bool known = false;
      for (const char* a : allowed) known = known || std::strcmp(a, attrs[i]) == 0;
      if (!known || !out.emplace(attrs[i], attrs[i + 1]).second) {
        Stop(std::string("unexpected attribute '") + attrs[i] + "'");
        return false;
      }
    }
    return true;
  }
  bool Id(const std::map<std::string, std::string>& attrs, int& id) {
    auto it = attrs.find("id");
    const std::string v = it == attrs.end() ? std::string() : it->second;
    // The whole text must be a number: 12a stops early, an empty or missing id has nothing to
    // parse, a value too big for int sets ec, and -5 parses but is not positive.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), id);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || id <= 0) {
      Stop("bad id '" + v + "'");
      return false;
    }
    return true;
  }

  static void Start(void* data, const XML_Char* name, const XML_Char** attrs) { Self(data).OnStart(name, attrs); }
  static void End(void* data, const XML_Char*) { Self(data).OnEnd(); }
  static void Chars(void* data, const XML_Char* s, int len) {
    Reader& r = Self(data);
    // expat may deliver one text in several pieces, so they are appended; text outside a string
    // element is dropped.
    if (r.inString_) r.text_.append(s, static_cast<std::size_t>(len));
  }

  void OnStart(std::string_view name, const XML_Char** attrs) {
    if (!error_.empty()) return;
    std::map<std::string, std::string> a;
    const std::string parent = stack_.empty() ? std::string() : stack_.back();
    stack_.emplace_back(name);
    if (parent.empty()) {
      // When Attributes fails it has already set its own message, and this Stop does not replace
      // it.
      if (name != "language" || !Attributes(attrs, {"name"}, a)) return Stop("the root must be <language>");
      sawRoot_ = true;
      out_.name = a["name"];
    } else if (parent == "language" && name == "string") {
      if (!Attributes(attrs, {"id"}, a) || !Id(a, stringId_)) return;
      if (out_.strings.count(stringId_)) return Stop("string " + std::to_string(stringId_) + " repeats");
      inString_ = true;
      text_.clear();
    } else if (parent == "language" && name == "menu") {
      int id = 0;
      if (!Attributes(attrs, {"id"}, a) || !Id(a, id)) return;
      if (out_.menus.count(id)) return Stop("menu " + std::to_string(id) + " repeats");
      // Points into a std::map, whose elements stay where they are when others are added.
      menuStack_.assign(1, &out_.menus[id]);
    } else if (parent == "language" && name == "dialog") {
      int id = 0;
      if (!Attributes(attrs, {"id", "title"}, a) || !Id(a, id)) return;
      if (out_.dialogs.count(id)) return Stop("dialog " + std::to_string(id) + " repeats");
      dialog_ = &out_.dialogs[id];
      dialog_->id = id;
      dialog_->title = a["title"];
    } else if (parent == "dialog" && name == "control") {
      DlgControl control;
      if (!Attributes(attrs, {"id", "text"}, a) || !Id(a, control.id)) return;
      for (const DlgControl& c : dialog_->controls)
        if (c.id == control.id) return Stop("control " + std::to_string(c.id) + " repeats");
      control.text = a["text"];
      dialog_->controls.push_back(std::move(control));
    } else if ((parent == "menu" || parent == "popup") && (name == "popup" || name == "item" || name == "separator")) {
      MenuItem item;
      if (name == "separator") {
        if (!Attributes(attrs, {}, a)) return;
      } else if (name == "item") {
        if (!Attributes(attrs, {"id", "text"}, a) || !Id(a, item.id)) return;
        // Item ids are unique over the whole file, not only within one menu.
        if (!menuIds_.insert(item.id).second) return Stop("menu item " + std::to_string(item.id) + " repeats");
        item.text = a["text"];
      } else {
        if (!Attributes(attrs, {"text"}, a)) return;
        if (static_cast<int>(menuStack_.size()) >= kMaxMenuDepth) return Stop("menus nested too deep");
        item.text = a["text"];
      }
      menuStack_.back()->push_back(std::move(item));
      // The pointer goes into an element of a vector. It stays good because items are added to the
      // inner list until the pop-up ends, and the outer vector grows again only after OnEnd has
      // dropped the pointer.
      if (name == "popup") menuStack_.push_back(&menuStack_.back()->back().items);
    } else {
      Stop("unexpected <" + std::string(name) + "> in <" + parent + ">");
    }
  }

  void OnEnd() {
    if (!error_.empty() || stack_.empty()) return;
    const std::string name = stack_.back();
    stack_.pop_back();
    if (name == "string") {
      // Stored on the closing tag, when all pieces of the text have arrived; an empty string
      // element gives an empty entry.
      out_.strings[stringId_] = text_;
      inString_ = false;
    } else if (name == "popup") {
      if (menuStack_.back()->empty()) return Stop("an empty pop-up menu");
      menuStack_.pop_back();
    }
  }

  LanguageFile& out_;
  std::vector<std::string> stack_;
  std::vector<std::vector<MenuItem>*> menuStack_;
  std::set<int> menuIds_;
  DlgTemplate* dialog_ = nullptr;
  std::string text_;
  std::string error_;
  int stringId_ = 0;
  bool inString_ = false;
  bool sawRoot_ = false;
};

}  // namespace

bool ParseLanguageFile(std::string_view bytes, LanguageFile& out, std::string* error) {
  // Cleared first, so after a failure out is empty rather than holding the previous language.
  out = LanguageFile{};
  if (bytes.size() > kMaxLanguageFileBytes) {
    if (error) *error = "the language file is too large";
    return false;
  }
  LanguageFile parsed;
  if (!Reader(parsed).Run(bytes, error)) return false;
  out = std::move(parsed);
  return true;
}

bool LoadLanguageFile(const std::string& path, LanguageFile& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  // Unlike a failed parse, a file that cannot be opened leaves out as it was.
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::string bytes;
  // One byte more than allowed: a larger file is cut to 1048577 bytes, which ParseLanguageFile
  // then refuses, without reading the rest.
  bytes.resize(kMaxLanguageFileBytes + 1);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return ParseLanguageFile(bytes, out, error);
}

}  // namespace fb::polyglotte
