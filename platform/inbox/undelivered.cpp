/*
 * Keeps failed deliveries as lines of text and retries them. KeepUndelivered adds a formatted line
 * to the file; DeliverUndelivered parses each line, hands the message to DeliverSms and writes
 * back the lines that failed again. Both go through ReadLines and WriteLines, which treat the file
 * as a whole, and both find it through UndeliveredFile.
 */
#include "platform/inbox/undelivered.h"

#include <windows.h>

#include <cstdio>

#include "platform/mapi/mapi_store_file.h"
#include "shared/service_settings/portable_file.h"
#include "shared/text/utf.h"

namespace {

std::wstring Wide(const std::string& utf8) { return AsWide(halvex::Utf8ToUtf16(utf8).c_str()); }

// Works on UTF-8 bytes, where a byte of a longer sequence never equals a backslash, tab or line
// break. Raw tabs and line feeds are thus left to act as separators in the file.
std::string Escaped(const std::wstring& field) {
  std::string out;
  for (char c : halvex::Utf16ToUtf8(AsU16(field.c_str()))) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

bool Unescaped(const std::string& field, std::wstring* out) {
  std::string bytes;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      bytes += field[i];
      continue;
    }
    // A backslash at the end, or before an unknown letter, makes the whole field invalid and
    // leaves *out as it was.
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\': bytes += '\\'; break;
      case 't': bytes += '\t'; break;
      case 'n': bytes += '\n'; break;
      case 'r': bytes += '\r'; break;
      default: return false;
    }
  }
  *out = Wide(bytes);
  return true;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  FILE* file = halvex::OpenFileU16(halvex::Utf8ToUtf16(path).c_str(), "rb");
  if (!file) return lines;
  std::string line;
  for (int c; (c = fgetc(file)) != EOF;) {
    if (c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  fclose(file);
  return lines;
}

// Replaces the file with lines (removes it when there are none).
bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  // A file that is already gone counts as removed.
  if (lines.empty()) return DeleteFileW(Wide(path).c_str()) || GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES;
  // Written beside the target and moved over it only when complete, so a failed write leaves the
  // old file intact.
  const std::string temporary = path + ".new";
  FILE* file = halvex::OpenFileU16(halvex::Utf8ToUtf16(temporary).c_str(), "wb");
  if (!file) return false;
  bool written = true;
  for (const std::string& line : lines) written = written && fprintf(file, "%s\n", line.c_str()) > 0;
  // fclose stands first so that it runs even after a failed write; it also reports errors in
  // flushing buffered data.
  written = fclose(file) == 0 && written;
  return written && MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

std::string UndeliveredFile() {
  std::string store = MapiStoreFile();
  const size_t dot = store.find_last_of('.');
  const size_t slash = store.find_last_of("\\/");
  // Only a dot after the last slash starts an extension: "d\cemapi.db" is cut to "d\cemapi", while
  // "d.x\cemapi" stays whole.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) store.resize(dot);
  return store + ".undelivered.txt";
}

std::string FormatUndelivered(const IncomingSms& sms) {
  return Escaped(sms.from) + "\t" + Escaped(sms.name) + "\t" + Escaped(sms.text);
}

bool ParseUndelivered(const std::string& line, IncomingSms* sms) {
  const size_t first = line.find('\t');
  const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
  // Exactly two tabs are accepted, since tabs inside the fields were escaped.
  if (second == std::string::npos || line.find('\t', second + 1) != std::string::npos) return false;
  return Unescaped(line.substr(0, first), &sms->from) && Unescaped(line.substr(first + 1, second - first - 1), &sms->name) &&
         Unescaped(line.substr(second + 1), &sms->text);
}

bool KeepUndelivered(const IncomingSms& sms) {
  std::vector<std::string> lines = ReadLines(UndeliveredFile());
  lines.push_back(FormatUndelivered(sms));
  return WriteLines(UndeliveredFile(), lines);
}

int DeliverUndelivered() {
  const std::string path = UndeliveredFile();
  std::vector<std::string> waiting;
  int delivered = 0;
  for (const std::string& line : ReadLines(path)) {
    IncomingSms sms;
    if (!ParseUndelivered(line, &sms)) continue;  // not one of ours: dropped
    if (DeliverSms(sms) == DeliveryOutcome::kFailed) {
      waiting.push_back(line);
    } else {
      ++delivered;
    }
  }
  // With no file there is nothing delivered and nothing waiting, so none is written.
  if (delivered || !waiting.empty()) WriteLines(path, waiting);
  return delivered;
}
