/*
 * Writes trace events as JSON objects and maps event kinds to their trace names and back. One
 * table, indexed by the kind's number, holds each name and the field that carries the event's
 * plain value, so both directions of the mapping and the JSON writer agree. The writer puts down
 * time and kind, then the plain value if the kind has one, then the fields particular to that
 * kind.
 */
#include "platform/backend/trace.h"

#include <iterator>
#include <ostream>

#include "platform/backend/pointer_script.h"

namespace platform {

namespace {

void appendJsonString(std::string& out, const std::string& text) {
  static const char HEX[] = "0123456789abcdef";
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Bytes, not UTF-8: each byte stands for the code point of its value.
      out += "\\u00";
      out += HEX[c >> 4];
      out += HEX[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// The leading comma means a field can only follow another one; traceJson opens the object with "t"
// and "ev" for that reason.
void appendField(std::string& out, const char* name, long long value) {
  out += ",\"";
  out += name;
  out += "\":";
  out += std::to_string(value);
}

void appendField(std::string& out, const char* name, const std::string& value) {
  out += ",\"";
  out += name;
  out += "\":";
  appendJsonString(out, value);
}

// Each kind's name in the JSON trace and the name there of its `value`, for
// the kinds that carry one; in the order of TraceKind.
struct KindSpelling {
  std::string_view name;
  const char* valueField;
};
constexpr KindSpelling KIND_SPELLINGS[] = {
    {"mode", "mode"},     {"background", "colour"}, {"thickness", "width"}, {"clear", nullptr},
    {"text", nullptr},    {"line", nullptr},        {"get", nullptr},       {"put", nullptr},
    {"pause", "ms"},      {"tone", "hz"},           {"wait-key", nullptr},  {"key", "code"},
    {"console", nullptr}, {"exit", "code"},         {"speak", nullptr},     {"pointer", nullptr},
};
// Catches a missing or surplus row, not two rows swapped, and relies on `pointer` being the last
// kind. A new kind needs its row at the same position as in the enum.
static_assert(std::size(KIND_SPELLINGS) == static_cast<size_t>(TraceKind::pointer) + 1);

const KindSpelling& spelling(TraceKind kind) {
  return KIND_SPELLINGS[static_cast<size_t>(kind)];
}

}  // namespace

std::string_view traceKindName(TraceKind kind) {
  return spelling(kind).name;
}

std::optional<TraceKind> traceKindNamed(std::string_view name) {
  for (size_t k = 0; k < std::size(KIND_SPELLINGS); ++k) {
    if (KIND_SPELLINGS[k].name == name)
      return static_cast<TraceKind>(k);
  }
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, TraceKind kind) {
  return out << traceKindName(kind);
}

std::string traceJson(const TraceEvent& event, bool withSnapshot) {
  const KindSpelling& kind = spelling(event.ev);
  std::string out = "{\"t\":" + std::to_string(event.t) + ",\"ev\":\"";
  out += kind.name;
  out += '"';
  // A tone of 440 at time 5 is complete after this: {"t":5,"ev":"tone","hz":440}. A pointer event
  // has no value field here because its value is an action number, written below as a name.
  if (kind.valueField != nullptr)
    appendField(out, kind.valueField, event.value);
  switch (event.ev) {
    case TraceKind::text:
      appendField(out, "x", event.x);
      appendField(out, "y", event.y);
      appendField(out, "s", event.s);
      break;
    case TraceKind::line:
    case TraceKind::get:
      appendField(out, "x1", event.x1);
      appendField(out, "y1", event.y1);
      appendField(out, "x2", event.x2);
      appendField(out, "y2", event.y2);
      break;
    case TraceKind::put:
      appendField(out, "x", event.x);
      appendField(out, "y", event.y);
      appendField(out, "op", event.op);
      break;
    case TraceKind::waitKey:
      if (withSnapshot)
        appendField(out, "snapshot", event.s);
      break;
    case TraceKind::console:
      appendField(out, "s", event.s);
      break;
    case TraceKind::pointer:
      appendField(out, "action",
                  std::string(pointerActionName(static_cast<PointerAction>(event.value))));
      appendField(out, "x", event.x);
      appendField(out, "y", event.y);
      break;
    case TraceKind::speak:
      appendField(out, "s", event.s);
      if (!event.note.empty())
        appendField(out, "note", event.note);
      break;
    default:  // the value alone, or nothing
      break;
  }
  out += '}';
  return out;
}

}  // namespace platform
