#include "Unit_BatchImportUpdateEmData.h"

#include "SignedUpload.h"

namespace pwmt {

QPointer<TForm_BatchImportUpdateEmData> Form_BatchImportUpdateEmData;

namespace {

namespace col = change_batch_col;

BatchImportDescription Description() {
    BatchImportDescription d{
        "TForm_BatchImportUpdateEmData",
        "CHECK_UPDATE_EMPLYEE_PL",
        false,
        "RECEIVE_MODIFY_EMPLOYEE_INFO",
        xxlx::kChangeActive,
        DeclarationKind::ChangeActive,
        "plxgb",
        "批量修改表下载",
        "",
        "在职人员信息修改错误信息表.xlsx",
        {"", "序号", "单位编号", "身份证号码", "姓名", "婚姻状态", "户口所在地", "邮编", "联系电话",
         "通讯地址", "检测结果", "婚姻状态ID", "个人编号"},
        col::MaritalId,
        col::PersonalNo,
        col::IdNumber,
        col::Result,
        {col::UnitNo, col::IdNumber, col::Name, col::Marital, col::Household, col::Postcode,
         col::Phone, col::Address, col::Result},
        2,
        2,
        8,
    };
    d.SelectTitle = "请选择修改文件";
    d.EmptyGridOnQuery = true;
    return d;
}

const BatchImportDescription kDescription = Description();
const ChangeBatchValues kValues{"在职人员信息修改批量导入", "批量在职人员信息修改表下载", "2"};

}  // namespace

TForm_BatchImportUpdateEmData::TForm_BatchImportUpdateEmData(QWidget* parent)
    : TChangeBatchImportWindow(kDescription, kValues, parent) {
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    // 退出 ends the dialog; the window goes with it.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

void OpenBatchImportUpdateEmData() {
    if (!Form_BatchImportUpdateEmData)
        Form_BatchImportUpdateEmData = new TForm_BatchImportUpdateEmData();
    Form_BatchImportUpdateEmData->show();
    Form_BatchImportUpdateEmData->raise();
    Form_BatchImportUpdateEmData->activateWindow();
}

}  // namespace pwmt
