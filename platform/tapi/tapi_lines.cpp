// TAPI over the device's "\Windows\Handset.ini".
#include <cstring>
#include <string>
#include <vector>

#include "platform/tapi/handset_file.h"
#include "platform/tapi/tapi.h"
#include "shared/text/utf.h"

struct HalvexLineInfo {
  std::u16string name, manufacturer, model, revision, serial_number, subscriber_number, operator_code;
  bool has_subscriber = false;
  bool has_operator = false;
};

struct HalvexLineApp {
  std::vector<HalvexLineInfo> lines;
};

struct HalvexLine {
  HalvexLineInfo info;
};

namespace {

constexpr DWORD kOpenMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;

std::u16string Text(const handset::Section& section, const char* key, bool* present = nullptr) {
  const std::string* value = section.Find(key);
  if (present) *present = value != nullptr && !value->empty();
  return value ? halvex::Utf8ToUtf16(*value) : std::u16string();
}

std::vector<HalvexLineInfo> ReadLines() {
  std::vector<HalvexLineInfo> lines;
  const std::vector<handset::Section> sections = handset::ReadHandsetFile();
  for (const handset::Section* section : handset::SectionsNamed(sections, "Line")) {
    HalvexLineInfo line;
    line.name = Text(*section, "Name");
    line.manufacturer = Text(*section, "Manufacturer");
    line.model = Text(*section, "Model");
    line.revision = Text(*section, "Revision");
    line.serial_number = Text(*section, "SerialNumber");
    line.subscriber_number = Text(*section, "SubscriberNumber", &line.has_subscriber);
    line.operator_code = Text(*section, "Operator", &line.has_operator);
    lines.push_back(line);
  }
  return lines;
}

bool ApiVersionFits(DWORD low, DWORD high) { return low <= TAPI_CURRENT_VERSION && TAPI_CURRENT_VERSION <= high; }

// Places texts after a record's fixed part. Texts are written only when the
// whole record fits; the needed size is reported either way.
class VariablePart {
 public:
  VariablePart(void* record, DWORD fixed_size)
      : base_(static_cast<BYTE*>(record)), total_(*static_cast<DWORD*>(record)), used_(fixed_size) {}
  void Add(const std::u16string& text, bool present, DWORD* size, DWORD* offset) {
    *size = 0;
    *offset = 0;
    if (!present) return;
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
    texts_.push_back({&text, bytes, size, offset, used_});
    used_ += bytes;
  }
  // Sets dwNeededSize and dwUsedSize (the second and third fields).
  void Finish() {
    DWORD* header = reinterpret_cast<DWORD*>(base_);
    header[1] = used_;
    if (used_ > total_) {
      header[2] = texts_.empty() ? used_ : texts_.front().at;
      return;
    }
    for (const Placed& t : texts_) {
      memcpy(base_ + t.at, t.text->c_str(), t.bytes);
      *t.size = t.bytes;
      *t.offset = t.at;
    }
    header[2] = used_;
  }

