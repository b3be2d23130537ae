#include "tools/kelvctl/profile/profile_view.h"

#include <cstdio>

namespace kelvctl {

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", value);
    return text;
}

std::string ValueText(const TagField& field) {
    if (field.isText) return "\"" + field.text + "\"";
    std::string text;
    // A 3 x 4 matrix reads best as three rows.
    const bool matrix = field.numbers.size() == 12;
    for (std::size_t i = 0; i < field.numbers.size(); ++i) {
        if (i > 0) text += matrix && i % 4 == 0 ? " | " : " ";
        text += Number(field.numbers[i]);
    }
    return text;
}

void WriteFieldValue(JsonWriter& json, const TagField& field) {
    if (field.isText) json.String(field.text);
    else if (field.numbers.size() == 1) json.Number(field.numbers.front());
    else json.Numbers(field.numbers);
}

void WriteFieldsJson(JsonWriter& json, const std::vector<TagField>& fields) {
    json.BeginObject();
    for (const TagField& field : fields) {
        json.Key(field.name);
        WriteFieldValue(json, field);
    }
    json.EndObject();
}

// "device manufacturer" -> "deviceManufacturer", "preferred CMM" ->
// "preferredCmm", "PCS illuminant" -> "pcsIlluminant": the header's JSON
// members are camel case.
std::string JsonKey(const std::string& name) {
    std::string key;
    bool wordStart = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == ' ') {
            wordStart = true;
            continue;
        }
        const bool upper = c >= 'A' && c <= 'Z';
        const char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
        const bool firstOfWord = wordStart || i == 0;
        key += firstOfWord && !key.empty() && lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
        wordStart = false;
    }
    return key;
}

std::string IdVerdict(const IccProfile& profile) {
    if (!profile.idComputed) return "not computed (zero); the MD5 would be " + profile.computedId;
    if (profile.profileId == profile.computedId) return "matches the MD5 of the profile";
    return "does NOT match the MD5 of the profile (" + profile.computedId + ")";
}

const char* IdState(const IccProfile& profile) {
    if (!profile.idComputed) return "not computed";
    return profile.profileId == profile.computedId ? "matches" : "differs";
}

std::string TagLine(const IccTag& tag) {
    return tag.signature + "  " + (tag.type.empty() ? std::string("????") : tag.type) + "  " + std::to_string(tag.size) +
           " bytes at " + std::to_string(tag.offset);
}

void AppendFields(std::string& out, const IccTag& tag, const char* indent) {
    for (const TagField& field : tag.fields) out += std::string(indent) + field.name + ": " + ValueText(field) + "\n";
    if (!tag.problem.empty()) out += std::string(indent) + "(" + tag.problem + ")\n";
}

bool SameField(const TagField& a, const TagField& b) {
    return a.isText == b.isText && a.text == b.text && a.numbers == b.numbers;
}

std::vector<FieldChange> CompareFields(const std::vector<TagField>& before, const std::vector<TagField>& after) {
    std::vector<FieldChange> changes;
    for (const TagField& old : before) {
        const TagField* match = nullptr;
        for (const TagField& now : after)
            if (now.name == old.name) match = &now;
        if (match == nullptr) changes.push_back({old.name, old, std::nullopt});
        else if (!SameField(old, *match)) changes.push_back({old.name, old, *match});
    }
    for (const TagField& now : after) {
        bool known = false;
        for (const TagField& old : before) known = known || old.name == now.name;
        if (!known) changes.push_back({now.name, std::nullopt, now});
    }
    return changes;
}

// The n-th tag of that signature (profiles may repeat a signature).
const IccTag* NthTag(const IccProfile& profile, const std::string& signature, int n) {
    for (const IccTag& tag : profile.tags)
        if (tag.signature == signature && n-- == 0) return &tag;
    return nullptr;
}

int OccurrenceBefore(const std::vector<IccTag>& tags, std::size_t index) {
    int n = 0;
    for (std::size_t i = 0; i < index; ++i) n += tags[i].signature == tags[index].signature;
    return n;
}

const char* ChangeName(TagChange change) {
    switch (change) {
        case TagChange::Same: return "same";
        case TagChange::Changed: return "changed";
        case TagChange::Added: return "added";
        default: return "removed";
    }
}

std::string ChangeLine(const FieldChange& change) {
    const std::string before = change.before ? ValueText(*change.before) : "(none)";
    const std::string after = change.after ? ValueText(*change.after) : "(none)";
    return change.name + ": " + before + " -> " + after;
}

void WriteChangeJson(JsonWriter& json, const FieldChange& change) {
    json.BeginObject();
    json.Key("field").String(change.name);
    json.Key("before");
    if (change.before) WriteFieldValue(json, *change.before);
    else json.Null();
    json.Key("after");
    if (change.after) WriteFieldValue(json, *change.after);
    else json.Null();
    json.EndObject();
}

}  // namespace

std::string ShowReport(const IccProfile& profile, const std::string& file) {
    std::string out = "profile: " + file + "\n";
    out += "version " + profile.version + ", " + DeviceClassTitle(profile.deviceClass) + ", colour space '" +
           profile.colourSpace + "', PCS '" + profile.pcs + "'\n";
    out += "size: " + std::to_string(profile.fileSize) + " bytes" +
           (profile.declaredSize == profile.fileSize ? std::string(" (as declared)")
                                                     : " (the header declares " + std::to_string(profile.declaredSize) + ")") +
           "\n";
    out += "created: " + profile.created + "\n";
    out += "profile ID: " + profile.profileId + ": " + IdVerdict(profile) + "\n";
    for (const TagField& field : profile.otherHeaderFields)
        out += field.name + ": " + (field.isText ? field.text : ValueText(field)) + "\n";
    out += "tags (" + std::to_string(profile.tags.size()) + "):\n";
    for (const IccTag& tag : profile.tags) {
        out += "  " + TagLine(tag) + "\n";
        AppendFields(out, tag, "      ");
    }
    return out;
}

