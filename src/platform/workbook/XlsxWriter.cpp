// .xlsx written through libxlsxwriter (in the workbook module). Adding a
// workbook, formatting, saving, reopening, filling and saving again collapse
// into one build in memory and one write.
#include <fcntl.h>
#include <libxml/parser.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "platform/workbook/WorkbookModule.h"

namespace pwmt {

namespace {

// Excel's default 56-colour palette, indexes 1 to 56.
constexpr lxw_color_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

uint8_t LxwAlign(HorizontalAlign a) {
    switch (a) {
        case HorizontalAlign::Left: return LXW_ALIGN_LEFT;
        case HorizontalAlign::Center: return LXW_ALIGN_CENTER;
        case HorizontalAlign::Right: return LXW_ALIGN_RIGHT;
        default: return LXW_ALIGN_NONE;
    }
}

namespace fs = std::filesystem;

// The read-back check reads each part in pieces of this size.
constexpr size_t kCheckBytes = 64u * 1024u;

// Keeps the workbook closed (and its temporary data freed) on every path.
struct Book {
    lxw_workbook* wb = nullptr;
    ~Book() {
        if (wb) workbook_close(wb);
    }
};

// The file the workbook is written to before it replaces the target: in the
// target's folder, so that the rename cannot cross file systems. Removed
// unless it was renamed into place.
struct TempFile {
    std::string path;
    ~TempFile() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

std::string Failed(const std::string& target, const std::string& reason) {
    return "文件“" + target + "”没有保存：" + reason;
}

// The reason of a failed write, in the clerk's words where it is the disk's.
std::string ReasonOf(int error) {
    switch (error) {
        case ENOSPC:
        case EFBIG:
        case EDQUOT: return "磁盘空间不足";
        case EACCES:
        case EPERM: return "没有权限";
        case EROFS: return "磁盘是只读的";
        case ENOENT: return "文件夹不存在";
        default: return std::strerror(error);
    }
}

// Whether one part of the archive reads to its end with its CRC right and,
// for XML, parses whole. Read in pieces through a push parser that keeps
// nothing (no tree, no text), so the check costs a buffer, not the sheet.
bool IsWholePart(zip_t* z, zip_int64_t index, bool xml) {
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0);
    if (!f) return false;
    xmlSAXHandler nothing{};
    nothing.initialized = XML_SAX2_MAGIC;
    nothing.serror = [](void*, xmlErrorPtr) {};
    xmlParserCtxtPtr ctxt = nullptr;
    std::vector<char> buffer(kCheckBytes);
    bool whole = true;
    for (;;) {
        // A read error, the CRC of the part included, ends the check.
        const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n < 0) {
            whole = false;
            break;
        }
        if (!xml) {
            if (n == 0) break;
            continue;
        }
        const char* data = buffer.data();
        int size = static_cast<int>(n);
        if (!ctxt) {
            const int first = std::min(size, 4);  // the encoding from the first bytes
            ctxt = xmlCreatePushParserCtxt(&nothing, nullptr, data, first, nullptr);
            if (!ctxt) {
                whole = false;
                break;
            }
            xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            data += first;
            size -= first;
        }
        xmlParseChunk(ctxt, data, size, n == 0 ? 1 : 0);
        if (!ctxt->wellFormed) {
            whole = false;
            break;
        }
        if (n == 0) break;
    }
    if (ctxt) xmlFreeParserCtxt(ctxt);
    zip_fclose(f);
    return whole;
}

// A number cell's value from the text it was given as (plain decimal).
double NumberOf(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

// The library does not report every failed write (a disk that fills up
// leaves a cut file and "no error"), so the file is read back before it may
// replace anything: a complete archive whose every part is whole XML.
bool IsWholeXlsxFile(const std::string& file) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z) return false;
    bool whole = zip_name_locate(z, "[Content_Types].xml", 0) >= 0 &&
                 zip_name_locate(z, "xl/worksheets/sheet1.xml", 0) >= 0;
    const zip_int64_t entries = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; whole && i < entries; ++i) {
        const char* n = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        const std::string name = n ? n : "";
        const bool xml = name.size() > 4 && (name.compare(name.size() - 4, 4, ".xml") == 0 ||
                                             name.compare(name.size() - 5, 5, ".rels") == 0);
        whole = n && IsWholePart(z, i, xml);
    }
    zip_discard(z);
    return whole;
}

namespace {

// What a file created with the default permissions gets (0666 less the umask).
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
    }
    return 0644;
}

}  // namespace

// The workbook being written: begun beside the target and renamed over it
// once whole, so that a failure half-way (a full disk) leaves the old file as
// it was. Rows go out in order and are not kept (the library's
// constant-memory mode, which writes strings inline).
class WorkbookWriter::Stream {
public:
    Stream(const std::string& path, const WorkbookWriter::Formats& formats)
        : path_(path), formats_(formats) {
        const fs::path target(path);
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw WorkbookError(Failed(path, ReasonOf(errno)));
        ::close(fd);
        temp_.path = pattern;

        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        book_.wb = workbook_new_opt(temp_.path.c_str(), &options);
        if (!book_.wb) throw WorkbookError(Failed(path, "无法创建工作簿"));
        ws_ = workbook_add_worksheet(book_.wb, nullptr);
        if (!ws_) throw WorkbookError(Failed(path, "无法添加工作表"));
    }