 private:
  struct Placed {
    const std::u16string* text;
    DWORD bytes;
    DWORD* size;
    DWORD* offset;
    DWORD at;
  };
  BYTE* base_;
  DWORD total_;
  DWORD used_;
  std::vector<Placed> texts_;
};

void CopyCut(const std::u16string& text, WCHAR* out, size_t units) {
  const size_t n = text.size() < units - 1 ? text.size() : units - 1;
  memcpy(out, text.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

}  // namespace

LONG lineInitializeEx(HLINEAPP* app, HINSTANCE, LINECALLBACK, const WCHAR*, DWORD* num_devices, DWORD* api_version,
                      LINEINITIALIZEEXPARAMS* params) {
  if (!app || !num_devices || !api_version) return LINEERR_INVALPOINTER;
  if (params && params->dwTotalSize < sizeof(LINEINITIALIZEEXPARAMS)) return LINEERR_STRUCTURETOOSMALL;
  auto* state = new HalvexLineApp{ReadLines()};
  if (params && (params->dwOptions & LINEINITIALIZEEXOPTION_USEEVENT)) {
    params->hEvent = nullptr;  // this handset's lines report no events
  }
  *app = state;
  *num_devices = static_cast<DWORD>(state->lines.size());
  if (*api_version > TAPI_CURRENT_VERSION || *api_version == 0) *api_version = TAPI_CURRENT_VERSION;
  return 0;
}

LONG lineShutdown(HLINEAPP app) {
  if (!app) return LINEERR_INVALAPPHANDLE;
  delete app;
  return 0;
}

LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low, DWORD high, DWORD* api_version,
                             LINEEXTENSIONID* extension) {
  if (!app) return LINEERR_INVALAPPHANDLE;
  if (!api_version) return LINEERR_INVALPOINTER;
  if (device >= app->lines.size()) return LINEERR_BADDEVICEID;
  if (!ApiVersionFits(low, high)) return LINEERR_INCOMPATIBLEAPIVERSION;
  *api_version = TAPI_CURRENT_VERSION;
  if (extension) *extension = LINEEXTENSIONID{0x4D43454C, 0x4C554C41, 0x52004C49, 0x4E450000};
  return 0;
}

LONG lineNegotiateExtVersion(HLINEAPP app, DWORD device, DWORD api_version, DWORD low, DWORD high,
                             DWORD* ext_version) {
  if (!app) return LINEERR_INVALAPPHANDLE;
  if (!ext_version) return LINEERR_INVALPOINTER;
  if (device >= app->lines.size()) return LINEERR_BADDEVICEID;
  if (api_version != TAPI_CURRENT_VERSION) return LINEERR_INCOMPATIBLEAPIVERSION;
  if (low > CELLULAR_EXTENSION_VERSION || high < CELLULAR_EXTENSION_VERSION) return LINEERR_INCOMPATIBLEEXTVERSION;
  *ext_version = CELLULAR_EXTENSION_VERSION;
  return 0;
}

LONG lineGetDevCaps(HLINEAPP app, DWORD device, DWORD api_version, DWORD, LINEDEVCAPS* caps) {
  if (!app) return LINEERR_INVALAPPHANDLE;
  if (!caps) return LINEERR_INVALPOINTER;
  if (device >= app->lines.size()) return LINEERR_BADDEVICEID;
  if (api_version != TAPI_CURRENT_VERSION) return LINEERR_INCOMPATIBLEAPIVERSION;
  if (caps->dwTotalSize < sizeof(LINEDEVCAPS)) return LINEERR_STRUCTURETOOSMALL;
  const DWORD total = caps->dwTotalSize;
  memset(caps, 0, sizeof *caps);
  caps->dwTotalSize = total;
  caps->dwPermanentLineID = device;
  caps->dwStringFormat = 1;  // STRINGFORMAT_UNICODE
  caps->dwNumAddresses = 1;
  caps->dwMediaModes = kOpenMediaModes;
  const HalvexLineInfo& line = app->lines[device];
  VariablePart texts(caps, sizeof(LINEDEVCAPS));
  texts.Add(line.name, true, &caps->dwLineNameSize, &caps->dwLineNameOffset);
  texts.Finish();
  return 0;
}

LONG lineOpen(HLINEAPP app, DWORD device, HLINE* line, DWORD api_version, DWORD, DWORD_PTR, DWORD privileges,
              DWORD media_modes, void*) {
  if (!app) return LINEERR_INVALAPPHANDLE;
  if (!line) return LINEERR_INVALPOINTER;
  if (device >= app->lines.size()) return LINEERR_BADDEVICEID;
  if (api_version != TAPI_CURRENT_VERSION) return LINEERR_INCOMPATIBLEAPIVERSION;
  if (privileges != LINECALLPRIVILEGE_NONE && privileges != LINECALLPRIVILEGE_MONITOR &&
      privileges != LINECALLPRIVILEGE_OWNER) {
    return LINEERR_INVALPRIVSELECT;
  }
  if (privileges == LINECALLPRIVILEGE_OWNER && (media_modes == 0 || (media_modes & ~kOpenMediaModes))) {
    return LINEERR_INVALMEDIAMODE;
  }
  *line = new HalvexLine{app->lines[device]};
  return 0;
}

LONG lineClose(HLINE line) {
  if (!line) return LINEERR_INVALLINEHANDLE;
  delete line;
  return 0;
}

LONG lineGetGeneralInfo(HLINE line, LINEGENERALINFO* info) {
  if (!line) return LINEERR_INVALLINEHANDLE;
  if (!info) return LINEERR_INVALPOINTER;
  if (info->dwTotalSize < sizeof(LINEGENERALINFO)) return LINEERR_STRUCTURETOOSMALL;
  const DWORD total = info->dwTotalSize;
  memset(info, 0, sizeof *info);
  info->dwTotalSize = total;
  const HalvexLineInfo& l = line->info;
  VariablePart texts(info, sizeof(LINEGENERALINFO));
  texts.Add(l.manufacturer, !l.manufacturer.empty(), &info->dwManufacturerSize, &info->dwManufacturerOffset);
  texts.Add(l.model, !l.model.empty(), &info->dwModelSize, &info->dwModelOffset);
  texts.Add(l.revision, !l.revision.empty(), &info->dwRevisionSize, &info->dwRevisionOffset);
  texts.Add(l.serial_number, !l.serial_number.empty(), &info->dwSerialNumberSize, &info->dwSerialNumberOffset);
  texts.Add(l.subscriber_number, l.has_subscriber, &info->dwSubscriberNumberSize, &info->dwSubscriberNumberOffset);
  texts.Finish();
  return 0;
}

LONG lineGetCurrentOperator(HLINE line, LINEOPERATOR* op) {
  if (!line) return LINEERR_INVALLINEHANDLE;
  if (!op) return LINEERR_INVALPOINTER;
  if (!line->info.has_operator) return LINEERR_OPERATIONFAILED;  // not registered on a network
  memset(op, 0, sizeof *op);
  op->dwValidFields = LINEOPFORMAT_NUMERIC;
  CopyCut(line->info.operator_code, op->lpszNumName, MAX_LENGTH_OPERATOR_NUMERIC + 1);
  return 0;
}
