#pragma once
// The reply data model: a reply holds named tables, a table holds records, a
// record holds named field values. Every list owns what it holds and keeps
// insertion order; names may repeat. A record read from a reply holds only
// its values: the field names are held once for its table.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/TextUtil.h"

namespace pwmt {

// A text held in a store, where values may point at it: its length (a
// variable-length number, one byte below 128) and then its bytes.
struct HeldText {
    const char* at = nullptr;  // nullptr: the empty text
    std::string_view View() const noexcept {
        if (!at) return {};
        const auto* p = reinterpret_cast<const unsigned char*>(at);
        size_t n = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char c = *p++;
            n |= static_cast<size_t>(c & 0x7F) << shift;
            if (c < 0x80) break;
        }
        return {reinterpret_cast<const char*>(p), n};
    }
};

// The text of a value, in one pointer: it points at a text held for it
// elsewhere (in its table's store, or in texts the store keeps alive), or
// holds its own (marked in the pointer's top bit, never set in a user-space
// address on the machines this runs on). A copy always holds its own, so it
// never outlives what it points at.
class CellText {
public:
    CellText() noexcept = default;
    CellText(std::string_view text) { Own(text); }
    CellText(const std::string& text) : CellText(std::string_view(text)) {}
    CellText(const char* text) : CellText(std::string_view(text)) {}
    CellText(const CellText& other) : CellText(other.View()) {}
    CellText(CellText&& other) noexcept : p_(std::exchange(other.p_, 0)) {}
    CellText& operator=(const CellText& other) {
        if (this != &other) Assign(other.View());
        return *this;
    }
    CellText& operator=(CellText&& other) noexcept {
        if (this != &other) {
            Release();
            p_ = std::exchange(other.p_, 0);
        }
        return *this;
    }
    CellText& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    CellText& operator=(const std::string& text) { return *this = std::string_view(text); }
    CellText& operator=(const char* text) { return *this = std::string_view(text); }
    ~CellText() { Release(); }

    void assign(std::string_view text) { Assign(text); }
    // Points at a text held elsewhere that outlives this value (kept by the
    // value's store).
    void PointAt(HeldText text) noexcept {
        Release();
        p_ = reinterpret_cast<std::uintptr_t>(text.at);
    }
    std::string_view View() const noexcept {
        return HeldText{reinterpret_cast<const char*>(p_ & ~kOwned)}.View();
    }
    // Whether the value holds its own text; if not, the text it points at.
    bool Owned() const noexcept { return (p_ & kOwned) != 0; }
    HeldText Held() const noexcept {
        return Owned() ? HeldText{} : HeldText{reinterpret_cast<const char*>(p_)};
    }
    const char* data() const noexcept { return View().data(); }
    size_t size() const noexcept { return View().size(); }
    bool empty() const noexcept { return p_ == 0 || View().empty(); }
    std::string str() const { return std::string(View()); }
    operator std::string_view() const noexcept { return View(); }
    operator std::string() const { return str(); }
    friend bool operator==(const CellText& a, std::string_view b) noexcept { return a.View() == b; }
    friend std::ostream& operator<<(std::ostream& out, const CellText& text);

    // Bytes a held text of n bytes takes; writes one at `to`.
    static size_t HeldSize(size_t n) {
        size_t bytes = n + 1;
        for (; n >= 0x80; n >>= 7) ++bytes;
        return bytes;
    }
    static HeldText WriteHeld(char* to, std::string_view text);

private:
    static constexpr std::uintptr_t kOwned = std::uintptr_t{1} << (sizeof(void*) * 8 - 1);
    void Own(std::string_view text);
    void Assign(std::string_view text) {
        CellText copy(text);  // the text may be this value's own
        *this = std::move(copy);
    }
    void Release() noexcept {
        if (p_ & kOwned) delete[] reinterpret_cast<char*>(p_ & ~kOwned);
        p_ = 0;
    }

    std::uintptr_t p_ = 0;
};

