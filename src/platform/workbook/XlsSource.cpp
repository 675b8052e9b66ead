// .xls (BIFF) through FreeXL.
#include <freexl.h>

#include "WorkbookSources.h"

namespace pwmt {

namespace {

class XlsSource : public WorkbookReader::Source {
public:
    explicit XlsSource(const std::string& path) {
        if (freexl_open(path.c_str(), &handle_) != FREEXL_OK || !handle_)
            throw WorkbookError("not a readable .xls file: " + path);
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
        // Sheets are addressed by an unsigned short: those past it cannot be read.
        for (unsigned int i = 0; i < count && i <= 0xFFFFu; ++i) {
            const char* name = nullptr;
            freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name);
            names_.push_back(name ? name : "");
        }
    }
    ~XlsSource() override {
        if (handle_) freexl_close(handle_);
    }

    std::vector<std::string> SheetNames() const override { return names_; }

    void Load(int index, WorkbookReader::Cells& cells) override {
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK)
            throw WorkbookError("cannot select worksheet");
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK)
            throw WorkbookError("cannot read the worksheet size");
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle_, r, c, &value) != FREEXL_OK) continue;
                std::string text;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    text = std::to_string(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = workbook_detail::NumberText(value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = value.value.text_value ? value.value.text_value : "";
                    break;
                default:
                    continue;
                }
                if (!text.empty()) cells[{static_cast<int>(r) + 1, c + 1}] = std::move(text);
            }
        }
    }

private:
    const void* handle_ = nullptr;
    std::vector<std::string> names_;
};

}  // namespace

std::unique_ptr<WorkbookReader::Source> OpenXlsSource(const std::string& path) {
    return std::make_unique<XlsSource>(path);
}

}  // namespace pwmt
