#pragma once
// In-memory table of string fields that feeds a report: fields are declared
// with a size in bytes of the agency's code page (GBK), and a value longer
// than its field is cut there without splitting a character.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace pwmt {

class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest prefix of utf8 whose GBK form fits in maxBytes.
std::string CutToGbkBytes(const std::string& utf8, int maxBytes);

class MemTable {
public:
    explicit MemTable(std::string name = {}) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    // Close: forget fields and records; then AddField for each, CreateDataSet.
    void Close();
    void AddField(const std::string& field, int size);
    void CreateDataSet();
    void EmptyDataSet();

    // Appends an empty record and gives its index.
    int Append();
    // Throws ReportError for a field that was not declared.
    void SetValue(int record, const std::string& field, const std::string& value);
    const std::string& Value(int record, const std::string& field) const;

    int RecordCount() const { return static_cast<int>(records_.size()); }
    bool HasField(const std::string& field) const;
    int FieldSize(const std::string& field) const;
    std::vector<std::string> FieldNames() const;

private:
    int FieldIndex(const std::string& field) const;

    std::string name_;
    std::vector<std::pair<std::string, int>> fields_;
    std::vector<std::vector<std::string>> records_;
    bool created_ = false;
};

}  // namespace pwmt
