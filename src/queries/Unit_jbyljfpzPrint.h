#pragma once
// 基本养老保险参保缴费凭证打印: one person's basic pension contribution
// voucher (who, the insured period and months, the account balance, the
// issuing agency) and its sealed document.
#include <QPointer>
#include <memory>
#include <string>

#include "business/SealedExport.h"
#include "shell/Unit_BasicMDIChild.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace pwmt {

// The values the sealed voucher sends, kept for the whole run (closing the
// window keeps them) until the next query replaces them.
struct VoucherValues {
    std::string Aac001, Aac002, Aac003, Aac004, Aae006, Bac014, Bac015, Baeag8, Baeah3, Biaa05,
        Aab004, Tel, Add, Zip, Baeah5, Baeaj1, Baeaj3, Baeai6;
    // The ID and personal number of the query these values answer.
    std::string QueriedIdd, QueriedAac001;
};
const VoucherValues& CurrentVoucherValues();

namespace voucher_text {
inline constexpr char kNoticeCode[] = "YL_OTHER_JFPZ_001";
extern const char kNotice[];
inline constexpr char kAddressEmpty[] = "户籍地地址不能为空！";
inline constexpr char kNoData[] = "无数据，请重新查询！";
}  // namespace voucher_text

class TForm_jbyljfpzPrint : public TForm_BasicMDIChild {
    Q_OBJECT
public:
    explicit TForm_jbyljfpzPrint(QWidget* parent = nullptr);
    ~TForm_jbyljfpzPrint() override;

    void BitBtn1Click();
    void BitBtn_DetailClick();

private:
    QLabel* Field(const char* name);

    QLineEdit* EdtIdd;
    QLineEdit* edtAac001;
    QPlainTextEdit* memoAddress;
    std::unique_ptr<TSBQoRNEnAndSign> signer_;
    ExportSigning signing_;
};

extern QPointer<TForm_jbyljfpzPrint> Form_jbyljfpzPrint;
void OpenJbyljfpzPrint();

}  // namespace pwmt
