// The baseline: the same work by the best plain means, in a fresh process on
// the display. Prints its CPU time and memory for the grid bench.
//   grid_fill_bare fill ROWS
//       a bare QTableView over a minimal table model holding the same texts
//       as our grid does, UTF-8 bytes (one reserved buffer, an end offset per
//       cell), filled once and painted
//   grid_fill_bare list REPLY FIELDS ROWS
//       a list query from the reply's bytes: libxml2's SAX into one store
//       (one UTF-8 buffer reserved at the reply's size, an offset and a
//       length per cell), codes to texts by pointing the cell at the
//       dictionary's text (a hash map per column), a bare QTableView over a
//       minimal model, columns sized by Qt's default, painted
//   grid_fill_bare list-every-row REPLY FIELDS ROWS
//       the same, every column sized by Qt's own sizing over every row
//   grid_fill_bare request URL BODY FIELDS ROWS
//       the same after a POST of BODY to URL by libcurl into a buffer reserved
//       for the reply's length
// FIELDS names the reply's field of each column, one a line ("" for none).
#include <curl/curl.h>
#include <libxml/parser.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "grid/GridBenchData.h"
#include "grid/GridProbe.h"

using namespace pwmt::gridbench;

namespace {

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The plain model of the fill mode: the texts in one buffer.
class TextModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(titles_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const size_t cell = static_cast<size_t>(index.row()) * static_cast<size_t>(titles_.size()) +
                            static_cast<size_t>(index.column());
        const size_t begin = cell == 0 ? 0 : ends_[cell - 1];
        return QString::fromUtf8(bytes_.data() + begin,
                                 static_cast<qsizetype>(ends_[cell] - begin));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return titles_[section];
        return QAbstractTableModel::headerData(section, o, role);
    }
    void SetTitles(const std::vector<std::string>& titles) {
        beginResetModel();
        for (const std::string& t : titles) titles_.push_back(QString::fromStdString(t));
        endResetModel();
    }
    void Fill(Source& source, int rows) {
        beginResetModel();
        const size_t cols = static_cast<size_t>(titles_.size());
        size_t total = 0;
        for (int r = 0; r < rows; ++r)
            for (size_t c = 0; c < cols; ++c) total += source.Cell(r, static_cast<int>(c)).size();
        bytes_.reserve(total);
        ends_.reserve(static_cast<size_t>(rows) * cols);
        for (int r = 0; r < rows; ++r)
            for (size_t c = 0; c < cols; ++c) {
                bytes_ += source.Cell(r, static_cast<int>(c));
                ends_.push_back(static_cast<uint32_t>(bytes_.size()));
            }
        rows_ = rows;
        endResetModel();
    }

private:
    QList<QString> titles_;
    std::string bytes_;
    std::vector<uint32_t> ends_;  // the texts stay well under 4 GB
    int rows_ = 0;
};

// The list's records as libxml2's SAX hands them over: every text in one
// store, per record one cell (offset, length) per distinct field, in a flat
// vector reserved from the first record's size.
struct ListRows {
    struct Cell {
        uint32_t offset = 0, length = 0;
    };
    std::vector<std::string> fieldNames;              // distinct, in column order
    std::vector<int> fieldOfColumn;                   // -1: no field
    std::unordered_map<std::string, int> fieldIndex;  // by name
    std::vector<const xmlChar*> seenName;             // per place in a record: the interned name
    std::vector<int> seenField;                       // and its field
    std::string store;                                // every text
    std::vector<Cell> cells;                          // rows x fields
    size_t rows = 0, replyBytes = 0;
    // The reader's state.
    xmlParserCtxtPtr ctxt = nullptr;
    long firstAt = 0;  // where the first record began
    int depth = 0;
    bool inList = false;
    int place = 0, field = -1;
    size_t textFrom = 0;

    size_t Width() const { return fieldNames.size(); }
    std::string_view Text(Cell c) const {
        return std::string_view(store).substr(c.offset, c.length);
    }
    std::string_view At(size_t row, int f) const {
        return Text(cells[row * Width() + static_cast<size_t>(f)]);
    }
};

