/*
 * Keeps table records compact: a table's field names live once in a shared FieldNames list, its
 * texts and value cells in a TableStore arena, and each TDataRecord points into both, taking
 * private copies only when changed. TableRecordBuilder fills records by BeginTable, then per
 * record BeginRecord, Set calls and TakeRecord, folding names that differ only in letter case into
 * one field. Lookups match names in any case, the last match winning on reads and the first on
 * writes.
 */
#include "foundation/UnitDataModel.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <ostream>
#include <stdexcept>

namespace pwmt {

namespace detail {

// Below kIndexFrom names a linear scan serves; past it the index is built once, and every later
// name is added to it.
int FieldNames::Add(std::string name) {
    names_.push_back(std::move(name));
    const int id = Size() - 1;
    if (!index_.empty()) {
        IndexName(id);
    } else if (names_.size() > kIndexFrom) {
        RebuildIndex();
    }
    return id;
}

// Names may repeat and probing walks the whole run, so the lowest id with that exact spelling
// wins, as in the linear scan; a hash match alone decides nothing.
int FieldNames::FindExact(std::string_view name) const {
    if (index_.empty()) {
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return static_cast<int>(i);
        return -1;
    }
    const uint32_t h = HashUpper(name);
    const size_t mask = index_.size() - 1;
    int found = -1;
    for (size_t s = h & mask; index_[s].id != -1; s = (s + 1) & mask) {
        if (index_[s].hash == h && At(index_[s].id) == name &&
            (found == -1 || index_[s].id < found))
            found = index_[s].id;
    }
    return found;
}

void FieldNames::IndexName(int id) {
    // Load stays at most one half: with 64 slots the 33rd name rebuilds to 256 (4 × 33 = 132,
    // rounded up to a power of two).
    if ((names_.size()) * 2 > index_.size()) {
        RebuildIndex();  // indexes every name, this one included
        return;
    }
    const uint32_t h = HashUpper(At(id));
    const size_t mask = index_.size() - 1;
    size_t s = h & mask;
    while (index_[s].id != -1) s = (s + 1) & mask;
    index_[s] = {h, id};
}

// Room for four times the names, so that the next ones go in without a rebuild.
void FieldNames::RebuildIndex() {
    // A power-of-two size lets a mask replace modulo; e.g. 20 names need 80, giving 128 slots.
    size_t room = 64;
    while (room < names_.size() * 4) room *= 2;
    index_.assign(room, Slot{});
    const size_t mask = room - 1;
    for (size_t i = 0; i < names_.size(); ++i) {
        const uint32_t h = HashUpper(names_[i]);
        size_t s = h & mask;
        while (index_[s].id != -1) s = (s + 1) & mask;
        index_[s] = {h, static_cast<int>(i)};
    }
}

namespace {
// The store's blocks grow to this size; a longer text gets a block of its own.
constexpr size_t kLargestTextBlock = size_t{4} << 20;
constexpr size_t kLargestValueBlock = size_t{64} << 10;  // values
}  // namespace

// An empty text takes no room. When the text does not fit, the rest of the current block is
// abandoned and a new one opens, at least the text's size, later block sizes doubling up to 4 MiB;
// bytes_ counts whole blocks, not bytes used.
HeldText TableStore::AddText(std::string_view text) {
    if (text.empty()) return {};
    const size_t need = CellText::HeldSize(text.size());
    if (need > textRoom_) {
        const size_t block = std::max(need, nextTextBlock_);
        nextTextBlock_ = std::min(nextTextBlock_ * 2, kLargestTextBlock);
        texts_.push_back(std::make_unique_for_overwrite<char[]>(block));
        textAt_ = texts_.back().get();
        textRoom_ = block;
        bytes_ += block;
    }
    const HeldText held = CellText::WriteHeld(textAt_, text);
    textAt_ += need;
    textRoom_ -= need;
    return held;
}

// Same scheme for value cells, capped at 64 Ki cells; the n cells returned are contiguous.
TFieldValue* TableStore::AddValues(size_t n) {
    if (n > valueRoom_) {
        const size_t block = std::max(n, nextValueBlock_);
        nextValueBlock_ = std::min(nextValueBlock_ * 2, kLargestValueBlock);
        values_.push_back(std::make_unique<TFieldValue[]>(block));
        valueAt_ = values_.back().get();
        valueRoom_ = block;
        bytes_ += block * sizeof(TFieldValue);
    }
    TFieldValue* at = valueAt_;
    valueAt_ += n;
    valueRoom_ -= n;
    return at;
}

}  // namespace detail

// The length goes first, seven bits per byte starting with the lowest, a set top bit meaning more
// follow; 300 becomes 0xAC 0x02, then the bytes, unterminated.
HeldText CellText::WriteHeld(char* to, std::string_view text) {
    char* at = to;
    size_t n = text.size();
    for (; n >= 0x80; n >>= 7) *at++ = static_cast<char>(0x80 | (n & 0x7F));
    *at++ = static_cast<char>(n);
    std::memcpy(at, text.data(), text.size());
    return {to};
}

// Ownership is marked by setting kOwned in the stored address, so an address already carrying that
// bit could not be told from a borrowed one and is refused.
void CellText::Own(std::string_view text) {
    if (text.empty()) return;
    char* block = new char[HeldSize(text.size())];
    WriteHeld(block, text);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    if (address & kOwned) {  // not on this machine; kept sound anyway
        delete[] block;
        throw std::runtime_error("CellText: an address with its top bit set");
    }
    p_ = address | kOwned;
}

std::ostream& operator<<(std::ostream& out, const CellText& text) { return out << text.View(); }

TDataRecord& TDataRecord::operator=(TDataRecord&& other) noexcept {
    if (this == &other) return *this;
    names_ = std::move(other.names_);
    ids_ = std::move(other.ids_);
    idBytes_ = std::exchange(other.idBytes_, 0);
    // Whether values_ points into own_ or into the store is decided before own_ moves; the
    // moved-from record is left with no values.
    const bool own = other.values_ != nullptr && other.values_ == other.own_.data();
    own_ = std::move(other.own_);
    values_ = own ? own_.data() : other.values_;
    count_ = std::exchange(other.count_, 0);
    other.values_ = nullptr;
    other.own_.clear();
    store_ = std::move(other.store_);
    return *this;
}

void TDataRecord::Reserve(int n) {
    if (n <= 0) return;
    // Reserving only applies to the record's own vector, and values_ is reread because reserve may
    // reallocate.
    OwnValues();
    own_.reserve(static_cast<size_t>(n));
    values_ = own_.data();
}

void TDataRecord::OwnValues() {
    // The capacity check keeps an empty record, whose values_ and own_.data() are both null, from
    // counting as already owning.
    if (values_ == own_.data() && (count_ > 0 || own_.capacity() > 0)) return;
    std::vector<TFieldValue> own;
    own.reserve(static_cast<size_t>(count_) + 1);
    // The store's values belong to this record alone: they move, and texts
    // they point at stay alive with the store the record keeps.
    for (int i = 0; i < count_; ++i) own.push_back(std::move(values_[i]));
    own_ = std::move(own);
    values_ = own_.data();
}

void TDataRecord::KeepAlive(const std::shared_ptr<const void>& owner) {
    if (!store_) store_ = std::make_shared<detail::TableStore>();
    store_->Keep(owner);
}

void TDataRecord::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("TDataRecord: no field at index " + std::to_string(index));
}

