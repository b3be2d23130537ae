// A compact streaming JSON writer for kelvctl's machine-readable output.
#pragma once

#include <string>
#include <vector>

namespace kelvctl {

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(const std::string& key);
    JsonWriter& String(const std::string& value);
    JsonWriter& Number(double value);  // non-finite numbers are written as null
    JsonWriter& Integer(long long value);
    JsonWriter& Boolean(bool value);
    JsonWriter& Null();
    JsonWriter& Numbers(const std::vector<double>& values);
    // A value that is already a JSON document.
    JsonWriter& Raw(const std::string& json);

    const std::string& text() const { return out_; }

private:
    void BeforeValue();
    std::string out_;
    std::vector<bool> first_;  // per open container: no member written yet
    bool afterKey_ = false;
};

std::string JsonEscape(const std::string& text);

}  // namespace kelvctl
