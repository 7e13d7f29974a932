// A country table of six entries for the sign-in dialog and the picker
// (in this order): United States 1, United Kingdom 44, China 86,
// Hong Kong 852, Chile 56, Macao 853. Free it with countryCodeList_free
// (the main window frees the table it holds).
#pragma once

#include <utility>

#include "util_class/country_code.h"

namespace testsupport {

inline CountryCodeList* smallCountryTable() {
  auto* table = new CountryCodeList;
  const std::pair<int, const char*> countries[] = {
      {1, "United States"}, {44, "United Kingdom"}, {86, "China"},
      {852, "Hong Kong"},   {56, "Chile"},          {853, "Macao"}};
  for (const auto& c : countries) {
    auto* entry = new CountryCode;
    entry->code = c.first;
    entry->en = QString::fromLatin1(c.second);
    table->append(entry);
  }
  return table;
}

}  // namespace testsupport