// With idBytes_ zero, field positions follow the name list, so a position equals its id; otherwise
// the packed ids are searched. Over all ids ForEachMatch reports, the greatest or least position
// wins: fields "Amt", "AMT" give 1 with last and 0 without.
int TDataRecord::Find(std::string_view trimmedName, bool last) const {
    if (count_ == 0) return -1;
    int best = -1;
    names_->ForEachMatch(trimmedName, [&](int id) {
        int at = -1;
        if (idBytes_ == 0) {
            at = id < Count() ? id : -1;
        } else if (last) {
            for (int i = Count(); i-- > 0;)
                if (IdAt(i) == id) {
                    at = i;
                    break;
                }
        } else {
            for (int i = 0; i < Count(); ++i)
                if (IdAt(i) == id) {
                    at = i;
                    break;
                }
        }
        if (at >= 0 && (best < 0 || (last ? at > best : at < best))) best = at;
    });
    return best;
}

void TDataRecord::SetIds(const std::vector<uint32_t>& ids, int nameCount) {
    // The narrowest width holding every id: 300 names need two bytes per field.
    idBytes_ = nameCount <= 0x100 ? 1 : nameCount <= 0x10000 ? 2 : 4;
    ids_ = std::make_unique<uint8_t[]>(ids.size() * idBytes_);
    for (size_t i = 0; i < ids.size(); ++i) {
        switch (idBytes_) {
            case 1: ids_[i] = static_cast<uint8_t>(ids[i]); break;
            case 2:
                reinterpret_cast<uint16_t*>(ids_.get())[i] = static_cast<uint16_t>(ids[i]);
                break;
            default: reinterpret_cast<uint32_t*>(ids_.get())[i] = ids[i]; break;
        }
    }
}

