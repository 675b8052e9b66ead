// The baseline: a bare QTableView over a minimal table model holding the same
// texts as our grid does, UTF-8 bytes (one buffer, an end offset per cell),
// filled once and painted on the display. Prints its CPU time and memory for
// the grid bench.
#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "grid/GridBenchData.h"
#include "grid/GridProbe.h"

using namespace pwmt::gridbench;

namespace {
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
}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    QApplication app(argc, argv);
    Source source;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new QTableView;
    auto* model = new TextModel;
    model->setParent(view);
    model->SetTitles(Titles());
    view->setModel(model);
    view->verticalHeader()->hide();  // as the grid: row numbers are a column
    layout->addWidget(view);
    window.resize(1280, 900);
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
