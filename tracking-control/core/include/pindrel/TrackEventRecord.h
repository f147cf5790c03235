#pragma once
// One tracking event of an answer: fourteen texts in the component's code page, all empty when new.
#include <array>
#include <cstddef>
#include <string>

namespace gantry {

// The record's texts, in record order. EventType is filled only by the provider paths and has no property.
enum class TrackEventField : int {
  Address1 = 0,
  Address2,
  City,
  Company,
  CountryCode,
  Date,
  Exception,
  Location,
  Other,
  State,
  Status,
  Time,
  ZipCode,
  EventType,
};
inline constexpr std::size_t kTrackEventFieldCount = 14;

// The indexed event properties: DISPID 26 (TrackEventAddress1) to 38 (TrackEventZipCode), in field order.
inline constexpr int kFirstTrackEventDispid = 26;
inline constexpr int kLastTrackEventDispid = 38;

class TrackEventRecord {
 public:
  TrackEventRecord() = default;
  TrackEventRecord(const TrackEventRecord&) = default;
  TrackEventRecord& operator=(const TrackEventRecord&) = default;
  // Overwrites the texts with zeros first when the component base asks for it.
  ~TrackEventRecord();

  [[nodiscard]] const std::string& Get(TrackEventField field) const { return m_texts[Index(field)]; }
  [[nodiscard]] std::string& Get(TrackEventField field) { return m_texts[Index(field)]; }
  void Set(TrackEventField field, std::string text) { m_texts[Index(field)] = std::move(text); }

  friend bool operator==(const TrackEventRecord&, const TrackEventRecord&) = default;

 private:
  static constexpr std::size_t Index(TrackEventField f) { return static_cast<std::size_t>(f); }
  std::array<std::string, kTrackEventFieldCount> m_texts;
};

}  // namespace gantry
