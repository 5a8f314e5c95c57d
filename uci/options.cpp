/*
 * Keeps the engine's options in one table whose names ignore letter case. initOptions fills it
 * from the make functions, and insertOption numbers each entry so that printOptions can list them
 * in that order. Values are held as text: assignOptionText checks new text against the option's
 * kind, stores it and runs the handler, and optionAsInt converts it back at each read.
 * parseLeadingInt serves both the check and the conversion, so the two agree on what a number is.
 */
#include "uci/options.h"

#include <cctype>
#include <cstddef>
#include <ostream>

#include "search/statistics.h"
#include "search/thread.h"
#include "search/transposition.h"
#include "tablebases/tablebases.h"
#include "uci/log.h"

namespace brinewolf {

OptionMap globalOptions;

namespace {
// Never reset, so the table's indices run from 0 without gaps only while each name is inserted
// once; printOptions relies on that.
uint64_t optionInsertionCounter = 0;

#if defined(BRINEWOLF_MAGIC64)
constexpr int32_t MaxHashMegabytes = 1048576;
#else
constexpr int32_t MaxHashMegabytes = 2048;
#endif

void insertNamed(const char* name, const UciOption& option) {
  insertOption(globalOptions[name], option);
}
}  // namespace

// The map treats two names as equal when neither is less, so "hash" finds "Hash".
bool lessCaseInsensitive(const std::string& a, const std::string& b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

UciOption makeStringOption(const std::string& text, OptionChangeHandler handler) {
  UciOption o;
  o.defaultText = o.currentText = text;
  o.kind = "string";
  o.changeHandler = handler;
  return o;
}

UciOption makeCheckOption(bool flag, OptionChangeHandler handler) {
  UciOption o;
  o.defaultText = o.currentText = flag ? "true" : "false";
  o.kind = "check";
  o.changeHandler = handler;
  return o;
}

UciOption makeButtonOption(OptionChangeHandler handler) {
  UciOption o;
  o.kind = "button";
  o.changeHandler = handler;
  return o;
}

UciOption makeSpinOption(int32_t defaultValue, int32_t minimum, int32_t maximum,
                         OptionChangeHandler handler) {
  UciOption o;
  o.defaultText = o.currentText = std::to_string(defaultValue);
  o.kind = "spin";
  o.minimum = minimum;
  o.maximum = maximum;
  o.changeHandler = handler;
  return o;
}

// Leaves the handler uncalled: filling in a default triggers no action.
void insertOption(UciOption& entry, const UciOption& option) {
  entry.defaultText = option.defaultText;
  entry.currentText = option.currentText;
  entry.kind = option.kind;
  entry.minimum = option.minimum;
  entry.maximum = option.maximum;
  entry.changeHandler = option.changeHandler;
  entry.insertionIndex = optionInsertionCounter++;
}

void initOptions() {
  insertNamed("Debug Log File", makeStringOption("", handleLogFileChange));
  insertNamed("Contempt", makeSpinOption(0, -100, 100));
  insertNamed("Threads", makeSpinOption(1, 1, 128, handleThreadsChange));
  insertNamed("Hash", makeSpinOption(16, 1, MaxHashMegabytes, handleHashChange));
  insertNamed("Clear Hash", makeButtonOption(handleClearHash));
  insertNamed("Ponder", makeCheckOption(false));
  insertNamed("MultiPV", makeSpinOption(1, 1, 500));
  insertNamed("Skill Level", makeSpinOption(20, 0, 20));
  insertNamed("Move Overhead", makeSpinOption(30, 0, 5000));
  insertNamed("Minimum Thinking Time", makeSpinOption(20, 0, 5000));
  insertNamed("Slow Mover", makeSpinOption(89, 10, 1000));
  insertNamed("nodestime", makeSpinOption(0, 0, 10000));
  insertNamed("UCI_Chess960", makeCheckOption(false));
  insertNamed("SyzygyPath", makeStringOption("<empty>", handleTablebasePathChange));
  insertNamed("SyzygyProbeDepth", makeSpinOption(1, 1, 100));
  insertNamed("Syzygy50MoveRule", makeCheckOption(true));
  insertNamed("SyzygyProbeLimit", makeSpinOption(6, 0, 6));
}

// Leaves value untouched on failure and ignores whatever follows the digits: " -12x" gives -12,
// while "x12" fails.
bool parseLeadingInt(const std::string& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  // A negative number may reach one more in magnitude than a positive one.
  const int64_t limit = negative ? -int64_t{INT32_MIN} : int64_t{INT32_MAX};
  int64_t magnitude = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Checking after each digit keeps the 64-bit magnitude from overflowing: it is at most 2^31
    // before the next multiplication.
    if (magnitude > limit) return false;
  }
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

int32_t optionAsInt(const UciOption& option) {
  if (option.kind == "spin") {
    // Stays 0 if the text holds no readable number.
    int32_t value = 0;
    parseLeadingInt(option.currentText, value);
    return value;
  }
  return option.currentText == "true" ? 1 : 0;
}

std::string optionAsText(const UciOption& option) { return option.currentText; }

void assignOptionText(UciOption& option, const std::string& text) {
  const bool button = option.kind == "button";
  if (!button && text.empty()) return;
  if (option.kind == "check" && text != "true" && text != "false") return;
  // Both bounds are allowed: "Hash" accepts 1 but not 0. A refused text leaves the old value in
  // place and does not run the handler.
  if (option.kind == "spin") {
    int32_t value;
    if (!parseLeadingInt(text, value) || value < option.minimum || value > option.maximum)
      return;
  }
  // Stored before the handler runs, because a handler reads the new value from the option, as
  // handleLogFileChange does. A button has no value to keep.
  if (!button) option.currentText = text;
  if (option.changeHandler) option.changeHandler(option);
}

std::ostream& printOptions(std::ostream& os, const OptionMap& options) {
  // The map is sorted by name, so each round searches it for the option with the next index.
  for (uint64_t i = 0; i < options.size(); ++i)
    for (const auto& [name, option] : options)
      if (option.insertionIndex == i) {
        os << "\noption name " << name << " type " << option.kind;
        if (option.kind != "button") os << " default " << option.defaultText;
        if (option.kind == "spin") os << " min " << option.minimum << " max " << option.maximum;
        break;
      }
  return os;
}

}  // namespace brinewolf
