#pragma once
// The reply data model: a reply holds named tables, a table holds records, a
// record holds named field values. Every list owns what it holds and keeps
// insertion order; names may repeat.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TextUtil.h"

namespace pwmt {

class TStringObject {
public:
    TStringObject() = default;
    explicit TStringObject(std::string value) : Value(std::move(value)) {}
    virtual ~TStringObject() = default;
    std::string Value;
};

class TFieldValue : public TStringObject {
public:
    using TStringObject::TStringObject;
};

template <class T>
class TData {
public:
    TData() = default;
    TData(const TData&) = delete;
    TData& operator=(const TData&) = delete;
    TData(TData&&) noexcept = default;
    TData& operator=(TData&&) noexcept = default;
    ~TData() {
        // Last entry first.
        while (!entries_.empty()) entries_.pop_back();
    }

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

class TDataRecord : public TData<TFieldValue> {
public:
    // Empty for a missing field and for a stored "NULL" in any letter case.
    std::string GetValue(const std::string& fieldName) const;
    void SetValue(const std::string& fieldName, const std::string& text);
    // Appends without looking for the name: for readers that already know the
    // name is new to the record. The text is trimmed as by SetValue.
    void AppendNewField(const std::string& fieldName, std::string_view text) {
        Append(fieldName, std::make_unique<TFieldValue>(Trim(text)));
    }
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
    void AddTable(std::unique_ptr<TDataTable> table) {
        std::string name = table->TableName;
        Append(std::move(name), std::move(table));
    }
    // The last table of the name; failing that, the first whose stored name
    // equals the untrimmed name without regard to case; nullptr when none.
    TDataTable* FindTable(const std::string& name) const;
    TDataTable* GetTable(int index) const { return GetObject(index); }
};

std::unique_ptr<TDataRecord> CloneRecord(const TDataRecord& record);

}  // namespace pwmt