// A plain value: no virtual destructor, so a table holds its values in a few
// large arrays rather than one heap block per field.
class TStringObject {
public:
    TStringObject() = default;
    explicit TStringObject(std::string_view value) : Value(value) {}
    CellText Value;
};

class TFieldValue final : public TStringObject {
public:
    using TStringObject::TStringObject;
};

namespace detail {

// The field names of the records of one table (or of one record built by
// hand). Names are appended, never changed or removed, and a name's place
// (its id) and its text stay put: records refer to names by id.
class FieldNames {
public:
    int Size() const { return static_cast<int>(names_.size()); }
    const std::string& At(int id) const { return names_[static_cast<size_t>(id)]; }
    // Appends the name (even one already held) and returns its id.
    int Add(std::string name);
    // The first id holding exactly this name; -1 when none.
    int FindExact(std::string_view name) const;
    // Calls fn(id) for every name equal to wanted without regard to case.
    template <class F>
    void ForEachMatch(std::string_view wanted, F&& fn) const {
        if (index_.empty()) {
            for (size_t i = 0; i < names_.size(); ++i)
                if (SameTextAscii(names_[i], wanted)) fn(static_cast<int>(i));
            return;
        }
        const uint32_t h = HashUpper(wanted);
        const size_t mask = index_.size() - 1;
        for (size_t s = h & mask; index_[s].id != -1; s = (s + 1) & mask) {
            if (index_[s].hash == h && SameTextAscii(At(index_[s].id), wanted)) fn(index_[s].id);
        }
    }
    static uint32_t HashUpper(std::string_view name) {
        uint32_t h = 2166136261u;
        for (unsigned char c : name) {
            if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
            h = (h ^ c) * 16777619u;
        }
        return h;
    }

private:
    // A few names are searched in order; past this many they are hashed.
    static constexpr size_t kIndexFrom = 16;
    struct Slot {
        uint32_t hash = 0;
        int id = -1;  // -1: free
    };
    void IndexName(int id);
    void RebuildIndex();

    std::deque<std::string> names_;  // a deque: names stay where they are as more come
    std::vector<Slot> index_;        // empty while there are few names
};

// What the records of one table read from a reply hold: every value's text
// in one growing store and every record's values side by side, in blocks
// that never move once written, so that records are views into them. Texts
// the values were pointed at later (a dictionary's) are kept alive here.
class TableStore {
public:
    TableStore() = default;
    TableStore(const TableStore&) = delete;
    TableStore& operator=(const TableStore&) = delete;
    // A copy of the text, held as long as the store.
    HeldText AddText(std::string_view text);
    // Room for n values side by side.
    TFieldValue* AddValues(size_t n);
    void Keep(const std::shared_ptr<const void>& owner) {
        if (!kept_.empty() && kept_.back() == owner) return;
        for (const auto& k : kept_)
            if (k == owner) return;
        kept_.push_back(owner);
    }
    // Bytes the store has taken.
    std::uint64_t Bytes() const { return bytes_; }

private:
    std::vector<std::unique_ptr<char[]>> texts_;
    char* textAt_ = nullptr;
    size_t textRoom_ = 0;
    size_t nextTextBlock_ = 4096;
    std::vector<std::unique_ptr<TFieldValue[]>> values_;
    TFieldValue* valueAt_ = nullptr;
    size_t valueRoom_ = 0;
    size_t nextValueBlock_ = 256;
    std::vector<std::shared_ptr<const void>> kept_;
    std::uint64_t bytes_ = 0;
};

}  // namespace detail

template <class T>
class TData {
public:
    TData() = default;
    TData(const TData&) = delete;
    TData& operator=(const TData&) = delete;
    TData(TData&&) noexcept = default;
    TData& operator=(TData&&) noexcept = default;
    ~TData() { Clear(); }