void OnStart(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
             int, int, const xmlChar**) {
    auto& s = *static_cast<ListRows*>(ctx);
    ++s.depth;
    if (s.depth == 2) {
        s.inList = std::strcmp(reinterpret_cast<const char*>(name), kListName) == 0;
        if (s.inList) {
            // The first record's size tells about how many are coming.
            if (s.rows == 0) s.firstAt = xmlByteConsumed(s.ctxt);
            if (s.rows == 1) {
                const long per = std::max(1L, xmlByteConsumed(s.ctxt) - s.firstAt);
                const size_t guess =
                    (s.replyBytes - static_cast<size_t>(s.firstAt)) / static_cast<size_t>(per);
                s.cells.reserve((guess + guess / 8 + 16) * s.Width());
            }
            s.cells.resize(s.cells.size() + s.Width());
            ++s.rows;
            s.place = 0;
        }
    } else if (s.depth == 3 && s.inList) {
        // Records name their fields in one order: one comparison of interned names.
        const size_t p = static_cast<size_t>(s.place++);
        if (p >= s.seenName.size()) {
            s.seenName.resize(p + 1, nullptr);
            s.seenField.resize(p + 1, -1);
        }
        if (s.seenName[p] != name) {
            const auto at = s.fieldIndex.find(reinterpret_cast<const char*>(name));
            s.seenName[p] = name;
            s.seenField[p] = at == s.fieldIndex.end() ? -1 : at->second;
        }
        s.field = s.seenField[p];
        s.textFrom = s.store.size();
    }
}

void OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto& s = *static_cast<ListRows*>(ctx);
    if (s.depth == 3 && s.inList && s.field >= 0)
        s.cells[(s.rows - 1) * s.Width() + static_cast<size_t>(s.field)] = {
            static_cast<uint32_t>(s.textFrom), static_cast<uint32_t>(s.store.size() - s.textFrom)};
    --s.depth;
}

void OnCharacters(void* ctx, const xmlChar* ch, int len) {
    auto& s = *static_cast<ListRows*>(ctx);
    if (s.depth == 3 && s.inList && s.field >= 0)
        s.store.append(reinterpret_cast<const char*>(ch), static_cast<size_t>(len));
}

bool ReadList(const std::string& reply, ListRows& rows) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &OnStart;
    sax.endElementNs = &OnEnd;
    sax.characters = &OnCharacters;
    rows.replyBytes = reply.size();
    rows.store.reserve(reply.size());
    rows.ctxt = xmlCreatePushParserCtxt(&sax, &rows, nullptr, 0, nullptr);
    if (!rows.ctxt) return false;
    // In slices: libxml2 refuses one look at more than its limit without XML_PARSE_HUGE.
    constexpr size_t kSlice = 256 * 1024;
    bool ok = true;
    for (size_t at = 0; ok && at < reply.size(); at += kSlice)
        ok = xmlParseChunk(rows.ctxt, reply.data() + at,
                           static_cast<int>(std::min(kSlice, reply.size() - at)), 0) == 0;
    ok = ok && xmlParseChunk(rows.ctxt, nullptr, 0, 1) == 0 && rows.ctxt->wellFormed;
    xmlFreeParserCtxt(rows.ctxt);
    rows.ctxt = nullptr;
    return ok;
}

// Codes to texts: a hash map per coded field from the code to the
// dictionary's text, held once in the store; a cell is pointed at it.
void Translate(ListRows& rows, const Codes& codes) {
    std::vector<std::pair<int, std::unordered_map<std::string, ListRows::Cell>>> maps;
    const auto held = [&rows](const std::string& text) {
        const ListRows::Cell c{static_cast<uint32_t>(rows.store.size()),
                               static_cast<uint32_t>(text.size())};
        rows.store += text;
        return c;
    };
    for (int c = 0; c < kCols; ++c) {
        const int f = rows.fieldOfColumn[static_cast<size_t>(c)];
        if (f < 0) continue;
        std::unordered_map<std::string, ListRows::Cell> map;
        if (c == codes.StatusColumn()) {
            for (size_t i = 0; i < codes.StatusTexts().size(); ++i)
                map.emplace(std::to_string(i), held(codes.StatusTexts()[i]));
        } else if (codes.DictionaryOf(c) >= 0) {
            const auto& texts = codes.Texts(static_cast<size_t>(codes.DictionaryOf(c)));
            for (size_t i = 0; i < texts.size(); ++i)
                map.emplace(std::to_string(i + 1), held(texts[i]));
        } else {
            continue;
        }
        bool done = false;
        for (const auto& m : maps) done = done || m.first == f;
        if (!done) maps.emplace_back(f, std::move(map));
    }
    const size_t width = rows.Width();
    std::string code;
    for (size_t r = 0; r < rows.rows; ++r)
        for (auto& [f, map] : maps) {
            ListRows::Cell& cell = rows.cells[r * width + static_cast<size_t>(f)];
            code.assign(rows.Text(cell));
            const auto at = map.find(code);
            if (at != map.end()) cell = at->second;
        }
}

// The list's minimal model: column 0 empty, column 1 the row number, the rest
// their fields' strings.
class ListModel : public QAbstractTableModel {
public:
    explicit ListModel(const std::vector<std::string>& titles) {
        for (const std::string& t : titles) titles_.push_back(QString::fromStdString(t));
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->rows);
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(titles_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        if (index.column() == 1) return QString::number(index.row() + 1);
        const int f = rows_->fieldOfColumn[static_cast<size_t>(index.column())];
        if (f < 0) return QString();
        const std::string_view t = rows_->At(static_cast<size_t>(index.row()), f);
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return titles_[section];
        return QAbstractTableModel::headerData(section, o, role);
    }
    void Show(const ListRows* rows) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }

