// The engine's options: their records, the case-insensitive option table and
// the text-checked assignment that "setoption" and the benchmark go through.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

namespace brinewolf {

struct UciOption;
using OptionChangeHandler = void (*)(const UciOption&);

struct UciOption {
  std::string defaultText;
  std::string currentText;
  std::string kind;  // "string", "spin", "check" or "button"
  int32_t minimum = 0;
  int32_t maximum = 0;
  uint64_t insertionIndex = 0;
  OptionChangeHandler changeHandler = nullptr;
};

// Names compare letter by letter in lower case; a proper prefix is smaller.
bool lessCaseInsensitive(const std::string& a, const std::string& b);

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return lessCaseInsensitive(a, b);
  }
};

using OptionMap = std::map<std::string, UciOption, CaseInsensitiveLess>;

extern OptionMap globalOptions;

UciOption makeStringOption(const std::string& text, OptionChangeHandler handler = nullptr);
UciOption makeCheckOption(bool flag, OptionChangeHandler handler = nullptr);
UciOption makeButtonOption(OptionChangeHandler handler = nullptr);
UciOption makeSpinOption(int32_t defaultValue, int32_t minimum, int32_t maximum,
                         OptionChangeHandler handler = nullptr);

// Copies the option into the entry and stamps its place in the listing.
void insertOption(UciOption& entry, const UciOption& option);

// Fills globalOptions with the seventeen options in listing order. Called once.
void initOptions();

// A spin's leading number; for the other kinds 1 when the text is "true", else 0.
int32_t optionAsInt(const UciOption& option);
std::string optionAsText(const UciOption& option);

// Stores the text when it suits the option's kind (silently ignored otherwise)
// and then runs the change handler, also when the value did not change.
void assignOptionText(UciOption& option, const std::string& text);

// The option lines of the reply to "uci", each one starting with a line end.
std::ostream& printOptions(std::ostream& os, const OptionMap& options);

// Reads the leading decimal integer of a text (white space, optional sign,
// digits); false when there is none or it does not fit 32 bits.
bool parseLeadingInt(const std::string& text, int32_t& value);

}  // namespace brinewolf