// Gives the record a private name list in field order, so each position equals its id again and
// the packed ids can go.
void TDataRecord::OwnNames() {
    auto own = std::make_shared<detail::FieldNames>();
    for (int i = 0; i < Count(); ++i) own->Add(GetName(i));
    names_ = std::move(own);
    ids_.reset();
    idBytes_ = 0;
}

void TDataRecord::Append(std::string_view name, TFieldValue value) {
    if (!names_) {
        names_ = std::make_shared<detail::FieldNames>();
        ids_.reset();  // a record moved from
        idBytes_ = 0;
    } else if (idBytes_ != 0 || names_.use_count() > 1 || names_->Size() != Count()) {
        OwnNames();
    }
    names_->Add(std::string(name));
    OwnValues();
    own_.push_back(std::move(value));
    values_ = own_.data();
    ++count_;
}

void TDataRecord::SetItem(std::unique_ptr<TFieldValue> object, const std::string& name) {
    TFieldValue value = object ? std::move(*object) : TFieldValue();
    // Changes the first field matching the trimmed name in any case; only with no match is a field
    // added, under the name as given.
    const int at = Find(TrimmedView(name), false);
    if (at >= 0) {
        values_[at] = std::move(value);
    } else {
        Append(name, std::move(value));
    }
}

std::string TDataRecord::GetValue(const std::string& fieldName) const {
    const int at = Find(TrimmedView(fieldName), true);
    if (at < 0) return "";
    const std::string_view v = values_[at].Value.View();
    // A missing field and the text NULL in any letter case both read as empty.
    if (SameTextAscii(v, "NULL")) return "";
    return std::string(v);
}

void TDataRecord::SetValue(const std::string& fieldName, const std::string& text) {
    SetItem(std::make_unique<TFieldValue>(Trim(text)), fieldName);
}

void TableRecordBuilder::BeginTable() {
    names_ = std::make_shared<detail::FieldNames>();
    store_ = std::make_shared<detail::TableStore>();
    group_.clear();
    seen_.clear();
    place_.clear();
    keys_.clear();
    keyCount_ = 0;
    width_ = 0;
}

void TableRecordBuilder::BeginRecord(int expected) {
    if (!names_) BeginTable();
    building_ = true;
    values_.clear();
    // Without an expected count, the previous record's width is reserved, as rows of one table
    // mostly share their fields.
    values_.reserve(static_cast<size_t>(expected >= 0 ? expected : width_));
    ids_.clear();
    // serial_ stamps the groups this record has seen, so seen_ need no clearing per record; only
    // on wrap to zero is it cleared, lest an old stamp equal a new serial.
    if (++serial_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0u);
        serial_ = 1;
    }
}

size_t TableRecordBuilder::KeySlotOf(const void* key) const {
    // Multiplying by an odd constant spreads aligned addresses, whose low bits are mostly zero,
    // and the high half picks the slot.
    const uint64_t mixed =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 32) & (keys_.size() - 1);
}

int TableRecordBuilder::NameId(std::string_view name, const void* key) {
    if (key && !keys_.empty()) {
        // Mostly one probe: the key's name is checked, so a key never decides alone.
        const size_t mask = keys_.size() - 1;
        for (size_t s = KeySlotOf(key); keys_[s].key; s = (s + 1) & mask) {
            if (keys_[s].key != key) continue;
            const std::string& known = *keys_[s].name;
            if (known.size() == name.size() &&
                std::memcmp(known.data(), name.data(), name.size()) == 0)
                return keys_[s].id;
            break;
        }
    }
    // A new name's group is the lowest id matching it in any case, so "Code" after "CODE" shares
    // that field; seen_ and place_ grow by one entry per id.
    int id = names_->FindExact(name);
    if (id < 0) {
        id = names_->Add(std::string(name));
        int group = id;
        names_->ForEachMatch(name, [&](int other) { group = std::min(group, other); });
        group_.push_back(group);
        seen_.push_back(0);
        place_.push_back(0);
    }
    if (key) {
        // Before passing half full, the key cache is rehashed into twice the slots, at least 64,
        // and keyCount_ is recounted.
        if ((keyCount_ + 1) * 2 > keys_.size()) {
            std::vector<KeySlot> old;
            old.swap(keys_);
            keys_.assign(std::max<size_t>(64, old.size() * 2), KeySlot{});
            keyCount_ = 0;
            for (const KeySlot& entry : old) {
                if (!entry.key) continue;
                size_t s = KeySlotOf(entry.key);
                while (keys_[s].key) s = (s + 1) & (keys_.size() - 1);
                keys_[s] = entry;
                ++keyCount_;
            }
        }
        size_t s = KeySlotOf(key);
        while (keys_[s].key && keys_[s].key != key) s = (s + 1) & (keys_.size() - 1);
        if (!keys_[s].key) ++keyCount_;
        keys_[s] = {key, &names_->At(id), id};
    }
    return id;
}