    int Count() const { return static_cast<int>(entries_.size()); }
    // Room for n entries, for readers that know how many are coming.
    void Reserve(int n) {
        if (n > 0) entries_.reserve(static_cast<size_t>(n));
    }
    const std::string& GetName(int index) const {
        return entries_.at(static_cast<size_t>(index)).first;
    }
    T* GetObject(int index) const { return entries_.at(static_cast<size_t>(index)).second.get(); }

    // The object of the last entry whose name matches (trimmed, case-insensitive).
    T* FindByName(const std::string& name) const {
        const std::string wanted = Trim(name);
        if (!index_.empty()) {
            const IndexSlot* slot = FindSlot(wanted, HashName(wanted));
            return slot ? entries_[static_cast<size_t>(slot->last)].second.get() : nullptr;
        }
        for (size_t i = entries_.size(); i-- > 0;) {
            if (SameTextAscii(entries_[i].first, wanted)) return entries_[i].second.get();
        }
        return nullptr;
    }

    // Replaces the object of the first matching entry, or appends a new entry
    // under the name exactly as given.
    void SetItem(std::unique_ptr<T> object, const std::string& name) {
        const std::string wanted = Trim(name);
        if (!index_.empty()) {
            if (const IndexSlot* slot = FindSlot(wanted, HashName(wanted))) {
                entries_[static_cast<size_t>(slot->first)].second = std::move(object);
                return;
            }
        } else {
            for (auto& entry : entries_) {
                if (SameTextAscii(entry.first, wanted)) {
                    entry.second = std::move(object);
                    return;
                }
            }
        }
        Append(name, std::move(object));
    }

protected:
    // Frees every entry, last entry first.
    void Clear() {
        while (!entries_.empty()) entries_.pop_back();
        index_.clear();
        distinct_ = 0;
    }
    void Append(std::string name, std::unique_ptr<T> object) {
        entries_.emplace_back(std::move(name), std::move(object));
        if (!index_.empty()) {
            IndexEntry(entries_.size() - 1);
        } else if (entries_.size() > kIndexFrom) {
            RebuildIndex();
        }
    }
    const std::vector<std::pair<std::string, std::unique_ptr<T>>>& Entries() const {
        return entries_;
    }

private:
    // Narrow lists (nearly every record and reply) are searched in order and
    // carry no index; past this width the names are hashed (upper-cased), so
    // a record of any width is built and read in linear time.
    static constexpr size_t kIndexFrom = 256;
    struct IndexSlot {
        int first = -1;  // -1: free
        int last = -1;
        uint32_t hash = 0;
    };

    static uint32_t HashName(std::string_view name) {
        uint32_t h = 2166136261u;
        for (unsigned char c : name) {
            if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
            h = (h ^ c) * 16777619u;
        }
        return h;
    }
    const IndexSlot* FindSlot(std::string_view wanted, uint32_t h) const {
        const size_t mask = index_.size() - 1;
        for (size_t s = h & mask; index_[s].first != -1; s = (s + 1) & mask) {
            if (index_[s].hash == h &&
                SameTextAscii(entries_[static_cast<size_t>(index_[s].first)].first, wanted))
                return &index_[s];
        }
        return nullptr;
    }
    void IndexEntry(size_t i) {
        const std::string& name = entries_[i].first;
        const uint32_t h = HashName(name);
        const size_t mask = index_.size() - 1;
        size_t s = h & mask;
        for (; index_[s].first != -1; s = (s + 1) & mask) {
            if (index_[s].hash == h &&
                SameTextAscii(entries_[static_cast<size_t>(index_[s].first)].first, name)) {
                index_[s].last = static_cast<int>(i);
                return;
            }
        }
        index_[s] = {static_cast<int>(i), static_cast<int>(i), h};
        if (++distinct_ * 2 > index_.size()) RebuildIndex();
    }
    // Room for four times the entries: the rebuild itself never grows it.
    void RebuildIndex() {
        size_t room = 64;
        while (room < entries_.size() * 4) room *= 2;
        index_.assign(room, IndexSlot{});
        distinct_ = 0;
        for (size_t i = 0; i < entries_.size(); ++i) IndexEntry(i);
    }

