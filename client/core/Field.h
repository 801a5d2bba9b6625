#pragma once

#include <string_view>

// Whether a field travels in its record's JSON form. Dates and widget references stay local.
enum class FieldKind { Data, Local };

// One entry of a record's field table: the field's name and the member that holds it.
template <class Record, class Member, FieldKind Kind>
struct Field {
  using RecordType = Record;
  using MemberType = Member;
  static constexpr FieldKind kind = Kind;

  std::string_view name;
  Member Record::*member;
};

template <class Record, class Member>
constexpr Field<Record, Member, FieldKind::Data> dataField(std::string_view name,
                                                           Member Record::*member) {
  return {name, member};
}

template <class Record, class Member>
constexpr Field<Record, Member, FieldKind::Local> localField(std::string_view name,
                                                             Member Record::*member) {
  return {name, member};
}
