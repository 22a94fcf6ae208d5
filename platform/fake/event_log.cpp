/*
 * Turns a recorded event into one line of text. Describe passes the variant to Describer, whose
 * overload for the type it holds builds the line, with the helpers above it naming enum values and
 * formatting numbers. Nothing is kept between calls, so a line depends on its event alone.
 */
#include "platform/fake/event_log.h"

#include <iomanip>
#include <sstream>

namespace vexa::platform::fake {
namespace {

std::string FileCallName(FileCall call) {
  switch (call) {
    case FileCall::kRead:
      return "read";
    case FileCall::kReplace:
      return "replace";
    case FileCall::kCreate:
      return "create";
    case FileCall::kRemove:
      return "remove";
    case FileCall::kOpenInput:
      return "open-input";
    case FileCall::kOpenRecord:
      return "open-record";
    case FileCall::kList:
      return "list";
    case FileCall::kMove:
      return "move";
  }
  // Reached only by a value that matches no case; the switch has no default.
  return "file-call";
}

// Shares words such as "replace" and "move" with FileCallName, so the text alone does not tell a
// FileCalled from a ChangePoint of the same path.
std::string FileChangeName(FileChange change) {
  switch (change) {
    case FileChange::kWrite:
      return "write";
    case FileChange::kReplace:
      return "replace";
    case FileChange::kCreate:
      return "create";
    case FileChange::kRemove:
      return "remove";
    case FileChange::kMove:
      return "move";
  }
  return "change";
}

std::string Number(auto value) { return std::to_string(value); }

// std::visit needs a call that fits every alternative of Event, so a new event type needs an
// overload here before Describe compiles.
struct Describer {
  std::string operator()(const FileCalled& e) const { return FileCallName(e.call) + " " + e.path; }
  std::string operator()(const RecordWritten& e) const {
    return "record-write " + e.path + " @" + Number(e.offset) + " " + Number(e.size);
  }
  std::string operator()(const RecordLocked& e) const {
    return "record-lock " + e.path + " " + Number(e.wait.count()) + "ms";
  }
  std::string operator()(const RecordReplaced& e) const {
    return "record-replace " + e.path + " " + Number(e.size);
  }
  std::string operator()(const RecordClosed& e) const { return "record-close " + e.path; }
  // The bare count, without the unit that the lock line carries.
  std::string operator()(const Slept& e) const { return "sleep " + Number(e.duration.count()); }
  std::string operator()(const MessageShown& e) const {
    return "message " + e.caption + ": " + e.text + " style=" + Number(e.style);
  }
  std::string operator()(const ProcessStarted& e) const {
    std::string line = "start " + e.program;
    // Brackets keep the bounds of arguments visible: "a b" and "c" give " [a b] [c]", and an empty
    // argument still shows as " []".
    for (const std::string& arg : e.args) line += " [" + arg + "]";
    return line + " show=" + Number(e.show_state) + (e.detached ? " detached" : "");
  }
  std::string operator()(const TitleRead& e) const { return "title " + e.title; }
  std::string operator()(const KeysSent& e) const {
    return "keys " + e.keys + (e.wait ? " wait" : " nowait");
  }
  std::string operator()(const ProcessFocused& e) const {
    return "focus process " + Number(e.process_id) + " within " + Number(e.within.count()) + " ms";
  }
  std::string operator()(const WindowActivated& e) const { return "activate " + e.title; }
  std::string operator()(const EventsProcessed&) const { return "events"; }
  std::string operator()(const MixerSet& e) const {
    return e.state == Mute::kOn ? "mixer mute" : "mixer unmute";
  }
  std::string operator()(const RegistryOpened& e) const { return "registry-open " + e.key; }
  std::string operator()(const RegistryQueried& e) const { return "registry-query " + e.name; }
  std::string operator()(const RegistryClosed&) const { return "registry-close"; }
  std::string operator()(const ChangePoint& e) const {
    std::string line = FileChangeName(e.change) + " " + e.path;
    // Only a write carries its place and length into the line; the other changes are told by name
    // and path.
    if (e.change == FileChange::kWrite) line += " @" + Number(e.offset) + " " + Number(e.size);
    return line;
  }
  std::string operator()(const PropertyPut& e) const {
    std::ostringstream out;
    // The width holds for the next output only, so it is set right before the id, after "0x" is
    // out. An id of 31 that is switched on gives "put 0x0000001f on".
    out << "put 0x" << std::hex << std::setw(8) << std::setfill('0') << e.id
        << (e.value ? " on" : " off");
    return out.str();
  }
};

}  // namespace

std::string Describe(const Event& event) { return std::visit(Describer{}, event); }

}  // namespace vexa::platform::fake