    std::vector<std::pair<std::string, std::unique_ptr<T>>> entries_;
    std::vector<IndexSlot> index_;  // empty while the list is narrow
    size_t distinct_ = 0;
};

// One record: its values in one array, in field order; the field names
// live in a FieldNames shared with the other records of its table (a reply
// of ten thousand records holds each name once). The lookup rules are those
// of TData: the last match by trimmed name without regard to case; SetItem
// replaces the first match or appends under the name as given.
class TDataRecord {
public:
    TDataRecord() = default;
    TDataRecord(const TDataRecord&) = delete;
    TDataRecord& operator=(const TDataRecord&) = delete;
    TDataRecord(TDataRecord&& other) noexcept { *this = std::move(other); }
    TDataRecord& operator=(TDataRecord&& other) noexcept;
    ~TDataRecord() = default;

    int Count() const { return count_; }
    void Reserve(int n);
    const std::string& GetName(int index) const {
        CheckIndex(index);
        return names_->At(IdAt(index));
    }
    // The value of the field at an index. Valid until a field is appended.
    TFieldValue* GetObject(int index) const {
        CheckIndex(index);
        return values_ + index;
    }
    // The value of the last field whose name matches (trimmed, case-insensitive).
    TFieldValue* FindByName(const std::string& name) const {
        const int at = Find(TrimmedView(name), true);
        return at < 0 ? nullptr : GetObject(at);
    }
    // Replaces the value of the first matching field, or appends a field
    // under the name exactly as given.
    void SetItem(std::unique_ptr<TFieldValue> object, const std::string& name);

    // Empty for a missing field and for a stored "NULL" in any letter case.
    std::string GetValue(const std::string& fieldName) const;
    void SetValue(const std::string& fieldName, const std::string& text);
    // Appends without looking for the name: for readers that already know the
    // name is new to the record. The text is trimmed as by SetValue.
    void AppendNewField(const std::string& fieldName, std::string_view text) {
        Append(fieldName, TFieldValue(Trim(text)));
    }
    // Keeps texts alive as long as the record: values may then be pointed at
    // them (CellText::PointAt) instead of holding copies.
    void KeepAlive(const std::shared_ptr<const void>& owner);
    // What the texts its values point at live in (nothing for a record built
    // by hand): whoever keeps it may point at them too.
    std::shared_ptr<const void> Store() const { return store_; }

private:
    friend class TableRecordBuilder;
    friend class FieldsNamed;
    friend std::unique_ptr<TDataRecord> CloneRecord(const TDataRecord& record);

    static std::string_view TrimmedView(std::string_view s) {
        size_t b = 0, e = s.size();
        while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
        while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
        return s.substr(b, e - b);
    }
    void CheckIndex(int index) const;
    int IdAt(int index) const {
        const auto i = static_cast<size_t>(index);
        switch (idBytes_) {
            case 0: return index;
            case 1: return ids_[i];
            case 2: return reinterpret_cast<const uint16_t*>(ids_.get())[i];
            default: return static_cast<int>(reinterpret_cast<const uint32_t*>(ids_.get())[i]);
        }
    }
    void SetIds(const std::vector<uint32_t>& ids, int nameCount);
    // The place of the last (or first) field with that name; -1 when none.
    int Find(std::string_view trimmedName, bool last) const;
    void Append(std::string_view name, TFieldValue value);
    // Gives the record names of its own before it adds one: shared names
    // are never changed once their table is handed out.
    void OwnNames();
    // Moves the values out of the table's store into the record's own array,
    // so that one more can follow them.
    void OwnValues();

