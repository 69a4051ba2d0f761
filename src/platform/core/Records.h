#pragma once
// The process-wide records: class-wide values of the game (the match's state,
// flags, counters, the current selection) that a run or a test changes. A
// record type lists its fields once, at file scope in its own .cpp:
//
//     BRUNTHE_REGISTER_RECORD(BadLogic, Records::InSummary) {
//         field("win", BadLogic::win);
//         field("ranger", BadLogic::ranger);
//     }
//
// A field's default is the value it holds when it is registered, that is its
// initialiser (the header declaring it comes first in the .cpp, so that has
// run). Everything that resets, keeps or reports these values walks this one
// list: a new run and a test start from the defaults (resetAll), the knock-out
// replay keeps them at a match's start, puts them back and compares them at
// its end (save/restore, Saved's ==), and the runner's summary has a section
// per record InSummary with a key per field (addSummaries).
//
// In the summary bool, whole numbers and text are themselves, a float is
// Store::decimal of it; any other type is left out unless the field names how
// (`.summary(...)`). A test sets every field to another value: for a type
// other than those and shared_ptr/optional the field names one (`.changed(...)`).
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "Store.h"

namespace brunthe {

namespace records {
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace records

// One field of a record: a class-wide value and its default.
class RecordField {
public:
    explicit RecordField(std::string name) : name_(std::move(name)) {}
    virtual ~RecordField() = default;
    RecordField(const RecordField&) = delete;
    RecordField& operator=(const RecordField&) = delete;

    const std::string& name() const { return name_; }
    virtual void reset() = 0;
    virtual bool atDefault() const = 0;
    // Sets a value other than the default (tests); false when the field has none.
    virtual bool change() = 0;
    virtual std::any save() const = 0;
    virtual void restore(const std::any& saved) = 0;
    // Two saved values are the same (a list behind a pointer by its content).
    virtual bool same(const std::any& a, const std::any& b) const = 0;
    virtual bool summarised() const = 0;
    virtual nlohmann::json summary() const = 0;

private:
    std::string name_;
};

template <class T>
class RecordFieldOf final : public RecordField {
public:
    using Summary = std::function<nlohmann::json(const T&)>;
    using Changed = std::function<T(const T&)>;

    RecordFieldOf(std::string name, T& value)
        : RecordField(std::move(name)), value_(value), default_(value), summary_(plainSummary()),
          changed_(plainChanged()) {}

    // How the summary shows the value.
    RecordFieldOf& summary(Summary how) {
        summary_ = std::move(how);
        return *this;
    }
    // A value other than the given one, for the test of the reset.
    RecordFieldOf& changed(Changed how) {
        changed_ = std::move(how);
        return *this;
    }

    void reset() override { value_ = default_; }
    bool atDefault() const override { return equal(value_, default_); }
    bool change() override {
        if (!changed_) return false;
        value_ = changed_(default_);
        return !atDefault();
    }
    std::any save() const override { return value_; }
    void restore(const std::any& saved) override {
        if (const T* v = std::any_cast<T>(&saved)) value_ = *v;
    }
    bool same(const std::any& a, const std::any& b) const override {
        const T* x = std::any_cast<T>(&a);
        const T* y = std::any_cast<T>(&b);
        return x && y && equal(*x, *y);
    }
    bool summarised() const override { return static_cast<bool>(summary_); }
    nlohmann::json summary() const override { return summary_ ? summary_(value_) : nlohmann::json(nullptr); }

private:
    static bool equal(const T& a, const T& b) {
        if constexpr (records::IsSharedPtr<T>::value) return a == b || (a && b && *a == *b);
        else return a == b;
    }
    static Summary plainSummary() {
        if constexpr (std::is_floating_point_v<T>) return [](const T& v) { return nlohmann::json(Store::decimal(v)); };
        else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>)
            return [](const T& v) { return nlohmann::json(v); };
        else return {};
    }
    static Changed plainChanged() {
        if constexpr (std::is_same_v<T, bool>) return [](const T& v) { return !v; };
        else if constexpr (std::is_arithmetic_v<T>) return [](const T& v) { return static_cast<T>(v + 1); };
        else if constexpr (std::is_same_v<T, std::string>) return [](const T& v) { return v + "~"; };
        else if constexpr (records::IsSharedPtr<T>::value)
            return [](const T& v) { return v ? T() : std::make_shared<typename T::element_type>(); };
        else if constexpr (records::IsOptional<T>::value)
            return [](const T& v) { return v ? T() : T(typename T::value_type()); };
        else return {};
    }

    T& value_;
    const T default_;
    Summary summary_;
    Changed changed_;
};

// What a record's declaration is handed: `field(name, value)` adds a field.
class RecordFields {
public:
    explicit RecordFields(std::vector<std::unique_ptr<RecordField>>& into) : into_(into) {}
    template <class T> RecordFieldOf<T>& operator()(const char* name, T& value) {
        auto f = std::make_unique<RecordFieldOf<T>>(name, value);
        RecordFieldOf<T>& ref = *f;
        into_.push_back(std::move(f));
        return ref;
    }

private:
    std::vector<std::unique_ptr<RecordField>>& into_;
};

class Records {
public:
    enum Kind { NotInSummary, InSummary };

    struct Record {
        std::string name;
        Kind kind = NotInSummary;
        std::vector<std::unique_ptr<RecordField>> fields;
    };

    // Registers a record (BRUNTHE_REGISTER_RECORD does). A second record of the
    // same name replaces the first.
    static bool add(const std::string& name, Kind kind, void (*declare)(RecordFields&));

    // Every record, by name.
    static const std::map<std::string, Record>& all();

    // Every field back to its default (a new run, a test).
    static void resetAll();

    // Every field's value at one moment.
    class Saved {
    public:
        bool operator==(const Saved& other) const;

    private:
        friend class Records;
        std::vector<std::any> values_;
    };
    static Saved save();
    static void restore(const Saved& saved);

    // The record's section of the summary: each summarised field under its name.
    static nlohmann::json summary(const Record& record);
    // Adds the summary section of every record InSummary to the runner's summary.
    static void addSummaries();

private:
    static std::map<std::string, Record>& registry();
};

#define BRUNTHE_REGISTER_RECORD(Name, kind)                                                                   \
    static void brunthe_record_fields_##Name(::brunthe::RecordFields& field);                                 \
    [[maybe_unused]] static const bool brunthe_record_##Name =                                                \
        ::brunthe::Records::add(#Name, kind, &brunthe_record_fields_##Name);                                  \
    static void brunthe_record_fields_##Name([[maybe_unused]] ::brunthe::RecordFields& field)

}  // namespace brunthe
