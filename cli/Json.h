#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One JSON object, written on one line as Qt's compact form writes it, so that
// scripts see the same text whichever wrote it: members in the order of their
// names, no spaces, text as UTF-8 (ValidUtf8), with only quotes, backslashes
// and control characters escaped.
class TJsonObject {
  public:
    void Set(const std::string& Name, std::string_view Text);
    void Set(const std::string& Name, const char* Text) { Set(Name, std::string_view(Text)); }
    void Set(const std::string& Name, bool Value);
    void Set(const std::string& Name, std::int64_t Value);
    void Set(const std::string& Name, std::int32_t Value) { Set(Name, std::int64_t{Value}); }
    void Set(const std::string& Name, const std::vector<std::int32_t>& Values);
    void Set(const std::string& Name, const std::vector<std::string>& Texts);
    void Set(const std::string& Name, const TJsonObject& Object);
    void Set(const std::string& Name, const std::vector<TJsonObject>& Objects);

    std::string Compact() const;

  private:
    std::map<std::string, std::string> FMembers; // each name's value, written
};
