#include "config_check.h"

#include "config/config_doubts.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "text/text_helpers.h"

namespace queldran::tool {

namespace {

constexpr size_t kLineLimit = 128;
constexpr size_t kKeyLimit = 20;
constexpr size_t kValueLimit = 40;
constexpr char kCtrlZ = 26;

// The text helpers take Texts of up to 255 characters; a line here holds
// at most 128.
std::string Upper(std::string_view s) { return UpperCaseText(s).Str(); }
std::string Trimmed(std::string_view s) { return TrimChar('B', ' ', s).Str(); }

std::string Quoted(std::string_view cp437) {
  std::string quoted = "\"";
  quoted += Cp437ToUtf8(cp437);
  return quoted + "\"";
}

// The lines as queldran reads them: CR, CR LF and (on this host) a lone LF
// end a line, a Ctrl-Z ends the file, and only the first 128 characters
// of a line count.
std::vector<std::string> ConfigLines(std::string_view text) {
  text = text.substr(0, text.find(kCtrlZ));
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(i, std::min(end - i, kLineLimit)));
    i = end;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

void CheckLine(const std::string& line,
               const std::function<bool(char)>& driveUnmapped,
               std::vector<std::string>* warnings) {
  size_t equal = line.find('=');
  size_t semicolon = line.find(';');
  if (line.empty() || semicolon == 0 || equal == std::string::npos) return;
  std::string cut = line.substr(0, semicolon);
  if (equal >= cut.size()) return;  // the "=" is in the comment: no value
  std::string key = Upper(cut.substr(0, equal)).substr(0, kKeyLimit);
  std::string fullValue = Upper(cut.substr(equal + 1));
  std::string value = fullValue.substr(0, std::min(fullValue.size(), kValueLimit));

  if (!IsConfigKey(key)) {
    warnings->push_back(Cp437ToUtf8(ConfigLineDoubt(key, value)));
    return;
  }
  if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) {
    warnings->push_back(
        "the value " + Quoted(value) + " of " + key +
        (value.front() == ' ' ? " starts" : " ends") +
        " with a blank, which queldran keeps as part of it (a comment follows "
        "the value without a blank: " + key + "=" +
        Cp437ToUtf8(Trimmed(value)) + ";comment)");
  }
  // The blank is the news; the value is checked as meant.
  value = Trimmed(value);
  if (fullValue.size() > kValueLimit) {
    warnings->push_back("the value of " + key + " has " +
                        std::to_string(fullValue.size()) +
                        " characters; queldran keeps the first 40, " +
                        Quoted(fullValue.substr(0, kValueLimit)));
  }
  const std::string doubt = ConfigLineDoubt(key, value);
  if (!doubt.empty()) warnings->push_back(Cp437ToUtf8(doubt));
  if (key == "TBBS_PATH" && !value.empty() && value.back() != '\\' &&
      value.back() != '/') {
    warnings->push_back("TBBS_PATH=" + Cp437ToUtf8(value) +
                        " does not end in \"\\\" or \"/\": queldran puts it "
                        "straight in front of the file names (" +
                        Cp437ToUtf8(value) + "USERLOG.BBS)");
  }
  // Values arrive upper-cased, so the letter is too.
  if ((key == "TBBS_PATH" || key == "ERROR_LOG" || key == "DBF_USERLOG") &&
      HasDriveLetter(value) && driveUnmapped(value[0])) {
    warnings->push_back(key + "=" + Cp437ToUtf8(value) + " names drive " +
                        value[0] +
                        ": that names no folder here, so queldran cannot "
                        "open it (set QUELDRAN_DRIVE_" + value[0] + "=dir)");
  }
}

}  // namespace

std::vector<std::string> ConfigWarnings(
    std::string_view text, const std::function<bool(char)>& driveUnmapped) {
  std::vector<std::string> warnings;
  std::vector<std::string> lines = ConfigLines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    std::vector<std::string> found;
    CheckLine(lines[n], driveUnmapped, &found);
    for (const std::string& w : found) {
      warnings.push_back("line " + std::to_string(n + 1) + ": " + w);
    }
  }
  return warnings;
}

}  // namespace queldran::tool
