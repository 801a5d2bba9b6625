/*
 * Resets a fighter's battle values, and reads or changes integer fields by name through the field
 * table.
 */
#include "data/PersonData.h"

void PersonData::init(float currentHp, int hp, float startTime, float stopTime) {
  this->currentHp = currentHp;
  this->hp = hp;
  this->startTime = startTime;
  this->stopTime = stopTime;
}

std::optional<int> PersonData::intField(std::string_view name) const {
  if (const int* field = fieldByName<int>(*this, name)) {
    return *field;
  }
  return std::nullopt;
}

bool PersonData::setIntField(std::string_view name, int value) {
  int* field = fieldByName<int>(*this, name);
  if (field == nullptr) {
    return false;
  }
  *field = value;
  return true;
}

bool PersonData::addToIntField(std::string_view name, int delta) {
  int* field = fieldByName<int>(*this, name);
  int sum = 0;
  // The sum goes to a local first, so an overflow such as 2147483647 + 1 leaves the field
  // untouched.
  if (field == nullptr || __builtin_add_overflow(*field, delta, &sum)) {
    return false;
  }
  *field = sum;
  return true;
}
