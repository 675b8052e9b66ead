// .xls (BIFF): read by the helper program in a process of its own.
#include <optional>

#include "platform/workbook/WorkbookSources.h"
#include "platform/workbook/XlsHelper.h"

namespace pwmt {

namespace {

// Every sheet is read by xls_helper::ReadSheet; sheet 0 is read once at construction and given to
// the first Load of index 0, and any later load of it reads it again.
class XlsSource : public WorkbookReader::Source {
public:
    XlsSource(std::string path, const WorkbookBounds& bounds)
        : path_(std::move(path)), bounds_(bounds) {
        // The first run gives the sheet names and sheet 1, which is read next.
        xls_helper::Answer first = xls_helper::ReadSheet(path_, 0, bounds_);
        names_ = std::move(first.Names);
        first_ = std::move(first.Cells);
        firstNumbers_ = std::move(first.Numbers);
    }

    std::vector<std::string> SheetNames() const override { return names_; }
    // Reads after this one get bounds with no stop flag.
    void ForgetStop() override { bounds_.Stop = nullptr; }

    void Load(int index, WorkbookReader::Cells& cells,
              WorkbookReader::NumberCells* numbers) override {
        // first_ is reset after it is handed out, so a second Load(0) runs the helper again
        // instead of returning moved-from cells.
        if (index == 0 && first_) {
            cells = std::move(*first_);
            // With numbers null, firstNumbers_ stays held until the source is destroyed.
            if (numbers) *numbers = std::move(firstNumbers_);
            first_.reset();
            return;
        }
        xls_helper::Answer answer = xls_helper::ReadSheet(path_, index, bounds_);
        cells = std::move(answer.Cells);
        if (numbers) *numbers = std::move(answer.Numbers);
    }

private:
    std::string path_;
    WorkbookBounds bounds_;
    std::vector<std::string> names_;
    // Empty once sheet 0 has been handed out.
    std::optional<WorkbookReader::Cells> first_;
    WorkbookReader::NumberCells firstNumbers_;
};

}  // namespace

std::unique_ptr<WorkbookReader::Source> OpenXlsSource(const std::string& path,
                                                      const WorkbookBounds& bounds) {
    // Construction runs the helper at once, so the first read happens within this call.
    return std::make_unique<XlsSource>(path, bounds);
}

}  // namespace pwmt