    void WriteRow(int r, const std::vector<WorkbookWriter::RowCell>& cells) {
        const auto row = static_cast<lxw_row_t>(r - 1);
        for (const WorkbookWriter::RowCell& c : cells) {
            lxw_format* f = FormatFor(formats_.TextColumns.count(c.Column) > 0, c.Align);
            const auto column = static_cast<lxw_col_t>(c.Column - 1);
            // Aligned cells that hold nothing keep their alignment for later typing.
            lxw_error e;
            if (!c.Text)
                e = worksheet_write_blank(ws_, row, column, f);
            else if (c.Number)
                e = worksheet_write_number(ws_, row, column, NumberOf(*c.Text), f);
            else
                e = worksheet_write_string(ws_, row, column,
                                           workbook_detail::EscapeForCell(*c.Text).c_str(), f);
            if (e != LXW_NO_ERROR)
                throw WorkbookError(Failed(path_, "第" + std::to_string(r) + "行第" +
                                                      std::to_string(c.Column) + "列无法写入（" +
                                                      lxw_strerror(e) + "）"));
        }
    }

    void Finish() {
        SetColumns();
        lxw_workbook* wb = book_.wb;
        book_.wb = nullptr;
        errno = 0;  // a failed write in the library leaves its reason here
        lxw_error e = workbook_close(wb);
        if (e != LXW_NO_ERROR)
            throw WorkbookError(Failed(path_, errno != 0 ? ReasonOf(errno) : lxw_strerror(e)));
        if (!IsWholeXlsxFile(temp_.path))
            throw WorkbookError(Failed(path_, "写入的文件不完整，磁盘可能已满"));

        // On disk before it replaces anything; the old file's permissions kept.
        struct stat st {};
        const mode_t mode = ::stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
        const int out = ::open(temp_.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (out < 0) throw WorkbookError(Failed(path_, ReasonOf(errno)));
        const bool synced = ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
        const int syncError = errno;
        ::close(out);
        if (!synced) throw WorkbookError(Failed(path_, ReasonOf(syncError)));
        if (::rename(temp_.path.c_str(), path_.c_str()) != 0)
            throw WorkbookError(Failed(path_, ReasonOf(errno)));
        temp_.path.clear();
    }

private:
    bool Coloured() const { return formats_.FontColorIndex >= 1 && formats_.FontColorIndex <= 56; }

    // One format per (text column, alignment) pair in use; a cell's own format
    // replaces its column's in Excel, so each carries the font colour too.
    lxw_format* FormatFor(bool text, HorizontalAlign align) {
        if (!Coloured() && !text && align == HorizontalAlign::General) return nullptr;
        auto& f = cellFormats_[{text, align}];
        if (!f) {
            f = workbook_add_format(book_.wb);
            if (Coloured()) format_set_font_color(f, kPalette[formats_.FontColorIndex - 1]);
            if (text) format_set_num_format(f, "@");
            if (align != HorizontalAlign::General) format_set_align(f, LxwAlign(align));
        }
        return f;
    }

    // The columns' formats and widths, written before the rows whatever
    // order they were set in.
    void SetColumns() {
        std::set<int> columns(formats_.TextColumns.begin(), formats_.TextColumns.end());
        for (const auto& [c, w] : formats_.Widths) columns.insert(c);
        int last = 0;
        for (int c : columns) {
            const double width =
                formats_.Widths.count(c) ? formats_.Widths.at(c) : LXW_DEF_COL_WIDTH;
            worksheet_set_column(
                ws_, static_cast<lxw_col_t>(c - 1), static_cast<lxw_col_t>(c - 1), width,
                FormatFor(formats_.TextColumns.count(c) > 0, HorizontalAlign::General));
            last = c;
        }
        if (!Coloured()) return;
        // The other columns get the colour too, so that typing later keeps it.
        int from = 1;
        for (int c : columns) {
            if (c > from)
                worksheet_set_column(ws_, static_cast<lxw_col_t>(from - 1),
                                     static_cast<lxw_col_t>(c - 2), LXW_DEF_COL_WIDTH,
                                     FormatFor(false, HorizontalAlign::General));
            from = c + 1;
        }
        worksheet_set_column(ws_, static_cast<lxw_col_t>(std::max(from, last + 1) - 1),
                             LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH,
                             FormatFor(false, HorizontalAlign::General));
    }

    const std::string path_;
    const WorkbookWriter::Formats& formats_;
    TempFile temp_;  // removed unless renamed into place; after the book closes
    Book book_;
    lxw_worksheet* ws_ = nullptr;
    std::map<std::pair<bool, HorizontalAlign>, lxw_format*> cellFormats_;
};

WorkbookWriter::Stream* BeginXlsxFile(const std::string& path,
                                      const WorkbookWriter::Formats& formats) {
    return new WorkbookWriter::Stream(path, formats);
}

void WriteXlsxFileRow(WorkbookWriter::Stream* stream, int row,
                      const std::vector<WorkbookWriter::RowCell>& cells) {
    stream->WriteRow(row, cells);
}

void FinishXlsxFile(WorkbookWriter::Stream* stream) { stream->Finish(); }

void EndXlsxFile(WorkbookWriter::Stream* stream) { delete stream; }

}  // namespace pwmt