    std::shared_ptr<detail::FieldNames> names_;
    // Field i is name id i, or (idBytes_ 1, 2 or 4) the id held in ids_ at i
    // in as few bytes as the table's names need. Set only by the builder and
    // by a copy: a record that appends a field takes names of its own.
    std::unique_ptr<uint8_t[]> ids_;
    uint8_t idBytes_ = 0;
    // The values: in the table's store (a record read from a reply) or in own_.
    TFieldValue* values_ = nullptr;
    int count_ = 0;
    std::vector<TFieldValue> own_;
    std::shared_ptr<detail::TableStore> store_;  // what values_ and their texts live in
};

// Builds the records of one table as a reader meets them: one FieldNames for
// the table, each record only its values (and, when its fields are not the
// table's names in order, their ids). Set follows SetValue's rules.
class TableRecordBuilder {
public:
    // A new table: names and store start afresh.
    void BeginTable();
    // expected: how many fields are coming (room is made for that many).
    void BeginRecord(int expected = -1);
    // key: a pointer that stands for this name while the table is read (an
    // interned name), or nullptr; it only speeds up finding the name.
    void Set(std::string_view name, std::string_view value, const void* key = nullptr);
    // The record, or nothing when no field was set.
    std::unique_ptr<TDataRecord> TakeRecord();
    // Bytes the current table's store has taken.
    std::uint64_t StoreBytes() const { return store_ ? store_->Bytes() : 0; }

private:
    // Past this width a record in an order of its own gets names of its own.
    static constexpr size_t kWide = 256;
    int NameId(std::string_view name, const void* key);

    std::shared_ptr<detail::FieldNames> names_;
    std::shared_ptr<detail::TableStore> store_;
    std::vector<int> group_;      // per name id: the first id of the same name in any case
    std::vector<uint32_t> seen_;  // per group: the record that last set it
    std::vector<int> place_;      // per group: its field's place in that record
    struct KeySlot {
        const void* key = nullptr;  // nullptr: free
        const std::string* name = nullptr;
        int id = 0;
    };
    size_t KeySlotOf(const void* key) const;
    std::vector<KeySlot> keys_;  // open hash: key -> name id
    size_t keyCount_ = 0;
    std::vector<HeldText> values_;  // of the record being built, in the store
    std::vector<uint32_t> ids_;     // of the record being built
    bool building_ = false;
    uint32_t serial_ = 0;
    int width_ = 0;
};

// The fields of one name (equal without regard to case, not trimmed) in the
// records of a table. The records of a reply share their field names, so the
// names are compared once per set of names, not once per record: a column of
// a hundred thousand records costs a look at each record's places only.
class FieldsNamed {
public:
    explicit FieldsNamed(std::string name) : name_(std::move(name)) {}
    // Calls fn(TFieldValue&) for each field of the record with the name, in
    // field order. fn may change values, not add or remove fields.
    template <class F>
    void ForEach(TDataRecord& record, F&& fn) {
        if (record.count_ == 0) return;
        const detail::FieldNames* names = record.names_.get();
        if (names != names_ || names->Size() != size_) Learn(*names);
        if (ids_.empty()) return;
        const int count = record.Count();
        if (record.idBytes_ == 0) {
            // Field i is name i: the places are the ids (ascending).
            for (int id : ids_) {
                if (id >= count) break;
                fn(record.values_[id]);
            }
            return;
        }
        if (record.idBytes_ == 1 && ids_.size() == 1 && ids_.front() < 256) {
            // One name, ids of a byte (most replies): its places found by a
            // byte search rather than a look at every field.
            const uint8_t* ids = record.ids_.get();
            const auto wanted = static_cast<unsigned char>(ids_.front());
            for (const void* at = std::memchr(ids, wanted, static_cast<size_t>(count)); at;) {
                const auto i = static_cast<int>(static_cast<const uint8_t*>(at) - ids);
                fn(record.values_[i]);
                at = i + 1 < count
                         ? std::memchr(ids + i + 1, wanted, static_cast<size_t>(count - i - 1))
                         : nullptr;
            }
            return;
        }
        for (int i = 0; i < count; ++i) {
            const int id = record.IdAt(i);
            for (int wanted : ids_)
                if (wanted == id) {
                    fn(record.values_[i]);
                    break;
                }
        }
    }

