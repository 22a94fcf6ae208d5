#pragma once
// The one log that the fakes of FakePlatform share: each call a fake was asked to make, as a
// typed event, in the order of the calls. A test compares events (or their fields) directly, or
// takes the events of one kind (EventsOf); Describe gives an event as one line of text, for a
// test's messages.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/volume.h"

namespace vexa::platform::fake {

// A whole-file call or an open of FakeFileSystem; path is the file's key (FakeFileSystem::Key).
enum class FileCall { kRead, kReplace, kCreate, kRemove, kOpenInput, kOpenRecord, kList, kMove };
struct FileCalled {
  FileCall call;
  std::string path;
  bool operator==(const FileCalled&) const = default;
};
// The calls on an open record file.
struct RecordWritten {
  std::string path;
  std::uint64_t offset;
  std::size_t size;
  bool operator==(const RecordWritten&) const = default;
};
struct RecordLocked {
  std::string path;
  std::chrono::milliseconds wait;
  bool operator==(const RecordLocked&) const = default;
};
struct RecordReplaced {
  std::string path;
  std::size_t size;
  bool operator==(const RecordReplaced&) const = default;
};
struct RecordClosed {
  std::string path;
  bool operator==(const RecordClosed&) const = default;
};
struct Slept {
  std::chrono::milliseconds duration;
  bool operator==(const Slept&) const = default;
};
struct MessageShown {
  std::string caption;
  std::string text;
  int style = 0;  // the box:: flags
  bool operator==(const MessageShown&) const = default;
};
struct ProcessStarted {
  std::string program;
  int show_state;
  bool detached = false;
  std::vector<std::string> args;
  bool operator==(const ProcessStarted&) const = default;
};
struct TitleRead {
  std::string title;
  bool operator==(const TitleRead&) const = default;
};
// Keystrokes sent in one call, in the notation that DescribeKeys writes ("^oYN+{TAB}A1"), and
// whether the call waited for them to be taken.
struct KeysSent {
  std::string keys;
  bool wait = false;
  bool operator==(const KeysSent&) const = default;
};
struct ProcessFocused {
  std::uint64_t process_id;
  std::chrono::milliseconds within;
  bool operator==(const ProcessFocused&) const = default;
};
struct WindowActivated {
  std::string title;
  bool operator==(const WindowActivated&) const = default;
};
// The program's own window events processed (a wait for the editor).
struct EventsProcessed {
  bool operator==(const EventsProcessed&) const = default;
};
struct MixerSet {
  Mute state;
  bool operator==(const MixerSet&) const = default;
};
struct RegistryOpened {
  std::string key;  // FakeRegistry::KeyName
  bool operator==(const RegistryOpened&) const = default;
};
struct RegistryQueried {
  std::string name;
  bool operator==(const RegistryQueried&) const = default;
};
struct RegistryClosed {
  bool operator==(const RegistryClosed&) const = default;
};
// A step of FaultyFileSystem that changes a file: one point at which it may interrupt a run.
// A write to a record file has its offset and size; the other steps change a file whole.
enum class FileChange { kWrite, kReplace, kCreate, kRemove, kMove };
struct ChangePoint {
  FileChange change;
  std::string path;  // as the caller gave it; a move: "FROM -> TO"
  std::uint64_t offset = 0;
  std::size_t size = 0;
  bool operator==(const ChangePoint&) const = default;
};
// A property of a component put by number (a test's observer of the volume switch logs these).
struct PropertyPut {
  std::int32_t id;
  bool value;
  bool operator==(const PropertyPut&) const = default;
};

using Event = std::variant<FileCalled, RecordWritten, RecordLocked, RecordReplaced, RecordClosed,
                           Slept, MessageShown, ProcessStarted, TitleRead, KeysSent, ProcessFocused,
                           WindowActivated, EventsProcessed, MixerSet, RegistryOpened,
                           RegistryQueried, RegistryClosed, ChangePoint, PropertyPut>;
using EventLog = std::vector<Event>;

// Whether T is one of the kinds of Event.
template <typename T, typename Variant>
struct IsAlternativeOf;
template <typename T, typename... Kinds>
struct IsAlternativeOf<T, std::variant<Kinds...>>
    : std::bool_constant<(std::is_same_v<T, Kinds> || ...)> {};

// Whether an event is of kind T, e.g. std::none_of(log.begin(), log.end(), Is<ProcessStarted>).
template <typename T>
bool Is(const Event& event) {
  return std::holds_alternative<T>(event);
}

// The events of kind T in the log, in their order, e.g. EventsOf<Slept>(log).
template <typename T>
std::vector<T> EventsOf(const EventLog& log) requires IsAlternativeOf<T, Event>::value {
  std::vector<T> found;
  for (const Event& event : log) {
    if (const T* typed = std::get_if<T>(&event)) found.push_back(*typed);
  }
  return found;
}

// One line for an event, e.g. "keys ^s wait", "record-write C:\X @82 82", "start P show=0".
std::string Describe(const Event& event);

// So that GoogleTest prints an event that a check found wrong as its line.
template <typename T>
void PrintTo(const T& event, std::ostream* out) requires IsAlternativeOf<T, Event>::value {
  *out << Describe(Event(event));
}

}  // namespace vexa::platform::fake