void TableRecordBuilder::Set(std::string_view name, std::string_view value, const void* key) {
    const int id = NameId(name, key);
    const auto group = static_cast<size_t>(group_[static_cast<size_t>(id)]);
    // The value is stored before the repeat check, so a repeated name leaves its earlier text
    // unused in the store.
    const HeldText text = store_->AddText(TDataRecord::TrimmedView(value));
    if (seen_[group] == serial_) {
        // The same name again, in any letter case: it keeps its place and takes the later value.
        values_[static_cast<size_t>(place_[group])] = text;
        return;
    }
    seen_[group] = serial_;
    place_[group] = static_cast<int>(values_.size());
    ids_.push_back(static_cast<uint32_t>(id));
    values_.push_back(text);
}

// No record open or no fields gives null; width_ takes the field count either way. Values point at
// the store's texts, kept alive by the shared store.
std::unique_ptr<TDataRecord> TableRecordBuilder::TakeRecord() {
    if (!building_) return nullptr;
    building_ = false;
    const size_t n = ids_.size();
    width_ = static_cast<int>(n);
    if (n == 0) return nullptr;
    auto record = std::make_unique<TDataRecord>();
    record->names_ = names_;
    record->store_ = store_;
    record->values_ = store_->AddValues(n);
    record->count_ = static_cast<int>(n);
    for (size_t i = 0; i < n; ++i) record->values_[i].Value.PointAt(values_[i]);
    bool inOrder = true;
    // Ids 0, 1, 2… in field order need no map; any other order, e.g. fields 2, 0, 1, does.
    for (size_t i = 0; i < n && inOrder; ++i) inOrder = ids_[i] == i;
    if (inOrder) return record;
    if (n > kWide) {
        // A wide record in an order of its own gets its own names, so that
        // looking its fields up stays a hash away.
        auto own = std::make_shared<detail::FieldNames>();
        for (uint32_t id : ids_) own->Add(names_->At(static_cast<int>(id)));
        record->names_ = std::move(own);
    } else {
        record->SetIds(ids_, names_->Size());
    }
    return record;
}

void FieldsNamed::Learn(const detail::FieldNames& names) {
    names_ = &names;
    size_ = names.Size();
    ids_.clear();
    for (int id = 0; id < size_; ++id)
        if (SameTextAscii(names.At(id), name_)) ids_.push_back(id);
}

TDataTableList::~TDataTableList() {
    Clear();
    // malloc_trim asks glibc to return freed heap pages to the system once every table is gone.
    if (giveMemoryBack_) ::malloc_trim(0);
}

TDataTable* TDataTableList::FindTable(const std::string& name) const {
    // An exact name match first; otherwise the first table whose name matches in any letter case.
    if (TDataTable* t = FindByName(name)) return t;
    for (int i = 0; i < Count(); ++i) {
        if (SameTextAscii(GetName(i), name)) return GetTable(i);
    }
    return nullptr;
}

std::unique_ptr<TDataRecord> CloneRecord(const TDataRecord& record) {
    auto copy = std::make_unique<TDataRecord>();
    bool plainNames = true;
    for (int i = 0; i < record.Count() && plainNames; ++i) {
        const std::string& name = record.GetName(i);
        plainNames = !name.empty() && static_cast<unsigned char>(name.front()) > ' ' &&
                     static_cast<unsigned char>(name.back()) > ' ';
    }
    if (!plainNames) {
        // A name with blanks around it is not found by its own name: take
        // each value the long way, as a lookup gives it.
        for (int i = 0; i < record.Count(); ++i) {
            const std::string& name = record.GetName(i);
            copy->SetValue(name, record.GetValue(name));
        }
        return copy;
    }
    // Names of one record are unique, so each field's own value is what a
    // lookup of its name gives.
    copy->names_ = record.names_;
    if (record.idBytes_ != 0) {
        const size_t bytes = static_cast<size_t>(record.count_) * record.idBytes_;
        copy->ids_ = std::make_unique<uint8_t[]>(bytes);
        std::copy(record.ids_.get(), record.ids_.get() + bytes, copy->ids_.get());
        copy->idBytes_ = record.idBytes_;
    }
    copy->own_.reserve(static_cast<size_t>(record.count_));
    for (int i = 0; i < record.count_; ++i) {
        const std::string_view v = record.values_[i].Value.View();
        copy->own_.emplace_back(SameTextAscii(v, "NULL") ? std::string_view() : v);
    }
    copy->values_ = copy->own_.data();
    copy->count_ = record.count_;
    return copy;
}

}  // namespace pwmt
