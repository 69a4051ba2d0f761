/*
 * Keeps one name-sorted map of records, filled by add() and walked by everything else. Saved holds
 * bare values without names, matched to fields by position in that walk. A snapshot therefore only
 * fits while the registered records and fields stay the same.
 */
#include "Records.h"

#include "Events.h"

namespace brunthe {

// Built on first use, since add() runs from static initialisers of other .cpp files, whose order
// is not fixed.
std::map<std::string, Records::Record>& Records::registry() {
    static std::map<std::string, Record> r;
    return r;
}

bool Records::add(const std::string& name, Kind kind, void (*declare)(RecordFields&)) {
    Record record{name, kind, {}};
    RecordFields fields(record.fields);
    declare(fields);
    registry()[name] = std::move(record);
    return true;
}

const std::map<std::string, Records::Record>& Records::all() { return registry(); }

void Records::resetAll() {
    for (auto& [name, record] : registry())
        for (auto& f : record.fields) f->reset();
}

Records::Saved Records::save() {
    Saved s;
    for (auto& [name, record] : registry())
        for (auto& f : record.fields) s.values_.push_back(f->save());
    return s;
}

void Records::restore(const Saved& saved) {
    size_t i = 0;
    // With fewer saved values than fields, the remaining fields keep their current values.
    for (auto& [name, record] : registry())
        for (auto& f : record.fields)
            if (i < saved.values_.size()) f->restore(saved.values_[i++]);
}

bool Records::Saved::operator==(const Saved& other) const {
    if (values_.size() != other.values_.size()) return false;
    size_t i = 0;
    for (auto& [name, record] : registry())
        for (auto& f : record.fields) {
            // Two empty snapshots compare unequal once a field is registered: 0 >= 0 holds at the
            // first one.
            if (i >= values_.size() || !f->same(values_[i], other.values_[i])) return false;
            ++i;
        }
    return true;
}

nlohmann::json Records::summary(const Record& record) {
    nlohmann::json out = nlohmann::json::object();
    for (auto& f : record.fields)
        if (f->summarised()) out[f->name()] = f->summary();
    return out;
}

void Records::addSummaries() {
    for (auto& [name, record] : registry()) {
        if (record.kind != InSummary) continue;
        // Map nodes stay put on later inserts, so the pointer holds and the section is computed
        // when called.
        const Record* r = &record;
        Events::addSummary(name, [r] { return summary(*r); });
    }
}

}  // namespace brunthe