private:
    QList<QString> titles_;
    const ListRows* rows_ = nullptr;
};

void ReadFields(const char* path, ListRows& rows) {
    std::ifstream in(path);
    std::string name;
    for (int c = 0; c < kCols; ++c) {
        std::getline(in, name);
        int f = -1;
        if (!name.empty()) {
            const auto at = rows.fieldIndex.find(name);
            if (at != rows.fieldIndex.end()) {
                f = at->second;
            } else {
                f = static_cast<int>(rows.fieldNames.size());
                rows.fieldNames.push_back(name);
                rows.fieldIndex.emplace(name, f);
            }
        }
        rows.fieldOfColumn.push_back(f);
    }
}

size_t OnHeader(char* line, size_t size, size_t n, void* out) {
    const size_t len = size * n;
    static const char kLength[] = "content-length:";
    if (len > sizeof kLength && strncasecmp(line, kLength, sizeof kLength - 1) == 0)
        static_cast<std::string*>(out)->reserve(
            std::strtoull(line + sizeof kLength - 1, nullptr, 10));
    return len;
}

size_t OnBody(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

bool Post(const char* url, const std::string& body, std::string& reply) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    long status = 0;
    const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                    status == 200;
    curl_easy_cleanup(curl);
    return ok;
}

// The plain view shows what the bench's source holds.
bool SameCells(const ListModel& model, Source& source, int rows) {
    if (model.rowCount() != rows) {
        std::fprintf(stderr, "%d rows where %d belong\n", model.rowCount(), rows);
        return false;
    }
    for (int r = 0; r < std::min(rows, 2000); ++r)
        for (int c = 0; c < kCols; ++c)
            if (model.index(r, c).data().toString().toStdString() != source.Cell(r, c)) {
                std::fprintf(stderr, "row %d column %d differs\n", r, c);
                return false;
            }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "fill";
    const bool request = mode == "request", list = mode == "list" || mode == "list-every-row";
    if ((list && argc != 5) || (request && argc != 6) || (!list && !request && argc != 3)) {
        std::fprintf(
            stderr,
            "usage: %s fill ROWS | list|list-every-row REPLY FIELDS ROWS | request URL BODY "
            "FIELDS ROWS\n",
            argv[0]);
        return 2;
    }
    const int rows = std::atoi(argv[argc - 1]);
    QApplication app(argc, argv);
    Source source;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new QTableView;
    view->verticalHeader()->hide();  // as the grid: row numbers are a column
    layout->addWidget(view);
    window.resize(1280, 900);

    if (mode == "fill") {
        auto* model = new TextModel;
        model->setParent(view);
        model->SetTitles(Titles());
        view->setModel(model);
        window.show();
        PaintWaiter painted(view->viewport());
        painted.Wait();
        const long baseKb = StatusKb("VmRSS");
        const double cpu0 = CpuMs();
        QElapsedTimer wall;
        wall.start();
        model->Fill(source, rows);
        painted.Wait();
        Report(rows, CpuMs() - cpu0, static_cast<double>(wall.nsecsElapsed()) / 1e6, baseKb);
        return 0;
    }

    // What the program has before the query: the dictionaries, the titles.
    const Codes codes(source);
    ListRows records;
    ReadFields(argv[argc - 2], records);
    auto* model = new ListModel(Titles());
    model->setParent(view);
    view->setModel(model);
    // Qt's default looks at about 1,000 rows (wider texts further down are
    // cut); list-every-row does the grid's work of sizing from every row.
    if (mode == "list-every-row") view->horizontalHeader()->setResizeContentsPrecision(-1);
    window.show();
    PaintWaiter painted(view->viewport());
    painted.Wait();
    const std::string body = request ? ReadFile(argv[3]) : std::string();
    std::string reply = request ? std::string() : ReadFile(argv[2]);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    xmlInitParser();

    const long baseKb = StatusKb("VmRSS");
    const double cpu0 = CpuMs();
    QElapsedTimer wall;
    wall.start();
    if (request && !Post(argv[2], body, reply)) {
        std::fprintf(stderr, "the request failed\n");
        return 1;
    }
    if (!ReadList(reply, records)) {
        std::fprintf(stderr, "the reply is not well-formed\n");
        return 1;
    }
    Translate(records, codes);
    model->Show(&records);
    view->resizeColumnsToContents();
    painted.Wait();
    Report(rows, CpuMs() - cpu0, static_cast<double>(wall.nsecsElapsed()) / 1e6, baseKb);
    return SameCells(*model, source, rows) ? 0 : 3;
}