    // The place of the last field of the record with the name (the field
    // GetValue reads), or -1 when it has none.
    int LastIn(const TDataRecord& record) {
        if (record.count_ == 0) return -1;
        const detail::FieldNames* names = record.names_.get();
        if (names != names_ || names->Size() != size_) Learn(*names);
        if (ids_.empty()) return -1;
        const int count = record.Count();
        if (record.idBytes_ == 0) {
            for (size_t k = ids_.size(); k-- > 0;)
                if (ids_[k] < count) return ids_[k];
            return -1;
        }
        if (record.idBytes_ == 1 && ids_.size() == 1 && ids_.front() < 256) {
            const uint8_t* ids = record.ids_.get();
            const void* at = ::memrchr(ids, ids_.front(), static_cast<size_t>(count));
            return at ? static_cast<int>(static_cast<const uint8_t*>(at) - ids) : -1;
        }
        for (int i = count; i-- > 0;) {
            const int id = record.IdAt(i);
            for (int wanted : ids_)
                if (wanted == id) return i;
        }
        return -1;
    }

    // For reading many names of one record: the place of the last field of
    // each name id, filled in one pass over the record; false (and nothing
    // filled) when its fields are its table's names in order, where LastIn
    // needs no help.
    static bool LastPlaces(const TDataRecord& record, std::vector<int>& placeOfId) {
        if (record.idBytes_ == 0 || !record.names_) return false;
        placeOfId.assign(static_cast<size_t>(record.names_->Size()), -1);
        for (int i = 0; i < record.Count(); ++i) placeOfId[static_cast<size_t>(record.IdAt(i))] = i;
        return true;
    }
    // LastIn with the places LastPlaces filled for this record (or nullptr).
    int LastIn(const TDataRecord& record, const std::vector<int>* placeOfId) {
        if (!placeOfId) return LastIn(record);
        const detail::FieldNames* names = record.names_.get();
        if (names != names_ || names->Size() != size_) Learn(*names);
        int best = -1;
        for (int id : ids_)
            if (static_cast<size_t>(id) < placeOfId->size())
                best = std::max(best, (*placeOfId)[static_cast<size_t>(id)]);
        return best;
    }

private:
    void Learn(const detail::FieldNames& names);

    std::string name_;
    const detail::FieldNames* names_ = nullptr;  // the set of names ids_ belongs to
    int size_ = -1;                              // its size when learnt
    std::vector<int> ids_;                       // ascending
};

class TDataTable : public TData<TDataRecord> {
public:
    TDataTable() = default;
    explicit TDataTable(std::string name) : TableName(std::move(name)) {}
    void AddRecord(std::unique_ptr<TDataRecord> record) { Append("", std::move(record)); }
    TDataRecord* GetRecord(int index) const { return GetObject(index); }
    std::string TableName;
};

class TDataTableList : public TData<TDataTable> {
public:
    TDataTableList() = default;
    TDataTableList(TDataTableList&&) noexcept = default;
    TDataTableList& operator=(TDataTableList&&) noexcept = default;
    ~TDataTableList();
    // A large reply's records are many small blocks that the allocator keeps
    // once freed: they go back to the system when this list is freed.
    void GiveMemoryBackWhenFreed() { giveMemoryBack_ = true; }

    void AddTable(std::unique_ptr<TDataTable> table) {
        std::string name = table->TableName;
        Append(std::move(name), std::move(table));
    }
    // The last table of the name; failing that, the first whose stored name
    // equals the untrimmed name without regard to case; nullptr when none.
    TDataTable* FindTable(const std::string& name) const;
    TDataTable* GetTable(int index) const { return GetObject(index); }

private:
    bool giveMemoryBack_ = false;
};

std::unique_ptr<TDataRecord> CloneRecord(const TDataRecord& record);

}  // namespace pwmt