void WriteProfileJson(JsonWriter& json, const IccProfile& profile) {
    json.Key("header").BeginObject();
    json.Key("version").String(profile.version);
    json.Key("class").String(profile.deviceClass);
    json.Key("colourSpace").String(profile.colourSpace);
    json.Key("pcs").String(profile.pcs);
    json.Key("declaredSize").Integer(profile.declaredSize);
    json.Key("fileSize").Integer(static_cast<long long>(profile.fileSize));
    json.Key("created").String(profile.created);
    json.Key("profileId").String(profile.profileId);
    json.Key("computedId").String(profile.computedId);
    json.Key("profileIdState").String(IdState(profile));
    json.Key("dateValid").Boolean(profile.dateValid);
    for (const TagField& field : profile.otherHeaderFields) {
        json.Key(JsonKey(field.name));
        WriteFieldValue(json, field);
    }
    json.EndObject();
    json.Key("tags").BeginArray();
    for (const IccTag& tag : profile.tags) {
        json.BeginObject();
        json.Key("signature").String(tag.signature);
        json.Key("type").String(tag.type);
        json.Key("offset").Integer(tag.offset);
        json.Key("size").Integer(tag.size);
        json.Key("fields");
        WriteFieldsJson(json, tag.fields);
        json.Key("problem");
        if (tag.problem.empty()) json.Null();
        else json.String(tag.problem);
        json.EndObject();
    }
    json.EndArray();
}

bool ProfileDifference::same() const {
    if (!header.empty()) return false;
    for (const TagDifference& tag : tags)
        if (tag.change != TagChange::Same) return false;
    return true;
}

ProfileDifference CompareProfiles(const IccProfile& before, const IccProfile& after) {
    ProfileDifference difference;
    difference.header = CompareFields(AllHeaderFields(before), AllHeaderFields(after));
    // A field whose bytes differ though its decoded value reads the same (a
    // signature with an unprintable byte, say) is shown by its bytes.
    for (const HeaderBytesChange& bytes : HeaderBytesChanges(before, after)) {
        bool named = false;
        for (const FieldChange& change : difference.header) named = named || change.name == bytes.name;
        if (!named) {
            TagField a, b;
            a.name = b.name = bytes.name;
            a.isText = b.isText = true;
            a.text = bytes.before;
            b.text = bytes.after;
            difference.header.push_back({bytes.name, a, b});
        }
    }

    for (std::size_t i = 0; i < before.tags.size(); ++i) {
        const IccTag& old = before.tags[i];
        TagDifference tag;
        tag.signature = old.signature;
        tag.before = &old;
        tag.after = NthTag(after, old.signature, OccurrenceBefore(before.tags, i));
        if (tag.after == nullptr) {
            tag.change = TagChange::Removed;
        } else if (old.bytes != tag.after->bytes || old.inBounds != tag.after->inBounds) {
            tag.change = TagChange::Changed;
            tag.fields = CompareFields(old.fields, tag.after->fields);
        }
        difference.tags.push_back(tag);
    }
    for (std::size_t i = 0; i < after.tags.size(); ++i) {
        const IccTag& now = after.tags[i];
        if (NthTag(before, now.signature, OccurrenceBefore(after.tags, i)) != nullptr) continue;
        TagDifference tag;
        tag.signature = now.signature;
        tag.change = TagChange::Added;
        tag.after = &now;
        difference.tags.push_back(tag);
    }
    return difference;
}

std::string DiffReport(const ProfileDifference& difference) {
    std::string out;
    for (const FieldChange& change : difference.header) out += "header " + ChangeLine(change) + "\n";
    for (const TagDifference& tag : difference.tags) {
        out += std::string(ChangeName(tag.change)) + "  " + tag.signature + "\n";
        if (tag.change == TagChange::Added) AppendFields(out, *tag.after, "      ");
        if (tag.change == TagChange::Removed) AppendFields(out, *tag.before, "      ");
        if (tag.change != TagChange::Changed) continue;
        for (const FieldChange& change : tag.fields) out += "      " + ChangeLine(change) + "\n";
        if (tag.fields.empty()) out += "      (the bytes differ; the decoded values are the same or not decoded)\n";
    }
    out += difference.same() ? "the profiles are the same\n" : "the profiles differ\n";
    return out;
}

void WriteDiffJson(JsonWriter& json, const ProfileDifference& difference) {
    json.Key("same").Boolean(difference.same());
    json.Key("header").BeginArray();
    for (const FieldChange& change : difference.header) WriteChangeJson(json, change);
    json.EndArray();
    json.Key("tags").BeginArray();
    for (const TagDifference& tag : difference.tags) {
        json.BeginObject();
        json.Key("signature").String(tag.signature);
        json.Key("change").String(ChangeName(tag.change));
        json.Key("fields").BeginArray();
        if (tag.change == TagChange::Changed)
            for (const FieldChange& change : tag.fields) WriteChangeJson(json, change);
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace kelvctl
