/*
 * Declares the records that the core tests share, each listing its fields as a tuple of names and
 * member pointers for lookup and JSON.
 */
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/FieldTable.h"

// Small records with one field of every kind the machinery handles.
struct SamplePart {
  int count = 0;
  std::string label;

  static constexpr auto fields() {
    return std::tuple{
        dataField("count", &SamplePart::count),
        dataField("label", &SamplePart::label),
    };
  }
};

struct SampleRecord {
  int number = 0;
  float ratio = 0;
  bool flag = false;
  std::string text;
  std::optional<int> maybe;
  SamplePart part;
  std::vector<SamplePart> parts;
  std::chrono::system_clock::time_point stamp{};
  int other = 0;

  // The JSON tests expect the localField to be neither written nor read. A new dataField changes
  // the written JSON, so the texts they compare with must gain its key.
  static constexpr auto fields() {
    return std::tuple{
        dataField("number", &SampleRecord::number), dataField("ratio", &SampleRecord::ratio),
        dataField("flag", &SampleRecord::flag),     dataField("text", &SampleRecord::text),
        dataField("maybe", &SampleRecord::maybe),   dataField("part", &SampleRecord::part),
        dataField("parts", &SampleRecord::parts),   localField("stamp", &SampleRecord::stamp),
        dataField("other", &SampleRecord::other),
    };
  }
};
